// SPDX-License-Identifier: ISC
// The whole process loop, one 256-frame block at 48 kHz per iteration, as a host would call it.

#include "AudioSession.h"
#include "Music.h"
#include "RealtimeShare.h"
#include "StateTexts.h"

#include <chrono>
#include <thread>

using namespace brinmoor;
using namespace brinmoor::bench;
using namespace brinmoor::test;

namespace {

// Restores a phrase and waits for the worker to publish its proposals.
bool restore(AssistantProcessor& p, const Phrase& phrase) {
    p.setState("notes", formatNotesText(phrase).c_str());
    for (int i = 0; i < 2000; ++i) {
        if (p.getParameterValue(kStatus) == 3.0f) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Sixty-four notes struck together and held for eight beats: every preview voice busy.
Phrase clusterOf64() {
    Phrase p;
    for (int i = 0; i < 64; ++i) {
        Note n;
        n.start = 0.0;
        n.length = 8.0;
        n.pitch = 36 + i;
        n.id = static_cast<uint32_t>(i);
        p.notes.push_back(n);
    }
    return p;
}

void pressChord(AudioSession& s, int voices) {
    for (int i = 0; i < voices; ++i)
        s.press(30 + (i * 7) % 70, 100, i % 16);
}

void runBlocks(benchmark::State& state, AudioSession& s, int liveVoices) {
    long blocks = 0;
    const CoreShare share;
    for (auto _ : state) {
        // Held notes fade out after about 18 s; strike them again now and then (25 s of audio).
        if (liveVoices > 0 && ++blocks % 4000 == 0) pressChord(s, liveVoices);
        s.block();
        benchmark::DoNotOptimize(s.left.data());
    }
    share.report(state);
}

void BM_RunIdle(benchmark::State& state) {
    AudioSession s(kBenchRate, kBenchFrames);
    runBlocks(state, s, 0);
}

void BM_RunLiveVoices(benchmark::State& state) {
    AudioSession s(kBenchRate, kBenchFrames);
    const int voices = static_cast<int>(state.range(0));
    pressChord(s, voices);
    runBlocks(state, s, voices);
}

// The four-bar tune previewed in a loop at 100 BPM: one or two voices at a time.
void BM_RunTypicalPreview(benchmark::State& state) {
    AudioSession s(kBenchRate, kBenchFrames);
    if (!restore(s.processor, phraseOf({{0, 1, C4},
                                        {1, 1, E4},
                                        {2, 1, G4},
                                        {3, 1, C5},
                                        {4, 1, B4},
                                        {5, 1, G4},
                                        {6, 1, F4},
                                        {7, 1, E4}}))) {
        state.SkipWithError("no proposals");
        return;
    }
    s.set(kLoop, 1.0f);
    s.set(kPlay, 1.0f);
    runBlocks(state, s, 0);
}

// 64 live voices and 64 preview voices with the harmonics of sound 0.
void BM_RunWorstCase(benchmark::State& state) {
    AudioSession s(kBenchRate, kBenchFrames);
    if (!restore(s.processor, clusterOf64())) {
        state.SkipWithError("no proposals");
        return;
    }
    s.set(kTempo, 240.0f);
    s.set(kLoop, 1.0f);
    s.set(kPlay, 1.0f);
    s.set(kSound, 0.0f);
    pressChord(s, 64);
    runBlocks(state, s, 64);
}

} // namespace

BENCHMARK(BM_RunIdle);
BENCHMARK(BM_RunLiveVoices)->ArgName("voices")->Arg(8);
BENCHMARK(BM_RunTypicalPreview);
BENCHMARK(BM_RunWorstCase);
