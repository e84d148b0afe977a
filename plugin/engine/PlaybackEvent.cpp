// SPDX-License-Identifier: ISC
#include "PlaybackEvent.h"

#include "StableSort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace brinmoor {

namespace {

// Below this many notes a comparison sort is as quick as the radix passes.
constexpr std::size_t kRadixFrom = 256;
constexpr int kDigitBits = 8;
constexpr int kDigits = 64 / kDigitBits;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

// Sorts `order` (note indices, ascending) stably by `values`, all of which must be non-negative
// and not NaN: such doubles order exactly like their bit patterns read as unsigned integers, and
// a least-significant-digit radix sort is stable by construction, so this is the same order a
// stable comparison sort gives. Digits every value shares (the zero tail of values on a grid,
// the exponent of values of one size) are skipped.
void radixSortByValue(const std::vector<double>& values, std::vector<uint32_t>& order,
                      PlaybackEventScratch& scratch) {
    const std::size_t n = values.size();
    scratch.keys.resize(n);
    scratch.keysScratch.resize(n);
    scratch.sortScratch.resize(n);
    uint64_t* keys = scratch.keys.data();
    uint64_t* keysOut = scratch.keysScratch.data();
    uint32_t* index = order.data();
    uint32_t* indexOut = scratch.sortScratch.data();
    std::array<std::array<uint32_t, kBuckets>, kDigits> counts{};
    for (std::size_t i = 0; i < n; ++i) {
        uint64_t key;
        std::memcpy(&key, &values[i], sizeof key);
        keys[i] = key;
        for (int d = 0; d < kDigits; ++d)
            ++counts[static_cast<std::size_t>(d)][(key >> (d * kDigitBits)) & (kBuckets - 1)];
    }
    for (int d = 0; d < kDigits; ++d) {
        std::array<uint32_t, kBuckets>& count = counts[static_cast<std::size_t>(d)];
        const uint64_t digitOfFirst = (keys[0] >> (d * kDigitBits)) & (kBuckets - 1);
        if (count[digitOfFirst] == n) continue; // every value has this digit: nothing moves
        uint32_t offset = 0;
        for (uint32_t& c : count) {
            const uint32_t here = c;
            c = offset;
            offset += here;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const uint32_t to = count[(keys[i] >> (d * kDigitBits)) & (kBuckets - 1)]++;
            keysOut[to] = keys[i];
            indexOut[to] = index[i];
        }
        std::swap(keys, keysOut);
        std::swap(index, indexOut);
    }
    if (index != order.data()) std::copy(index, index + n, order.data());
}

bool allNonNegative(const std::vector<double>& values) {
    // signbit also catches -0.0, whose bit pattern would sort it last.
    return std::all_of(values.begin(), values.end(),
                       [](double v) { return !std::signbit(v) && !std::isnan(v); });
}

} // namespace

std::vector<PlaybackEvent> buildPlaybackEvents(const Phrase& phrase) {
    std::vector<PlaybackEvent> events;
    PlaybackEventScratch scratch;
    buildPlaybackEvents(phrase, events, scratch);
    return events;
}

// The result is the stable sort, by time with note-offs first, of the list on0, off0, on1, off1, ...
// Sorting the note-ons and the note-offs apart (each stably, so ties keep note order) and merging
// them with note-offs first at equal times gives exactly that list, at half the sorting work; the
// note-ons of a proposal are already in order.
void buildPlaybackEvents(const Phrase& phrase, std::vector<PlaybackEvent>& events,
                         PlaybackEventScratch& scratch) {
    const std::vector<Note>& notes = phrase.notes;
    const std::size_t n = notes.size();

    std::vector<uint32_t>& ons = scratch.ons;
    std::vector<uint32_t>& offs = scratch.offs;
    std::vector<double>& ends = scratch.ends;
    ons.resize(n);
    offs.resize(n);
    ends.resize(n);
    std::iota(ons.begin(), ons.end(), 0u);
    std::iota(offs.begin(), offs.end(), 0u);
    const auto byStart = [&](uint32_t a, uint32_t b) { return notes[a].start < notes[b].start; };
    stableSortInScratch(ons, scratch.sortScratch, byStart);
    for (std::size_t i = 0; i < n; ++i)
        ends[i] = notes[i].start + notes[i].length;
    const auto byEnd = [&](uint32_t a, uint32_t b) { return ends[a] < ends[b]; };
    if (n >= kRadixFrom && !std::is_sorted(offs.begin(), offs.end(), byEnd) && allNonNegative(ends))
        radixSortByValue(ends, offs, scratch);
    else
        stableSortInScratch(offs, scratch.sortScratch, byEnd);

    events.resize(2 * n);
    PlaybackEvent* out = events.data();
    std::size_t i = 0, j = 0;
    while (i < n || j < n) {
        // A note-off goes first unless the next note-on is strictly earlier.
        if (j < n && (i == n || !(notes[ons[i]].start < ends[offs[j]]))) {
            const Note& note = notes[offs[j]];
            *out++ = {ends[offs[j]], note.pitch, 0, note.channel, false};
            ++j;
        } else {
            const Note& note = notes[ons[i]];
            *out++ = {note.start, note.pitch, note.velocity, note.channel, true};
            ++i;
        }
    }
}

} // namespace brinmoor
