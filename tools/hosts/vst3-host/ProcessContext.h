// SPDX-License-Identifier: ISC
#pragma once

// Process contexts as a DAW fills them while its transport runs.

#include "Vst3Api.h"

namespace brinmoor::vst3 {

// Transport at `quarters` (quarter notes from the project start) with tempo and time signature
// valid; project time in samples follows from the tempo.
v3_process_context musicalContext(double sampleRate, double bpm, double quarters, int32_t numerator,
                                  int32_t denominator, bool playing = true);

} // namespace brinmoor::vst3
