// SPDX-License-Identifier: ISC
#include "OverlapCleanup.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace brinmoor {

namespace {

constexpr int32_t kPitches = 128;
constexpr int32_t kChannels = 16;

// Note indices grouped by (channel, pitch), ascending within each group; `bounds` marks where each
// group begins and ends.
void groupByVoice(const std::vector<Note>& notes, OverlapScratch& scratch) {
    std::vector<uint32_t>& order = scratch.order;
    std::vector<std::size_t>& bounds = scratch.bounds;
    const std::size_t n = notes.size();
    const bool allInRange = std::all_of(notes.begin(), notes.end(), [](const Note& note) {
        return note.pitch >= 0 && note.pitch < kPitches && note.channel >= 0 && note.channel < kChannels;
    });
    order.resize(n);
    bounds.clear();
    if (allInRange) {
        // Counting sort: stable and linear.
        std::vector<std::size_t>& first = scratch.first;
        first.assign(kPitches * kChannels + 1, 0);
        for (const Note& note : notes)
            ++first[static_cast<std::size_t>(note.channel * kPitches + note.pitch) + 1];
        for (std::size_t v = 1; v < first.size(); ++v)
            first[v] += first[v - 1];
        for (std::size_t v = 0; v + 1 < first.size(); ++v)
            if (first[v + 1] > first[v]) bounds.push_back(first[v]);
        bounds.push_back(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto v = static_cast<std::size_t>(notes[i].channel * kPitches + notes[i].pitch);
            order[first[v]++] = static_cast<uint32_t>(i);
        }
        return;
    }
    // Any other values: a comparison sort with the index as the last key.
    auto& keyed = scratch.keyed;
    keyed.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        keyed[i] = {{notes[i].channel, notes[i].pitch}, static_cast<uint32_t>(i)};
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = keyed[i].second;
        if (i == 0 || keyed[i].first != keyed[i - 1].first) bounds.push_back(i);
    }
    bounds.push_back(n);
}

} // namespace

void cleanUpOverlaps(std::vector<Note>& notes, const std::set<uint32_t>& lockedIds) {
    OverlapScratch scratch;
    cleanUpOverlaps(notes, lockedIds, scratch);
}

void cleanUpOverlaps(std::vector<Note>& notes, const std::set<uint32_t>& lockedIds, OverlapScratch& scratch) {
    // Scanning every later note until one starts at or after the end of note i meets, first, the
    // earliest later note of the same voice starting beyond the tolerance, provided that one starts
    // before the end: the notes are sorted by start, so every note scanned before it starts no later.
    // Within a voice that candidate only moves forward as i does, hence one pass per voice.
    groupByVoice(notes, scratch);
    const std::vector<uint32_t>& order = scratch.order;
    const std::vector<std::size_t>& bounds = scratch.bounds;
    for (std::size_t g = 0; g + 1 < bounds.size(); ++g) {
        const std::size_t begin = bounds[g];
        const std::size_t end = bounds[g + 1];
        std::size_t next = begin;
        for (std::size_t p = begin; p < end; ++p) {
            Note& note = notes[order[p]];
            const double threshold = note.start + kOverlapTolerance;
            next = std::max(next, p + 1);
            while (next < end && !(notes[order[next]].start > threshold))
                ++next;
            if (next == end)
                break; // no later note of this voice starts beyond the tolerance of this or any later note
            if (lockedIds.count(note.id) != 0) continue;
            const double noteEnd = note.start + note.length;
            const double cut = notes[order[next]].start;
            if (cut < noteEnd) note.length = cut - note.start;
        }
    }
}

} // namespace brinmoor
