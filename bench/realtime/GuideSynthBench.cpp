// SPDX-License-Identifier: ISC
// The guide synthesizer alone, one 256-frame block at 48 kHz per iteration. The literal formulas
// (three sines per voice and sample) and a bare output loop run beside it as baselines.

#include "GuideSynth.h"
#include "LiteralGuideSynth.h"
#include "RealtimeShare.h"

#include <array>
#include <cmath>

using namespace brinmoor;
using namespace brinmoor::bench;

namespace {

// Held notes spread over the keyboard, the way a chord plus a melody would sit.
template <class Synth> void holdVoices(Synth& synth, int count) {
    synth.setSampleRate(kBenchRate);
    for (int i = 0; i < count; ++i)
        synth.startVoice(36 + (i * 7) % 60, i % 16, 100);
}

// Long-held voices would decay out of a long run; restart them when the pool has thinned.
template <class Synth> int activeVoices(const Synth& synth);
template <> int activeVoices(const GuideSynth& synth) {
    return synth.activeVoiceCount();
}
template <> int activeVoices(const test::LiteralGuideSynth& synth) {
    int n = 0;
    for (const auto& v : synth.voices)
        n += v.active ? 1 : 0;
    return n;
}

// The fast synthesizer renders the block in one call, as the process loop asks for it between
// events; the literal one sample at a time.
void renderBlock(GuideSynth& synth, int sound, float* out) {
    synth.renderBlock(sound, out, static_cast<int>(kBenchFrames));
}
void renderBlock(test::LiteralGuideSynth& synth, int sound, float* out) {
    for (uint32_t i = 0; i < kBenchFrames; ++i)
        out[i] = synth.renderSample(sound);
}

template <class Synth> void BM_Synth(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const int sound = static_cast<int>(state.range(1));
    Synth synth;
    holdVoices(synth, voices);
    std::array<float, kBenchFrames> out{};
    const CoreShare share;
    for (auto _ : state) {
        if (activeVoices(synth) < voices) {
            state.PauseTiming();
            holdVoices(synth, voices);
            state.ResumeTiming();
        }
        renderBlock(synth, sound, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    share.report(state);
}

// The same 64 voices through the baseline voice loop, as a processor without AVX runs them.
void BM_GuideSynthBaselineLoop(benchmark::State& state) {
    GuideSynth synth;
    synth.useWideVectors(false);
    holdVoices(synth, 64);
    std::array<float, kBenchFrames> out{};
    const CoreShare share;
    for (auto _ : state) {
        if (synth.activeVoiceCount() < 64) {
            state.PauseTiming();
            holdVoices(synth, 64);
            state.ResumeTiming();
        }
        renderBlock(synth, kPianoGuide, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    share.report(state);
}

// What every block costs without any voice: gain, tanh and two channel writes per frame.
void BM_OutputLoopBaseline(benchmark::State& state) {
    std::array<float, kBenchFrames> left{}, right{};
    float gain = 0.25f;
    const CoreShare share;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBenchFrames; ++i) {
            gain += (0.5f - gain) * 0.002f;
            const float y = std::tanh(gain * 0.001f * static_cast<float>(i));
            left[i] = y;
            right[i] = y;
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    share.report(state);
}

} // namespace

BENCHMARK(BM_OutputLoopBaseline);
BENCHMARK_TEMPLATE(BM_Synth, GuideSynth)
    ->ArgNames({"voices", "sound"})
    ->Args({0, 0})
    ->Args({8, 0})
    ->Args({64, 0})
    ->Args({64, 2});
BENCHMARK(BM_GuideSynthBaselineLoop);
BENCHMARK_TEMPLATE(BM_Synth, test::LiteralGuideSynth)
    ->ArgNames({"voices", "sound"})
    ->Args({8, 0})
    ->Args({64, 0});
