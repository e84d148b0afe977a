#pragma once

#include "Note.h"

#include <cstdint>
#include <set>
#include <vector>

namespace brinmoor {

// Notes of the same pitch and channel closer than this never cut each other.
constexpr double kOverlapTolerance = 0.001;

// Cuts each unlocked note at the start of the next note of the same pitch and channel that begins
// (more than kOverlapTolerance later) while it still sounds. `notes` must be sorted by start.
// Works per pitch and channel in linear time, with the same result as scanning every later note.
void cleanUpOverlaps(std::vector<Note>& notes, const std::set<uint32_t>& lockedIds);

} // namespace brinmoor
