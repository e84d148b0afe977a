// Peak resident memory of a session that imports an 8192-note phrase, generates its proposals and
// previews one, ten times in a row in one process. Reported per round beside the baseline of the
// same run (the resident size before the first round), with the growth after the first round,
// which should be none; and the resident size each round ends with, counted exactly, whose growth
// after the first round should be none too. Wall time per round is reported too, but the figures here are
// memory.

#include "SessionRounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

struct Rounds {
    bool done = false;
    bool failed = false;
    long baseline = 0;
    long peaks[10] = {};
    long rests[10] = {}; // resident at the end of each round, counted exactly
};

void runRounds(Rounds& rounds) {
    rounds.done = true;
    const std::string path = "/tmp/brinmoor-session-memory-" + std::to_string(getpid()) + ".mid";
    if (!writeMidiFile(path, fullSizePhrase())) {
        rounds.failed = true;
        return;
    }
    mapLargeBlocksAlways();
    AudioSession s;
    resetPeakResident();
    rounds.baseline = peakResidentKiB();
    for (int round = 1; round <= 10 && !rounds.failed; ++round) {
        resetPeakResident();
        rounds.failed = !importGenerateAndPreview(s, path);
        rounds.peaks[round - 1] = peakResidentKiB();
        rounds.rests[round - 1] = residentKiB();
    }
    std::remove(path.c_str());
}

// The rounds run once per process: a repetition would start from memory the first one warmed.
void BM_SessionPeakMemory(benchmark::State& state) {
    static Rounds rounds;
    for (auto _ : state)
        if (!rounds.done) runRounds(rounds);
    if (rounds.failed) {
        state.SkipWithError("a round did not complete");
        return;
    }
    long later = 0;
    long laterRest = 0;
    for (int round = 1; round <= 10; ++round) {
        state.counters["round" + std::to_string(round) + "_KiB"] =
            static_cast<double>(rounds.peaks[round - 1]);
        if (round > 1) later = std::max(later, rounds.peaks[round - 1]);
        if (round > 1) laterRest = std::max(laterRest, rounds.rests[round - 1]);
    }
    state.counters["baseline_KiB"] = static_cast<double>(rounds.baseline);
    state.counters["first_round_KiB"] = static_cast<double>(rounds.peaks[0]);
    state.counters["later_rounds_KiB"] = static_cast<double>(later);
    state.counters["growth_after_first_KiB"] = static_cast<double>(later - rounds.peaks[0]);
    state.counters["rest_after_first_KiB"] = static_cast<double>(rounds.rests[0]);
    state.counters["rest_growth_after_first_KiB"] = static_cast<double>(laterRest - rounds.rests[0]);
}

} // namespace

BENCHMARK(BM_SessionPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
