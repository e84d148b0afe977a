// SPDX-License-Identifier: ISC
// Peak resident memory of a session that imports a phrase, generates its proposals and previews
// one, ten times in a row in one process: at 8192 notes, and at 1 note for the growth between.
// Reported per round beside the baseline of the same run (the resident size before the first
// round), with the growth after the first round, which should be none; and the resident size each
// round ends with, counted exactly, whose growth after the first round should be none too. Wall
// time is reported too, but the figures here are memory.

#include "ScratchFolder.h"
#include "SessionRounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

constexpr int kRounds = 10;

// Plain data, so that a child process can hand it over through a pipe.
struct Rounds {
    bool failed = false;
    long baseline = 0;
    long peaks[kRounds] = {};
    long rests[kRounds] = {}; // resident at the end of each round, counted exactly
};

void runRounds(Rounds& rounds, uint32_t notes) {
    const ScratchFolder folder("brinmoor-session-memory");
    const std::string path = folder / "phrase.mid";
    if (!writeMidiFile(path, phraseOfNotes(notes))) {
        rounds.failed = true;
        return;
    }
    mapLargeBlocksAlways();
    {
        AudioSession s;
        resetPeakResident();
        rounds.baseline = peakResidentKiB();
        for (int round = 1; round <= kRounds && !rounds.failed; ++round) {
            resetPeakResident();
            rounds.failed = !importGenerateAndPreview(s, path);
            rounds.peaks[round - 1] = peakResidentKiB();
            rounds.rests[round - 1] = residentKiB();
        }
    }
}

// Each session runs in a child process of its own: in this one, a session would start from memory
// an earlier one warmed (a repetition, or another phrase size).
bool runRoundsInChild(Rounds& rounds, uint32_t notes) {
    int channel[2];
    if (pipe(channel) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(channel[0]);
        Rounds measured;
        runRounds(measured, notes);
        const bool sent =
            write(channel[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&rounds);
    while (got < sizeof rounds) {
        const ssize_t n = read(channel[0], bytes + got, sizeof rounds - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == sizeof rounds && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_SessionPeakMemory(benchmark::State& state) {
    const auto notes = static_cast<uint32_t>(state.range(0));
    Rounds rounds;
    bool ran = true;
    for (auto _ : state)
        ran = runRoundsInChild(rounds, notes);
    if (!ran || rounds.failed) {
        state.SkipWithError("a round did not complete");
        return;
    }
    long later = 0;
    long laterRest = 0;
    for (int round = 1; round <= kRounds; ++round) {
        state.counters["round" + std::to_string(round) + "_KiB"] =
            static_cast<double>(rounds.peaks[round - 1]);
        if (round > 1) {
            later = std::max(later, rounds.peaks[round - 1]);
            laterRest = std::max(laterRest, rounds.rests[round - 1]);
        }
    }
    state.counters["baseline_KiB"] = static_cast<double>(rounds.baseline);
    state.counters["first_round_KiB"] = static_cast<double>(rounds.peaks[0]);
    state.counters["later_rounds_KiB"] = static_cast<double>(later);
    state.counters["growth_after_first_KiB"] = static_cast<double>(later - rounds.peaks[0]);
    state.counters["rest_after_first_KiB"] = static_cast<double>(rounds.rests[0]);
    state.counters["rest_growth_after_first_KiB"] = static_cast<double>(laterRest - rounds.rests[0]);
}

} // namespace

BENCHMARK(BM_SessionPeakMemory)
    ->ArgName("notes")
    ->Arg(1)
    ->Arg(8192)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
