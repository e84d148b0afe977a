// SPDX-License-Identifier: ISC
// The whole host boundary: the input is a program of what hosts, the editor and the audio thread do
// to one plug-in instance through DPF's PluginExporter, in any order and with any values. After every
// step the invariants below must hold; ASan and UBSan watch the rest.
//  - audio is finite and inside the soft limiter's range [-1, 1]; every parameter reads finite and
//    inside its declared range;
//  - the `notes` and `locks` states read back always parse;
//  - once the worker is idle, `status` is neither working (2) nor exporting (4);
//  - at the end, the saved project (parameters, `source`, `notes`, `locks`) restored into a fresh
//    instance gives the same notes, locks and parameters.
// Import and export paths are confined to the fuzzer's own folder (FuzzSandbox.h).

#include "AssistantProcessor.h"
#include "EditorController.h"
#include "FuzzRequire.h"
#include "FuzzSandbox.h"
#include "MidiFileWriter.h"
#include "ParameterTable.h"
#include "PluginHarness.h"
#include "ProcessorProbe.h"
#include "StateTexts.h"
#include "UserError.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace brinmoor;
using brinmoor::fuzz::require;
using brinmoor::fuzz::Sandbox;
using namespace brinmoor::test;

namespace {

const char* const kKeys[] = {"source", "notes", "locks", "generate", "export", "action", "info", "view"};
const char* const kSeedFiles[] = {"tune.mid", "chords.mid"};

// The editor window's link to the same instance, as DPF's direct access gives it.
class WindowLink final : public EditorLink {
  public:
    explicit WindowLink(PluginHarness& p) : plugin(p) {}
    void editParameter(uint32_t, bool) override {}
    void setParameterValue(uint32_t index, float value) override { plugin.setParameterValue(index, value); }
    void setState(const char* key, const char* value) override { plugin.setState(key, confined(key, value)); }
    // The framework's dialog "opens" and the editor waits for a file; no dialog program is ever
    // started, and a save without a dialog finds no music folder, so the editor writes nothing.
    bool openFileBrowser(FileDialogPurpose) override { return true; }
    void repaint() override {}
    DialogProgramStart startDialogProgram(const DialogProgramRequest&) override {
        return DialogProgramStart::NoProgram;
    }
    DialogOutcome pollDialogProgram(std::string&) override { return DialogOutcome::Cancelled; }
    std::string musicFolder() override { return Sandbox::instance().path(); }
    bool makeFolders(const std::string&) override { return false; }
    bool nameIsTaken(const std::string&) override { return false; }
    std::string sourcePath() override { return plugin.stateValue("source"); }
    bool hasProcessor() override { return true; }
    std::string infoText() override { return plugin.processor().infoText(); }
    std::string viewText() override { return plugin.processor().viewText(); }
    uint64_t takeMissedHostUpdates() override { return plugin.processor().takeMissedHostUpdates(); }
    float processorValue(uint32_t index) override { return plugin.processor().getParameterValue(index); }
    void dropMissedHostUpdate(uint32_t index) override { plugin.processor().dropMissedHostUpdate(index); }

    // The values of `source` and `export` name files: they are moved into the sandbox.
    static std::string confined(const std::string& key, const std::string& value) {
        const Sandbox& box = Sandbox::instance();
        if (key == "source") return value.empty() ? value : box.inside(value);
        if (key == "export") {
            if (value.size() >= 2 && value[1] == '|') return value.substr(0, 2) + box.inside(value.substr(2));
            return Sandbox::flattened(value);
        }
        return value;
    }

  private:
    PluginHarness& plugin;
};

float anyFloat(FuzzedDataProvider& in, float low, float high) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: {
        const uint32_t bits = in.ConsumeIntegral<uint32_t>(); // NaNs, infinities, denormals
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case 1:
        return in.ConsumeFloatingPoint<float>();
    case 2:
        return std::round(in.ConsumeFloatingPointInRange(low - 2.0f, high + 2.0f));
    default:
        return in.ConsumeFloatingPointInRange(low - 2.0f, high + 2.0f);
    }
}

// A phrase the processor would accept, sometimes bent by the fuzzer's bytes into one it refuses.
std::string notesText(FuzzedDataProvider& in) {
    Phrase p;
    p.tempo = in.ConsumeFloatingPointInRange(20.0, 250.0);
    p.meterNumerator = in.ConsumeIntegralInRange(0, 33);
    p.meterDenominator = 1 << in.ConsumeIntegralInRange(0, 6);
    const int count = in.ConsumeIntegralInRange(0, 24);
    for (int i = 0; i < count; ++i) {
        Note n;
        n.start = in.ConsumeFloatingPointInRange(0.0, 520.0) * (in.ConsumeBool() ? 1.0 : 0.03);
        n.length = in.ConsumeFloatingPointInRange(0.0, 8.0);
        n.pitch = in.ConsumeIntegralInRange(-1, 128);
        n.velocity = in.ConsumeIntegralInRange(0, 128);
        n.channel = in.ConsumeIntegralInRange(0, 16);
        n.id = in.ConsumeBool() ? static_cast<uint32_t>(i) : in.ConsumeIntegralInRange<uint32_t>(0, 70000);
        n.isChord = in.ConsumeIntegralInRange(0, 1);
        p.notes.push_back(n);
    }
    return formatNotesText(p);
}

std::string stateValue(FuzzedDataProvider& in, const std::string& key) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
        return in.ConsumeRandomLengthString(256);
    case 1:
        return notesText(in);
    case 2: { // ids, mostly small
        std::string text;
        const int count = in.ConsumeIntegralInRange(0, 12);
        for (int i = 0; i < count; ++i)
            text += std::to_string(in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 40)
                                                    : in.ConsumeIntegral<uint32_t>()) +
                    " ";
        return text;
    }
    case 3: {
        const char* const actions[] = {"start", "unlock", "lockall", "lock:", "lock: +", "lock:-"};
        std::string action = actions[in.ConsumeIntegralInRange(0, 5)];
        if (action.rfind("lock:", 0) == 0) action += std::to_string(in.ConsumeIntegralInRange(-2, 40));
        return action;
    }
    case 4: { // an export
        std::string value = std::to_string(in.ConsumeIntegralInRange(0, 3)) + "|";
        value += in.ConsumeBool() ? std::string(kSeedFiles[in.ConsumeIntegralInRange(0, 1)])
                                  : in.ConsumeRandomLengthString(24);
        return value;
    }
    default: // a source
        if (key == "source" && in.ConsumeBool()) return kSeedFiles[in.ConsumeIntegralInRange(0, 1)];
        return in.ConsumeBool() ? std::string()
                                : "out" + std::to_string(in.ConsumeIntegralInRange(0, 3)) + ".mid";
    }
}

std::vector<test::MidiMessage> midiFor(FuzzedDataProvider& in, uint32_t frames) {
    std::vector<test::MidiMessage> midi;
    const int count = in.ConsumeIntegralInRange(0, 16);
    uint32_t frame = 0;
    for (int i = 0; i < count; ++i) {
        frame += in.ConsumeIntegralInRange<uint32_t>(0, frames / 4 + 2);
        const uint8_t kinds[] = {0x90, 0x80, 0xB0, 0x90, 0x80};
        uint8_t status = in.ConsumeBool() ? static_cast<uint8_t>(kinds[in.ConsumeIntegralInRange(0, 4)] |
                                                                 in.ConsumeIntegralInRange(0, 15))
                                          : in.ConsumeIntegral<uint8_t>();
        uint8_t data1 = in.ConsumeBool() ? static_cast<uint8_t>(in.ConsumeIntegralInRange(36, 96))
                                         : in.ConsumeIntegral<uint8_t>();
        if ((status & 0xF0) == 0xB0 && in.ConsumeBool()) data1 = in.ConsumeBool() ? 123 : 120;
        const uint8_t data2 = in.ConsumeIntegral<uint8_t>();
        midi.push_back({frame, status, data1, data2});
    }
    return midi;
}

void checkParameters(PluginHarness& plugin) {
    for (uint32_t i = 0; i < static_cast<uint32_t>(kParameterCount); ++i) {
        const float v = plugin.parameterValue(i);
        require(std::isfinite(v), "a parameter reads finite");
        require(v >= kParameters[i].minimum && v <= kParameters[i].maximum,
                "a parameter reads inside its range");
    }
}

void checkSavedTexts(PluginHarness& plugin) {
    try {
        (void)parseNotesText(plugin.stateValue("notes"));
    } catch (const UserError&) {
        require(false, "the notes state reads back");
    }
    try {
        (void)parseLocksText(plugin.stateValue("locks"));
    } catch (const UserError&) {
        require(false, "the locks state reads back");
    }
}

// Waits until no request waits and no job runs; a job that never ends is a finding too. The
// worker looks at its status between rounds (every 50 ms at most), so an idle worker is given a
// second to leave "working" or "exporting" behind.
void settle(PluginHarness& plugin) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto resting = std::chrono::steady_clock::time_point::max();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        require(now < deadline, "the worker becomes idle");
        if (!ProcessorProbe::idle(plugin.processor())) {
            resting = std::chrono::steady_clock::time_point::max();
        } else {
            const int32_t status = ProcessorProbe::status(plugin.processor());
            if (status != kStatusWorking && status != kStatusExporting) return;
            if (resting == std::chrono::steady_clock::time_point::max()) resting = now;
            require(now - resting < std::chrono::seconds(1),
                    "an idle worker leaves no working or exporting status");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

struct SavedProject {
    std::vector<float> parameters;
    std::string source, notes, locks;
};

SavedProject save(PluginHarness& plugin) {
    SavedProject s;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kInputParameterCount); ++i)
        s.parameters.push_back(plugin.parameterValue(i));
    s.source = plugin.stateValue("source");
    s.notes = plugin.stateValue("notes");
    s.locks = plugin.stateValue("locks");
    return s;
}

// A host reopening the project: parameters, then the states in the plug-in's order.
void checkRestore(const SavedProject& saved) {
    PluginHarness fresh;
    for (uint32_t i = 0; i < saved.parameters.size(); ++i)
        fresh.setParameterValue(i, saved.parameters[i]);
    fresh.setState("source", saved.source);
    fresh.setState("notes", saved.notes);
    fresh.setState("locks", saved.locks);
    settle(fresh);
    const SavedProject again = save(fresh);
    require(again.notes == saved.notes, "the restored project has the saved notes");
    require(again.locks == saved.locks, "the restored project has the saved locks");
    for (uint32_t i = 0; i < saved.parameters.size(); ++i) {
        // The processor stops a preview and a recording itself; neither is part of a project.
        if (i == kPlay || i == kRecord) continue;
        require(again.parameters[i] == saved.parameters[i], "the restored project has the saved parameters");
    }
}

void writeSeedFiles() {
    Sandbox& box = Sandbox::instance();
    const Phrase tune = [] {
        Phrase p;
        const int pitches[] = {60, 64, 67, 72, 71, 67, 65, 64};
        for (uint32_t i = 0; i < 8; ++i)
            p.notes.push_back({static_cast<double>(i), 1.0, pitches[i], 100, 0, i, 0});
        return p;
    }();
    Phrase chords = tune;
    for (Note& n : chords.notes) {
        n.start = std::floor(n.start / 2.0) * 2.0;
        n.length = 2.0;
    }
    const Phrase* phrases[] = {&tune, &chords};
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> bytes = buildMidiFileBytes(*phrases[i], kExportAll);
        std::ofstream out(box.inside(kSeedFiles[i]), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        box.keep(kSeedFiles[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Sandbox::instance().enter(argc, argv);
    writeSeedFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    {
        PluginHarness plugin;
        WindowLink link(plugin);
        EditorController editor(link);
        int steps = 0;
        while (in.remaining_bytes() > 0 && ++steps <= 48) {
            switch (in.ConsumeIntegralInRange(0, 11)) {
            case 0: { // setState, any key (commands included) and value
                const std::string key = in.ConsumeIntegralInRange(0, 9) < 9
                                            ? kKeys[in.ConsumeIntegralInRange(0, 7)]
                                            : in.ConsumeRandomLengthString(12);
                plugin.setState(key, WindowLink::confined(key, stateValue(in, key)));
                break;
            }
            case 1: {
                const auto index = in.ConsumeIntegralInRange<uint32_t>(0, kParameterCount - 1);
                plugin.setParameterValue(
                    index, anyFloat(in, kParameters[index].minimum, kParameters[index].maximum));
                break;
            }
            case 2:
                plugin.loadProgram(in.ConsumeIntegralInRange<uint32_t>(0, 5));
                break;
            case 3:
                if (in.ConsumeBool())
                    plugin.activate();
                else
                    plugin.deactivate();
                break;
            case 4: {
                HarnessTransport t;
                t.playing = in.ConsumeBool();
                t.bbtValid = in.ConsumeBool();
                t.beatsPerMinute = in.ConsumeBool() ? in.ConsumeFloatingPointInRange(1.0, 400.0)
                                                    : in.ConsumeFloatingPoint<double>();
                plugin.setTransport(t);
                break;
            }
            case 5:
                if (!plugin.active())
                    plugin.setSampleRate(in.ConsumeBool() ? 44100.0
                                                          : in.ConsumeFloatingPointInRange(8000.0, 384000.0));
                break;
            case 6:
            case 7: { // blocks of audio, 0 frames included
                const uint32_t frames = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 512) : 512;
                const int blocks = in.ConsumeIntegralInRange(1, 40);
                std::vector<test::MidiMessage> midi = midiFor(in, frames);
                for (int b = 0; b < blocks; ++b) {
                    const RenderedBlock out =
                        plugin.run(frames, b == 0 ? midi : std::vector<test::MidiMessage>());
                    for (uint32_t i = 0; i < frames; ++i) {
                        require(std::isfinite(out.left[i]) && std::fabs(out.left[i]) <= 1.0f,
                                "audio in range");
                        require(out.right[i] == out.left[i], "both channels carry the same signal");
                    }
                }
                checkParameters(plugin);
                break;
            }
            case 8:
                for (const char* key : kKeys)
                    (void)plugin.stateValue(key);
                checkSavedTexts(plugin);
                break;
            case 9: // editor polls, and a click or a chosen file now and then
                for (int tick = 0; tick < 3; ++tick)
                    editor.idle();
                if (in.ConsumeBool()) {
                    editor.press(MouseButton::Left, in.ConsumeFloatingPointInRange(0.0f, 1080.0f),
                                 in.ConsumeFloatingPointInRange(0.0f, 780.0f));
                    editor.release();
                }
                if (in.ConsumeBool())
                    editor.fileSelected(in.ConsumeBool() ? kSeedFiles[0]
                                                         : in.ConsumeRandomLengthString(16).c_str());
                break;
            case 10:
                editor.parameterChanged(in.ConsumeIntegralInRange<uint32_t>(0, 23),
                                        anyFloat(in, -100.0f, 300.0f));
                break;
            default:
                settle(plugin);
                break;
            }
            checkParameters(plugin);
        }
        settle(plugin);
        checkSavedTexts(plugin);
        checkRestore(save(plugin));
    }
    Sandbox::instance().clean();
    return 0;
}
