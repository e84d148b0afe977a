// Peak resident memory of a session that imports an 8192-note phrase, generates its proposals and
// previews one, ten times in a row in one process. Reported per round beside the baseline of the
// same run (the resident size before the first round), with the growth after the first round,
// which should be none. Wall time per round is reported too, but the figures here are memory.

#include "SessionRounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

void BM_SessionPeakMemory(benchmark::State& state) {
    const std::string path = "/tmp/brinmoor-session-memory-" + std::to_string(getpid()) + ".mid";
    if (!writeMidiFile(path, fullSizePhrase())) {
        state.SkipWithError("cannot write the .mid file");
        return;
    }
    mapLargeBlocksAlways();
    AudioSession s;
    long baseline = 0, firstRound = 0, laterRounds = 0;
    for (auto _ : state) {
        resetPeakResident();
        baseline = peakResidentKiB();
        for (int round = 1; round <= 10; ++round) {
            resetPeakResident();
            if (!importGenerateAndPreview(s, path)) {
                state.SkipWithError("a round did not complete");
                break;
            }
            const long peak = peakResidentKiB();
            state.counters["round" + std::to_string(round) + "_KiB"] = static_cast<double>(peak);
            if (round == 1)
                firstRound = peak;
            else
                laterRounds = std::max(laterRounds, peak);
        }
    }
    std::remove(path.c_str());
    state.counters["baseline_KiB"] = static_cast<double>(baseline);
    state.counters["first_round_KiB"] = static_cast<double>(firstRound);
    state.counters["later_rounds_KiB"] = static_cast<double>(laterRounds);
    state.counters["growth_after_first_KiB"] = static_cast<double>(laterRounds - firstRound);
}

} // namespace

BENCHMARK(BM_SessionPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
