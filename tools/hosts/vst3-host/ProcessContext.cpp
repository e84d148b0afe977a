// SPDX-License-Identifier: ISC
#include "ProcessContext.h"

#include <cmath>

namespace brinmoor::vst3 {

// Marks project time, tempo, time signature and continuous time as valid, plus playing when asked.
// Fields not set here stay zero from c{}.
v3_process_context musicalContext(double sampleRate, double bpm, double quarters, int32_t numerator,
                                  int32_t denominator, bool playing) {
    v3_process_context c{};
    c.state = V3_PROCESS_CTX_PROJECT_TIME_VALID | V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_TIME_SIG_VALID |
              V3_PROCESS_CTX_CONT_TIME_VALID | (playing ? uint32_t(V3_PROCESS_CTX_PLAYING) : 0u);
    c.sample_rate = sampleRate;
    // Quarters become seconds at 60/bpm each, then samples: 4 quarters at 120 bpm and 48000 Hz
    // give 4 × 0.5 × 48000 = 96000. Continuous time gets the same value.
    c.project_time_in_samples = static_cast<int64_t>(std::llround(quarters * 60.0 / bpm * sampleRate));
    c.continuous_time_in_samples = c.project_time_in_samples;
    c.project_time_quarters = quarters;
    c.bpm = bpm;
    c.time_sig_numerator = numerator;
    c.time_sig_denom = denominator;
    return c;
}

} // namespace brinmoor::vst3
