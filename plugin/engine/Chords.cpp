// SPDX-License-Identifier: ISC
#include "Chords.h"

#include "Scale.h"
#include "Style.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

namespace brinmoor {

namespace {

using Voicing = std::array<int32_t, 3>;

constexpr double kAnchorTolerance = 0.001;
constexpr double kChordShare = 0.92; // of the bar
constexpr double kShortestChord = 0.125;
constexpr int32_t kLowestRoot = 36;
constexpr int32_t kHighestRoot = 59;
constexpr int32_t kLowestVoice = 36;
constexpr int32_t kHighestVoice = 79;
constexpr Voicing kFirstTargets = {48, 55, 60};
constexpr int kMostSimultaneous = 2;

// The scale whose triads the chords use: the pentatonic has no full triads, so it borrows the
// natural minor.
int32_t chordScaleOf(int32_t scale) {
    return (scale >= kMajor && scale <= kDorian) ? scale : kNaturalMinor;
}

// The inversion, among three per octave shift, whose voices move least from the previous chord.
Voicing voice(int32_t root, int32_t third, int32_t fifth, const Voicing& targets) {
    Voicing chosen = {root, third, fifth};
    int32_t bestScore = 100000;
    for (const int32_t q : {0, 12, 24}) {
        const Voicing candidates[3] = {
            {root - 12 + q, third - 12 + q, fifth - 12 + q},
            {root + q, third - 12 + q, fifth - 12 + q},
            {root + q, third + q, fifth - 12 + q},
        };
        for (Voicing c : candidates) {
            std::sort(c.begin(), c.end());
            if (c[0] < kLowestVoice || c[2] > kHighestVoice) continue;
            const int32_t score =
                std::abs(c[0] - targets[0]) + std::abs(c[1] - targets[1]) + std::abs(c[2] - targets[2]);
            if (score < bestScore) {
                chosen = c;
                bestScore = score;
            }
        }
    }
    return chosen;
}

// Whether three notes ever sound together in the bar, by walking the start marks (at
// max(start, barStart)) and end marks sorted by time with end marks first, the count never
// going below zero.
bool crowdedByMarks(const std::vector<Note>& notes, const std::vector<uint32_t>& sounding, double barStart,
                    std::vector<std::pair<double, bool>>& marks) {
    marks.clear(); // (time, isStart)
    for (const uint32_t i : sounding) {
        const Note& n = notes[i];
        marks.emplace_back(std::max(n.start, barStart), true);
        marks.emplace_back(n.start + n.length, false);
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const std::pair<double, bool>& a, const std::pair<double, bool>& b) {
                         if (a.first != b.first) return a.first < b.first;
                         return !a.second && b.second;
                     });
    int count = 0;
    for (const auto& mark : marks) {
        if (mark.second)
            ++count;
        else
            count = std::max(count - 1, 0);
        if (count > kMostSimultaneous) return true;
    }
    return false;
}

// The same answer in one pass over the sounding notes in start order, keeping only the ends of the
// (at most two) notes still sounding. This holds while every note ends after its start mark; any
// other note makes the count above depend on the order of the marks, so that case is walked in full.
bool crowded(const std::vector<Note>& notes, const std::vector<uint32_t>& sounding, double barStart,
             std::vector<std::pair<double, bool>>& marks) {
    double ends[kMostSimultaneous] = {};
    int held = 0;
    for (const uint32_t i : sounding) {
        const Note& n = notes[i];
        const double from = std::max(n.start, barStart);
        const double end = n.start + n.length;
        if (!(end > from)) return crowdedByMarks(notes, sounding, barStart, marks);
        int kept = 0;
        for (int k = 0; k < held; ++k)
            if (ends[k] > from) ends[kept++] = ends[k];
        held = kept;
        if (held == kMostSimultaneous) return true;
        ends[held++] = end;
    }
    return false;
}

} // namespace

int32_t chordRoot(int32_t anchorPitch, int32_t key, int32_t scale) {
    int32_t r = snapToScale(anchorPitch, key, scale, false);
    while (r > kHighestRoot)
        r -= 12;
    while (r < kLowestRoot)
        r += 12;
    return r;
}

double barLengthOf(const Phrase& phrase) {
    const double bar =
        static_cast<double>(phrase.meterNumerator) * 4.0 / static_cast<double>(phrase.meterDenominator);
    // Also catches a meter with a zero or negative part, which would otherwise never advance.
    return bar >= 1.0 ? bar : 1.0;
}

void completeChords(Phrase& proposal, const Phrase& source, const GenerationSettings& settings) {
    ChordScratch scratch;
    completeChords(proposal, source, settings, scratch);
}

void completeChords(Phrase& proposal, const Phrase& source, const GenerationSettings& settings,
                    ChordScratch& scratch) {
    const std::vector<Note>& notes = proposal.notes;
    const std::size_t count = notes.size();
    const double bar = barLengthOf(source);
    const double proposalEnd = proposal.end();
    const int32_t key = settings.integer(kKey);
    const int32_t scale = settings.integer(kScale);
    const int32_t chordScale = chordScaleOf(scale);
    const int32_t velocity = settings.integer(kStyle) == kSuave ? kSoftChordVelocity : kChordVelocity;

    // Locked source notes as (start, end), by start: a bar holds one when the latest end among those
    // starting before the bar's end lies after the bar's start.
    std::vector<std::pair<double, double>>& locked = scratch.locked;
    locked.clear();
    if (!settings.lockedIds.empty()) {
        for (const Note& n : source.notes)
            if (settings.lockedIds.count(n.id) != 0) locked.emplace_back(n.start, n.start + n.length);
        std::sort(locked.begin(), locked.end());
    }
    std::size_t lockedSeen = 0;
    double lockedLatestEnd = -std::numeric_limits<double>::infinity();

    std::vector<Note>& chords = scratch.chords;
    chords.clear();
    std::size_t anchorScan = 0; // first note starting at or after the current anchor window
    std::size_t admitted = 0;   // notes starting before the current bar's end
    std::vector<uint32_t>& sounding = scratch.sounding;
    sounding.clear();
    Voicing targets = kFirstTargets;
    uint32_t nextId = kFirstChordId;

    for (double h = 0.0;; h = h + bar) {
        if (proposalEnd <= h || chords.size() >= kMaxChordNotes) break;
        const double barEnd = h + bar;
        if (!(barEnd > h)) break; // the bar no longer advances at this magnitude

        const double windowStart = h - kAnchorTolerance;
        while (anchorScan < count && notes[anchorScan].start < windowStart)
            ++anchorScan;
        if (anchorScan == count) break; // no later bar can find an anchor either
        const Note& anchor = notes[anchorScan];
        if (!(anchor.start < barEnd)) continue;

        while (lockedSeen < locked.size() && locked[lockedSeen].first < barEnd)
            lockedLatestEnd = std::max(lockedLatestEnd, locked[lockedSeen++].second);
        if (lockedLatestEnd > h) continue;

        while (admitted < count && notes[admitted].start < barEnd)
            sounding.push_back(static_cast<uint32_t>(admitted++));
        sounding.erase(std::remove_if(sounding.begin(), sounding.end(),
                                      [&](uint32_t i) { return !(notes[i].start + notes[i].length > h); }),
                       sounding.end());
        if (crowded(notes, sounding, h, scratch.marks)) continue;

        const int32_t root = chordRoot(anchor.pitch, key, scale);
        const int32_t third = stepInScale(root, 2, key, chordScale);
        const int32_t fifth = stepInScale(root, 4, key, chordScale);
        const Voicing chosen = voice(root, third, fifth, targets);
        targets = chosen;

        const double length = std::max(std::min(proposalEnd - h, kChordShare * bar), kShortestChord);
        for (const int32_t pitch : chosen) {
            Note chord;
            chord.start = h;
            chord.length = length;
            chord.pitch = pitch;
            chord.velocity = velocity;
            chord.channel = kChordChannel;
            chord.id = nextId++;
            chord.isChord = 1;
            chords.push_back(chord);
        }
    }
    // Exactly the room needed: growing by insert would double the capacity of a large proposal.
    proposal.notes.reserve(count + chords.size());
    proposal.notes.insert(proposal.notes.end(), chords.begin(), chords.end());
}

} // namespace brinmoor
