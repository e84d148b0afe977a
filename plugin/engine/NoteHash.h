// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>

namespace brinmoor {

// Hash bits that drive a proposal's decisions for one note.
constexpr uint32_t kDirectionBit = 0x20000;   // proposal 2: step up when set
constexpr int kStepCountShift = 18;           // proposal 3: (h >> 18) mod 5 − 2 steps
constexpr uint32_t kRhythmPushBit = 0x100000; // proposal 2, "Ritmica": push the note late

// Stateless per-note hash of note id, proposal index and seed (unsigned 32-bit, wrapping), so a
// note's decisions never depend on the other notes or on the order proposals are built in.
uint32_t noteHash(uint32_t id, int32_t proposalIndex, int32_t seed);

// The hash folded to a chance in [0, 1].
double noteChance(uint32_t hash);

} // namespace brinmoor
