// SPDX-License-Identifier: ISC
#pragma once

#include "Limits.h"

#include <cstdint>

namespace brinmoor {

// One recorded MIDI note event of a keyboard capture.
struct CaptureEvent {
    double time = 0.0; // seconds since the capture started
    int32_t pitch = 0;
    int32_t velocity = 0;
    int32_t channel = 0; // 0..15
    bool isOn = false;
};

} // namespace brinmoor
