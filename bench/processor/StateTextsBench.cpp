// SPDX-License-Identifier: ISC
// The editor polls the info and view texts continually and the processor rebuilds both every
// time. Measured here at the size limit (8192 source notes and a variant of as many), beside two
// baselines of the same run: copying the same bytes, and writing the same lines with snprintf.

#include "AssistantProcessor.h"
#include "StateTexts.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace brinmoor {
namespace {

// 8192 notes over 256 beats, eight voices moving through two octaves with uneven lengths.
Phrase fullPhrase() {
    Phrase p;
    p.tempo = 97.0;
    for (uint32_t i = 0; i < 8192; ++i) {
        Note n;
        n.start = static_cast<double>(i / 8) * (256.0 / 1024.0) + static_cast<double>(i % 8) / 960.0;
        n.length = 0.25 * (1.0 + static_cast<double>(i % 5) / 3.0);
        n.pitch = 48 + static_cast<int32_t>((i * 7) % 24);
        n.velocity = 40 + static_cast<int32_t>(i % 80);
        n.channel = 0;
        n.id = i;
        p.notes.push_back(n);
    }
    return p;
}

// A processor holding the phrase with its proposals, showing proposal 1.
struct LoadedProcessor {
    AssistantProcessor processor;
    LoadedProcessor() {
        processor.setState("locks", "17 4000");
        processor.setState("notes", formatNotesText(fullPhrase()).c_str());
        while (processor.getParameterValue(kStatus) != 3.0f)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        processor.setParameterValue(kVariation, 1.0f);
    }
};

LoadedProcessor& loaded() {
    static LoadedProcessor instance;
    return instance;
}

void BM_InfoAndViewText(benchmark::State& state) {
    AssistantProcessor& p = loaded().processor;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string info = p.infoText();
        std::string view = p.viewText();
        bytes = info.size() + view.size();
        benchmark::DoNotOptimize(info.data());
        benchmark::DoNotOptimize(view.data());
    }
    ViewCopies copies;
    parseViewText(p.viewText(), copies);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["sourceNotes"] = static_cast<double>(copies.sourceView.notes.size());
    state.counters["variantNotes"] = static_cast<double>(copies.resultView.notes.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_InfoAndViewText)->Unit(benchmark::kMillisecond);

// Baseline: copying the bytes that the texts hold.
void BM_CopySameBytes(benchmark::State& state) {
    AssistantProcessor& p = loaded().processor;
    const std::string info = p.infoText();
    const std::string view = p.viewText();
    for (auto _ : state) {
        std::string a = info;
        std::string b = view;
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (info.size() + view.size())));
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);

// Baseline: the same note lines written with snprintf("%.12g ...").
void BM_SnprintfSameLines(benchmark::State& state) {
    AssistantProcessor& p = loaded().processor;
    ViewCopies copies;
    parseViewText(p.viewText(), copies);
    for (auto _ : state) {
        std::string out;
        char line[160];
        for (const Phrase* phrase : {&copies.sourceView, &copies.resultView})
            for (const Note& n : phrase->notes) {
                const int len = std::snprintf(line, sizeof line, "%.12g %.12g %d %d %d %u %d\n", n.start,
                                              n.length, n.pitch, n.velocity, n.channel, n.id, n.isChord);
                out.append(line, static_cast<std::size_t>(len));
            }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SnprintfSameLines)->Unit(benchmark::kMillisecond);

// What the editor pays when a text changed: reading the whole view back.
void BM_ParseViewText(benchmark::State& state) {
    const std::string view = loaded().processor.viewText();
    for (auto _ : state) {
        ViewCopies copies;
        benchmark::DoNotOptimize(parseViewText(view, copies));
    }
}
BENCHMARK(BM_ParseViewText)->Unit(benchmark::kMillisecond);

// What the editor pays when nothing changed: one comparison with the previous text, no parse.
void BM_CompareUnchangedView(benchmark::State& state) {
    const std::string view = loaded().processor.viewText();
    const std::string previous = view;
    for (auto _ : state)
        benchmark::DoNotOptimize(view == previous);
}
BENCHMARK(BM_CompareUnchangedView)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brinmoor
