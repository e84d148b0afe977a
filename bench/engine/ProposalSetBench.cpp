// SPDX-License-Identifier: ISC
// A whole proposal set (three proposals, four playback lists) from phrases of 1 to 8192 notes,
// with the two worst cases: every note on one pitch overlapping every other (the overlap cut) and
// a note in every one-beat bar (the chord walk). Copying the source phrase and copying a finished
// set run beside them as baselines, and the overlap cut alone is timed against the literal scan of
// every later note.

#include "GeneratedPhrases.h"
#include "LiteralReference.h"
#include "OverlapCleanup.h"
#include "ProposalScratch.h"
#include "ProposalSet.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

Phrase benchPhrase(std::size_t count, PhraseKind kind) {
    std::mt19937 rng(static_cast<uint32_t>(count) * 31u + static_cast<uint32_t>(kind));
    return generatedPhrase(rng, count, kind);
}

// The settings a user would start from, key and scale as found for a tune, chords as asked.
GenerationSettings realisticSettings(bool chords) {
    GenerationSettings s = defaultSettings();
    s.values[kKey] = 7.0f;
    s.values[kScale] = 0.0f;
    s.values[kPreserve] = 50.0f;
    s.values[kSwing] = 20.0f;
    s.values[kStyle] = 3.0f;
    s.values[kChords] = chords ? 1.0f : 0.0f;
    return s;
}

void BM_CopyPhraseBaseline(benchmark::State& state) {
    const Phrase source = benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::Melody);
    for (auto _ : state) {
        Phrase copy = source;
        benchmark::DoNotOptimize(copy.notes.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

// Copying a finished set: the memory a build has to fill, without any of its work. On a machine
// where fresh pages are expensive this is the floor under every large build.
void BM_CopyProposalSetBaseline(benchmark::State& state) {
    const Phrase source = benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::Melody);
    const ProposalSet built = buildProposalSet(source, realisticSettings(false));
    for (auto _ : state) {
        ProposalSet copy = built;
        benchmark::DoNotOptimize(copy.lengths.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

void BM_BuildProposalSet(benchmark::State& state) {
    const Phrase source = benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::Melody);
    const GenerationSettings settings = realisticSettings(state.range(1) != 0);
    for (auto _ : state) {
        ProposalSet set = buildProposalSet(source, settings);
        benchmark::DoNotOptimize(set.lengths.data());
    }
    state.SetComplexityN(state.range(0));
}

// What the processor does: each build written over a set retired earlier, with the worker's
// working memory, so the memory is already there. The first build (untimed) grows both.
void buildInPlace(benchmark::State& state, const Phrase& source, const GenerationSettings& settings) {
    ProposalSet set;
    ProposalScratch scratch;
    buildProposalSet(set, source, settings, scratch);
    for (auto _ : state) {
        buildProposalSet(set, source, settings, scratch);
        benchmark::DoNotOptimize(set.lengths.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

void BM_BuildProposalSetInPlace(benchmark::State& state) {
    buildInPlace(state, benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::Melody),
                 realisticSettings(state.range(1) != 0));
}

// The two halves of a build: the three proposals, and the four playback lists made from the set.
void BM_GenerateThreeProposals(benchmark::State& state) {
    const Phrase source = benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::Melody);
    const GenerationSettings settings = realisticSettings(false);
    for (auto _ : state)
        for (int index = 1; index <= 3; ++index) {
            Phrase p = generateProposal(source, settings, index);
            benchmark::DoNotOptimize(p.notes.data());
        }
    state.SetComplexityN(state.range(0));
}

void BM_PlaybackEventsOfTheSet(benchmark::State& state) {
    const Phrase source = benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::Melody);
    const ProposalSet set = buildProposalSet(source, realisticSettings(false));
    for (auto _ : state)
        for (const Phrase& p : set.phrases) {
            std::vector<PlaybackEvent> events = buildPlaybackEvents(p);
            benchmark::DoNotOptimize(events.data());
        }
    state.SetComplexityN(state.range(0));
}

// All notes on middle C at beat 0, 16 beats long: each one overlaps every other, and with the pitch
// kept (preserve 100, C in the scale) every proposal holds them all on one pitch.
void BM_BuildProposalSetOnePitchOverlap(benchmark::State& state) {
    const Phrase source = benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::OnePitch);
    GenerationSettings settings = realisticSettings(state.range(1) != 0);
    settings.values[kKey] = 0.0f;
    settings.values[kPreserve] = 100.0f;
    for (auto _ : state) {
        ProposalSet set = buildProposalSet(source, settings);
        benchmark::DoNotOptimize(set.lengths.data());
    }
    state.SetComplexityN(state.range(0));
}

// Short notes spread evenly over 250 beats in one-beat bars and no quantize to bunch them: every
// bar gets a chord, up to the 256-chord limit.
void BM_BuildProposalSetChordDensity(benchmark::State& state) {
    const Phrase source = benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::ChordDense);
    GenerationSettings settings = realisticSettings(true);
    settings.values[kQuantize] = 0.0f;
    for (auto _ : state) {
        ProposalSet set = buildProposalSet(source, settings);
        benchmark::DoNotOptimize(set.lengths.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_BuildProposalSetInPlaceOnePitchOverlap(benchmark::State& state) {
    GenerationSettings settings = realisticSettings(state.range(1) != 0);
    settings.values[kKey] = 0.0f;
    settings.values[kPreserve] = 100.0f;
    buildInPlace(state, benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::OnePitch),
                 settings);
}

void BM_BuildProposalSetInPlaceChordDensity(benchmark::State& state) {
    GenerationSettings settings = realisticSettings(true);
    settings.values[kQuantize] = 0.0f;
    buildInPlace(state, benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::ChordDense),
                 settings);
}

template <bool Literal> void BM_OverlapCleanupOnePitch(benchmark::State& state) {
    const Phrase source = benchPhrase(static_cast<std::size_t>(state.range(0)), PhraseKind::OnePitch);
    const std::set<uint32_t> none;
    std::vector<Note> notes;
    for (auto _ : state) {
        state.PauseTiming();
        notes = source.notes;
        state.ResumeTiming();
        if (Literal)
            literalCleanUpOverlaps(notes, none);
        else
            cleanUpOverlaps(notes, none);
        benchmark::DoNotOptimize(notes.data());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_CopyPhraseBaseline)->Arg(1)->Arg(64)->Arg(1024)->Arg(8192)->Complexity();
BENCHMARK(BM_CopyProposalSetBaseline)->Arg(1)->Arg(64)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildProposalSet)
    ->ArgsProduct({{1, 64, 1024, 8192}, {0, 1}})
    ->ArgNames({"notes", "chords"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildProposalSetInPlace)
    ->ArgsProduct({{1, 64, 1024, 8192}, {0, 1}})
    ->ArgNames({"notes", "chords"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildProposalSetInPlaceOnePitchOverlap)
    ->ArgsProduct({{1024, 8192}, {0, 1}})
    ->ArgNames({"notes", "chords"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildProposalSetInPlaceChordDensity)
    ->Arg(1024)
    ->Arg(8192)
    ->ArgName("notes")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateThreeProposals)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaybackEventsOfTheSet)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildProposalSetOnePitchOverlap)
    ->ArgsProduct({{1024, 8192}, {0, 1}})
    ->ArgNames({"notes", "chords"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildProposalSetChordDensity)
    ->Arg(1024)
    ->Arg(8192)
    ->ArgName("notes")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_OverlapCleanupOnePitch, false)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_OverlapCleanupOnePitch, true)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);
