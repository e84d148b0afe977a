// SPDX-License-Identifier: ISC
// `brinmoor propose` over a folder: the committed MIDI corpus, every file imported, proposed and
// exported the way the command does it (without the disk writes and their flushes, which measure
// the disk). The baseline is reading the same files and nothing else; each benchmark reports files
// per second, and the ratio of the two is the cost of the work over the cost of the input.

#include "InputFiles.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "PluginImport.h"
#include "UserError.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::cli;

namespace {

const std::vector<std::string>& corpusFiles() {
    static const std::vector<std::string> files = collectInputFiles({BRINMOOR_MIDI_CORPUS}).files;
    return files;
}

void reportFiles(benchmark::State& state) {
    state.counters["files_per_s"] =
        benchmark::Counter(double(state.iterations() * corpusFiles().size()), benchmark::Counter::kIsRate);
}

// Baseline: the bytes of every file, as the import reads them.
void BM_ReadCorpus(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& file : corpusFiles()) {
            try {
                benchmark::DoNotOptimize(readMidiFileBytes(file));
            } catch (const UserError&) {
            }
        }
    }
    reportFiles(state);
}
BENCHMARK(BM_ReadCorpus)->Unit(benchmark::kMillisecond);

// The batch: import (read, parse, key), the proposal set under the given settings, and the four
// exported files; refused files stop at their refusal, as in the command.
void BM_ProposeCorpus(benchmark::State& state) {
    const bool chords = state.range(0) != 0;
    for (auto _ : state) {
        for (const std::string& file : corpusFiles()) {
            try {
                const ImportedPhrase imported = importMidiFile(file);
                GenerationSettings settings = settingsAfterImport(imported);
                if (chords) setParameter(settings, kChords, 1.0);
                const ProposalSet set = buildProposalSet(imported.phrase, settings);
                for (const Phrase& p : set.phrases)
                    benchmark::DoNotOptimize(buildMidiFileBytes(p, kExportAll));
            } catch (const UserError&) {
            }
        }
    }
    reportFiles(state);
}
BENCHMARK(BM_ProposeCorpus)->ArgName("chords")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
