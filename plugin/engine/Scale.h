// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>

namespace brinmoor {

// The `scale` parameter. Any value outside 0..2 behaves as the minor pentatonic.
enum ScaleType : int32_t {
    kMajor = 0,
    kNaturalMinor = 1,
    kDorian = 2,
    kMinorPentatonic = 3,
};

constexpr int32_t kLowestPitch = 0;
constexpr int32_t kHighestPitch = 127;

// True when `pitch` is one of the scale's tones above tonic `key` (pitch class from C).
bool isInScale(int32_t pitch, int32_t key, int32_t scale);

// The nearest scale tone, searching outward a semitone at a time up to 11 semitones; an
// equal-distance choice goes down unless `preferUp`. Never leaves 0..127 for a pitch inside it.
int32_t snapToScale(int32_t pitch, int32_t key, int32_t scale, bool preferUp);

// Snaps `pitch` down-preferring onto the scale, then walks `steps` scale degrees (sign = direction).
// A step that would leave 0..127 before reaching a scale tone is spent without moving.
int32_t stepInScale(int32_t pitch, int32_t steps, int32_t key, int32_t scale);

} // namespace brinmoor
