// SPDX-License-Identifier: ISC
// One poll of the editor at the 8192-note limit: with changed texts (both parsed, repaint
// requested) and with unchanged ones (compared only). The baseline fetches the same two texts
// and does nothing with them, which every poll pays whatever the editor does.

#include "EditorController.h"
#include "QuietEditorLink.h"
#include "StateTexts.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace brinmoor;

namespace {

// A phrase as long as the limits allow: 8192 notes over 256 beats, a short melody pattern.
Phrase fullPhrase(int transpose) {
    Phrase p;
    p.tempo = 120.0;
    const int pattern[] = {0, 2, 4, 5, 7, 9, 11, 12};
    for (uint32_t i = 0; i < kMaxSourceNotes; ++i) {
        Note n;
        n.start = (i / 4) * 0.125 + (i % 4) * 0.01;
        n.length = 0.1 + (i % 3) * 0.05;
        n.pitch = 48 + pattern[i % 8] + transpose + static_cast<int>(i % 24);
        n.velocity = 64 + static_cast<int>(i % 60);
        n.id = i;
        p.notes.push_back(n);
    }
    return p;
}

// Two moments of a processor at the limit. The variant always differs between them; the source
// phrase differs too when `newSource` (an import), not after a generation or a variant switch.
struct Texts {
    std::string info[2];
    std::string view[2];
};

Texts makeTexts(bool newSource) {
    Texts out;
    std::set<uint32_t> locks;
    for (uint32_t id = 0; id < kMaxSourceNotes; id += 3)
        locks.insert(id);
    for (int k = 0; k < 2; ++k) {
        InfoFields f;
        f.status = 3;
        f.noteCount = kMaxSourceNotes;
        f.position = 10.0f * static_cast<float>(k + 1);
        f.tempo = 120.0f;
        f.message = "Tres propuestas listas. Compara con Original. ";
        out.info[k] = buildInfoText(f);
        const Phrase source = fullPhrase(newSource ? 3 * k : 0);
        const Phrase variant = fullPhrase(k + 1);
        out.view[k] = buildViewText(source, locks, &variant);
    }
    return out;
}

const Texts& texts(bool newSource) {
    static const Texts generated = makeTexts(false);
    static const Texts imported = makeTexts(true);
    return newSource ? imported : generated;
}

// Serves texts like the processor: a fresh copy on every call.
class ServingLink : public test::QuietEditorLink {
  public:
    explicit ServingLink(bool newSource = false) : served(texts(newSource)) {}

    void repaint() override { ++repaints; }
    std::string infoText() override { return served.info[which]; }
    std::string viewText() override { return served.view[which]; }

    const Texts& served;
    int which = 0;
    int64_t repaints = 0;
};

void pollOnce(EditorController& editor) {
    editor.idle();
    editor.idle();
    editor.idle();
}

void BM_FetchTextsOnly(benchmark::State& state) {
    ServingLink link;
    for (auto _ : state) {
        std::string info = link.infoText();
        std::string view = link.viewText();
        benchmark::DoNotOptimize(info.data());
        benchmark::DoNotOptimize(view.data());
    }
    state.counters["view_kB"] = static_cast<double>(link.served.view[0].size()) / 1024.0;
}
BENCHMARK(BM_FetchTextsOnly)->Unit(benchmark::kMicrosecond);

// One note-list section read alone: a changed view holds two of them (source and variant).
void BM_ReadOneNotesSection(benchmark::State& state) {
    const std::string text = formatNotesText(fullPhrase(0));
    for (auto _ : state) {
        Phrase p = parseNotesText(text);
        benchmark::DoNotOptimize(p.notes.data());
    }
}
BENCHMARK(BM_ReadOneNotesSection)->Unit(benchmark::kMicrosecond);

void BM_PollUnchangedTexts(benchmark::State& state) {
    ServingLink link;
    EditorController editor(link);
    pollOnce(editor);
    const int64_t before = link.repaints;
    for (auto _ : state)
        pollOnce(editor);
    if (link.repaints != before) state.SkipWithError("an unchanged poll asked for a repaint");
}
BENCHMARK(BM_PollUnchangedTexts)->Unit(benchmark::kMicrosecond);

// Info and view changed at every poll; the argument says whether the source phrase changed too.
void BM_PollChangedTexts(benchmark::State& state) {
    ServingLink link(state.range(0) != 0);
    EditorController editor(link);
    pollOnce(editor);
    for (auto _ : state) {
        link.which ^= 1;
        pollOnce(editor);
    }
    if (editor.state().sourceView.notes.size() != kMaxSourceNotes ||
        editor.state().resultView.notes.size() != kMaxSourceNotes)
        state.SkipWithError("the views were not read");
    state.counters["repaints"] =
        benchmark::Counter(static_cast<double>(link.repaints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PollChangedTexts)->ArgName("newSource")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
