// SPDX-License-Identifier: ISC
#pragma once

#include "Note.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace brinmoor {

// Notes of the same pitch and channel closer than this never cut each other.
constexpr double kOverlapTolerance = 0.001;

// Cuts each unlocked note at the start of the next note of the same pitch and channel that begins
// (more than kOverlapTolerance later) while it still sounds. `notes` must be sorted by start.
// Works per pitch and channel in linear time, with the same result as scanning every later note.
void cleanUpOverlaps(std::vector<Note>& notes, const std::set<uint32_t>& lockedIds);

// The cleanup's working memory, for callers that run it again and again.
struct OverlapScratch {
    std::vector<uint32_t> order;     // note indices grouped by channel and pitch
    std::vector<std::size_t> bounds; // where each group begins
    std::vector<std::size_t> first;  // counting-sort offsets per channel and pitch
    std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> keyed; // out-of-range values only
};
void cleanUpOverlaps(std::vector<Note>& notes, const std::set<uint32_t>& lockedIds, OverlapScratch& scratch);

} // namespace brinmoor
