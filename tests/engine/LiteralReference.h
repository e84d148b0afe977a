// SPDX-License-Identifier: ISC
#pragma once

// Word-for-word versions of the overlap cleanup, the chord walk and a whole proposal set, slow on
// purpose: the engine's fast versions must give exactly what these give.

#include "Chords.h"
#include "NoteHash.h"
#include "ParameterIndex.h"
#include "ProposalSet.h"
#include "Scale.h"
#include "Timing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace brinmoor::test {

// For each unlocked note, scan the later notes until one starts at or after its end; the first
// scanned note of the same pitch and channel starting more than 0.001 beat later cuts it.
inline void literalCleanUpOverlaps(std::vector<Note>& notes, const std::set<uint32_t>& lockedIds) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (lockedIds.count(notes[i].id) != 0) continue;
        const double end = notes[i].start + notes[i].length;
        for (std::size_t j = i + 1; j < notes.size(); ++j) {
            if (notes[j].start >= end) break;
            if (notes[j].pitch == notes[i].pitch && notes[j].channel == notes[i].channel &&
                notes[j].start > notes[i].start + 0.001) {
                notes[i].length = notes[j].start - notes[i].start;
                break;
            }
        }
    }
}

// Bar by bar: anchor search over all notes, lock test over all source notes, density by sorted
// start and end marks, root, triad, voicing by score, three notes.
inline void literalCompleteChords(Phrase& proposal, const Phrase& source,
                                  const GenerationSettings& settings) {
    double bar = source.meterNumerator * 4.0 / source.meterDenominator;
    if (bar < 1.0) bar = 1.0;
    const int key = settings.integer(kKey);
    const int scale = settings.integer(kScale);
    const int chordScale = (scale >= 0 && scale <= 2) ? scale : 1;
    const int velocity = settings.integer(kStyle) == 2 ? 50 : 60;
    double proposalEnd = 0.0;
    for (const Note& n : proposal.notes)
        proposalEnd = std::max(proposalEnd, n.start + n.length);
    std::vector<Note> made;
    std::array<int, 3> t = {48, 55, 60};
    uint32_t nextId = 10000;
    for (double h = 0.0;; h = h + bar) {
        if (proposalEnd <= h || made.size() >= 768) break;
        const Note* anchor = nullptr;
        for (const Note& n : proposal.notes)
            if (n.start >= h - 0.001 && n.start < h + bar) {
                anchor = &n;
                break;
            }
        if (anchor == nullptr) continue;
        bool lockedInBar = false;
        for (const Note& n : source.notes)
            if (settings.lockedIds.count(n.id) != 0 && n.start < h + bar && n.start + n.length > h)
                lockedInBar = true;
        if (lockedInBar) continue;
        std::vector<std::pair<double, int>> marks; // (time, 0 = end, 1 = start)
        for (const Note& n : proposal.notes)
            if (n.start < h + bar && n.start + n.length > h) {
                marks.push_back({std::max(n.start, h), 1});
                marks.push_back({n.start + n.length, 0});
            }
        std::stable_sort(marks.begin(), marks.end());
        int counter = 0;
        bool crowded = false;
        for (const auto& m : marks) {
            counter = m.second == 1 ? counter + 1 : std::max(counter - 1, 0);
            if (counter > 2) crowded = true;
        }
        if (crowded) continue;
        int r = snapToScale(anchor->pitch, key, scale, false);
        while (r > 59)
            r -= 12;
        while (r < 36)
            r += 12;
        const int third = stepInScale(r, 2, key, chordScale);
        const int fifth = stepInScale(r, 4, key, chordScale);
        std::array<int, 3> chosen = {r, third, fifth};
        int best = 100000;
        for (int q = 0; q <= 24; q += 12) {
            const std::array<int, 3> candidates[3] = {{r - 12 + q, third - 12 + q, fifth - 12 + q},
                                                      {r + q, third - 12 + q, fifth - 12 + q},
                                                      {r + q, third + q, fifth - 12 + q}};
            for (std::array<int, 3> c : candidates) {
                std::sort(c.begin(), c.end());
                if (c[0] < 36 || c[2] > 79) continue;
                const int score = std::abs(c[0] - t[0]) + std::abs(c[1] - t[1]) + std::abs(c[2] - t[2]);
                if (score < best) {
                    best = score;
                    chosen = c;
                }
            }
        }
        t = chosen;
        for (int k = 0; k < 3; ++k) {
            Note n;
            n.start = h;
            n.length = std::max(std::min(proposalEnd - h, 0.92 * bar), 0.125);
            n.pitch = chosen[static_cast<std::size_t>(k)];
            n.velocity = velocity;
            n.channel = 1;
            n.id = nextId++;
            n.isChord = 1;
            made.push_back(n);
        }
    }
    proposal.notes.insert(proposal.notes.end(), made.begin(), made.end());
}

// One proposal as the algorithm reads: copy, per-note correction, mutation, placement and shaping,
// std::stable_sort by start, the literal overlap scan, the literal chord walk, std::stable_sort by
// start and pitch. Only the per-note placement (tested on its own) is the engine's.
inline Phrase literalProposal(const Phrase& source, const GenerationSettings& s, int index) {
    Phrase p = source;
    p.tempo = static_cast<double>(s.value(kTempo));
    if (index < 1 || index > 3) return p;
    const int key = s.integer(kKey);
    const int scale = s.integer(kScale);
    const int style = s.integer(kStyle);
    TimingAmounts amounts;
    amounts.quantize = static_cast<double>(s.value(kQuantize));
    amounts.swing = static_cast<double>(s.value(kSwing));
    amounts.length = static_cast<double>(s.value(kLength));
    for (Note& n : p.notes) {
        if (s.lockedIds.count(n.id) != 0) continue;
        const int p0 = n.pitch;
        const uint32_t h = noteHash(n.id, index, s.integer(kSeed));
        const double c = noteChance(h);
        if (static_cast<double>(s.value(kCorrect)) * 0.01 > c)
            n.pitch = snapToScale(n.pitch, key, scale, index == 3);
        const bool mutate = index >= 2 && c > static_cast<double>(s.value(kPreserve) * 0.01f);
        if (mutate) {
            int steps = index == 2 ? ((h & 0x20000u) != 0 ? 1 : -1) : static_cast<int>((h >> 18) % 5u) - 2;
            if (style == 0) steps = std::max(-1, std::min(1, steps));
            if (style == 3 && index == 3) steps *= 2;
            n.pitch = stepInScale(n.pitch, steps, key, scale);
            if (std::abs(n.pitch - p0) > 12) n.pitch = snapToScale(p0, key, scale, false);
        }
        placeNote(n, amounts, index, style, mutate, h);
        if (mutate && style == 3) n.velocity = std::min(n.velocity, 115) + 5;
        if (mutate && style == 2) n.velocity = std::max(n.velocity, 33) - 8;
    }
    std::stable_sort(p.notes.begin(), p.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    literalCleanUpOverlaps(p.notes, s.lockedIds);
    if (s.value(kChords) > 0.5f) literalCompleteChords(p, source, s);
    std::stable_sort(p.notes.begin(), p.notes.end(), [](const Note& a, const Note& b) {
        return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
    });
    return p;
}

// Every note's on and off in note order, stably sorted by time with offs first.
inline std::vector<PlaybackEvent> literalPlaybackEvents(const Phrase& phrase) {
    std::vector<PlaybackEvent> events;
    for (const Note& n : phrase.notes) {
        events.push_back({n.start, n.pitch, n.velocity, n.channel, true});
        events.push_back({n.start + n.length, n.pitch, 0, n.channel, false});
    }
    std::stable_sort(events.begin(), events.end(), [](const PlaybackEvent& a, const PlaybackEvent& b) {
        return a.time != b.time ? a.time < b.time : (!a.isOn && b.isOn);
    });
    return events;
}

inline ProposalSet literalProposalSet(const Phrase& source, const GenerationSettings& s) {
    ProposalSet set;
    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<std::size_t>(i);
        set.phrases[k] = literalProposal(source, s, i);
        set.events[k] = literalPlaybackEvents(set.phrases[k]);
        set.lengths[k] = std::max(set.phrases[k].end(), 0.25);
    }
    return set;
}

} // namespace brinmoor::test
