// SPDX-License-Identifier: ISC
#pragma once

#include "Limits.h"
#include "Note.h"

#include <cstdint>

namespace brinmoor {

// Time limits every placed note keeps.
constexpr double kTimeLimit = kMaxImportBeats;
constexpr double kLatestStart = kTimeLimit - kFinestStep;
constexpr double kShortestNote = kFinestStep;
constexpr double kLongestNote = 16.0;

// The amounts the timing step reads, widened from the stored parameter values.
struct TimingAmounts {
    double quantize = 70.0; // 0..100 %, pull toward the grid
    double swing = 0.0;     // 0..60 %, delay of odd half-beat positions
    double length = 100.0;  // 25..175 %, length scale
};

// The half-beat grid, or a quarter-beat grid for "Ritmica" in proposal 3.
double gridFor(int proposalIndex, int32_t style);

// Gives an unlocked note its proposal start and length: pulled toward the grid (with swing and
// the "Ritmica" push), scaled, clamped into the time limits, and reshaped by the style when the
// note is mutated. Pitch and velocity are left alone.
void placeNote(Note& note, const TimingAmounts& amounts, int proposalIndex, int32_t style, bool mutate,
               uint32_t hash);

} // namespace brinmoor
