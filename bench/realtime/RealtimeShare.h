// SPDX-License-Identifier: ISC
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

namespace brinmoor::bench {

constexpr double kBenchRate = 48000.0;
constexpr uint32_t kBenchFrames = 256;

// Share of one core that real time needs, in percent: CPU time this thread spent per second of
// audio produced. Start it right before the timed loop and report right after it.
class CoreShare {
  public:
    CoreShare() : start(threadSeconds()) {}

    void report(benchmark::State& state) const {
        const double audioSeconds = static_cast<double>(state.iterations()) * kBenchFrames / kBenchRate;
        state.counters["core_percent"] = 100.0 * (threadSeconds() - start) / audioSeconds;
    }

  private:
    static double threadSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
    double start;
};

} // namespace brinmoor::bench
