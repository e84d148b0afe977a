// SPDX-License-Identifier: ISC
#include "Timing.h"

#include "NoteHash.h"
#include "Style.h"

#include <algorithm>
#include <cmath>

namespace brinmoor {

namespace {

// Half a beat is the grid every note uses, except the quarter-beat grid that gridFor picks for
// "Ritmica" in proposal 3.
constexpr double kHalfBeat = 0.5;
constexpr double kQuarterBeat = 0.25;
constexpr double kRhythmPush = 0.25;
constexpr double kShortestShapedNote = 0.125;
constexpr double kSoftStretch = 1.15;
constexpr double kLongestSoftNote = 8.0;

} // namespace

// Only the pair proposal 3 and style kRitmica gives the quarter-beat grid; every other
// combination, unknown styles included, gives the half beat.
double gridFor(int proposalIndex, int32_t style) {
    return (proposalIndex == 3 && style == kRitmica) ? kQuarterBeat : kHalfBeat;
}

void placeNote(Note& note, const TimingAmounts& amounts, int proposalIndex, int32_t style, bool mutate,
               uint32_t hash) {
    const double grid = gridFor(proposalIndex, style);
    // std::round takes halves away from zero.
    const double k = std::round(note.start / grid);
    // Example: start 1.3 on the half-beat grid gives 1.3 / 0.5 = 2.6, which rounds to k = 3, so
    // the target is 1.5.
    double target = grid * k;
    const double halfK = k * 0.5; // exact, so only an odd k leaves a fraction
    // Swing delays only odd half-beat slots, and never on the quarter grid: k = 3 with swing 60
    // adds 0.3 beats, moving the target from 1.5 to 1.8.
    if (grid == kHalfBeat && halfK != std::floor(halfK)) target = target + amounts.swing * 0.01 * 0.5;
    if (proposalIndex == 2 && style == kRitmica && mutate && (hash & kRhythmPushBit) != 0)
        target = target + kRhythmPush;

    // Quantize moves the note part of the way to the target: 1.3 toward 1.5 at 70 % gives 1.3 +
    // 0.7 * 0.2 = 1.44.
    double start = note.start + (amounts.quantize * 0.01) * (target - note.start);
    double length = (note.length * amounts.length) * 0.01;
    start = std::clamp(start, 0.0, kLatestStart);
    length = std::clamp(length, kShortestNote, kLongestNote);

    if (mutate) {
        // Sencilla rounds the length to the nearest half beat but keeps at least
        // kShortestShapedNote: 0.2 rounds to 0, so it becomes 0.125.
        if (style == kSencilla)
            length = std::max(std::round(length * 2.0) * 0.5, kShortestShapedNote);
        else if (style == kSuave)
            length = std::min(length * kSoftStretch, kLongestSoftNote);
    }
    // This cap comes after the style shaping, so neither the rounding nor the stretch can carry
    // the note's end past kTimeLimit.
    length = std::min(length, kTimeLimit - start);

    note.start = start;
    note.length = length;
}

} // namespace brinmoor
