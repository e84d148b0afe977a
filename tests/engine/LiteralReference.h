#pragma once

// Word-for-word versions of the overlap cleanup and the chord walk, slow on purpose: the engine's
// fast versions must give exactly what these give.

#include "Chords.h"
#include "ParameterIndex.h"
#include "ProposalSet.h"
#include "Scale.h"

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

} // namespace brinmoor::test
