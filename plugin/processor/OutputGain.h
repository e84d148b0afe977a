// SPDX-License-Identifier: ISC
#pragma once

namespace brinmoor {

// The output gain follows the `level` parameter smoothly so that a level change never clicks: it
// starts at kInitialOutputGain and moves kGainSmoothing of the way to its target every sample.
constexpr float kInitialOutputGain = 0.25f;
constexpr float kGainSmoothing = 0.002f;

inline float smoothedGain(float gain, float target) {
    return gain + (target - gain) * kGainSmoothing;
}

} // namespace brinmoor
