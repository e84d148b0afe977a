#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace brinmoor::bench {

constexpr double kBenchRate = 48000.0;
constexpr uint32_t kBenchFrames = 256;

// Share of one core that real time needs, in percent: CPU time spent per second of audio produced.
inline void reportCoreShare(benchmark::State& state) {
    const double audioSeconds = static_cast<double>(state.iterations()) * kBenchFrames / kBenchRate;
    state.counters["core_percent"] =
        benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace brinmoor::bench
