// SPDX-License-Identifier: ISC
// An LV2 host without control-port change requests (Ardour 7.3, jalv) keeps its own values of the
// plug-in's parameters and saves those with the project. After an import or a recording that
// changes key, scale and tempo, the open editor hands the processor's values to the host, once
// each and as a knob turn would, and the proposals stay as they are. A host that takes change
// requests hears of them from the processor, and the editor sends nothing. The same for play and
// record the processor turned off (a preview that ended, a recording at its limit): left on in
// the host, they would swallow the next ESCUCHAR or GRABAR MIDI.

#include "EditorController.h"
#include "EditorGeometry.h"
#include "KeyDetection.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "ParameterIndex.h"
#include "PluginHarness.h"
#include "ProcessorProbe.h"
#include "QuietEditorLink.h"
#include "ScratchFolder.h"
#include "StatusCode.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace brinmoor::test {
namespace {

using P = ProcessorProbe;

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

HarnessOptions hostThat(bool takesChangeRequests) {
    HarnessOptions options;
    options.sampleRate = kRate;
    options.bufferSize = kBlock;
    options.canRequestParameterValueChanges = takesChangeRequests;
    return options;
}

// The host side of an LV2 plug-in as DPF's LV2 wrapper meets it: one control port per input
// parameter, and a port that changed since the last block reaches the processor at the start of
// the next one. A host with change requests sets the port the processor asks for.
class Lv2LikeHost {
  public:
    explicit Lv2LikeHost(bool takesChangeRequests) : plugin(hostThat(takesChangeRequests)) {
        for (uint32_t i = 0; i < ports.size(); ++i)
            ports[i] = lastSeen[i] = plugin.parameterValue(i);
    }

    void block(const std::vector<MidiMessage>& midi = {}) {
        for (uint32_t i = 0; i < ports.size(); ++i) {
            if (ports[i] == lastSeen[i]) continue;
            lastSeen[i] = ports[i];
            plugin.setParameterValue(i, ports[i]);
        }
        plugin.run(kBlock, midi);
        for (const ParameterRequest& r : plugin.parameterRequests())
            ports[r.index] = r.value;
        plugin.clearParameterRequests();
    }

    float port(ParameterIndex index) const { return ports[static_cast<std::size_t>(index)]; }

    PluginHarness plugin;
    std::array<float, kInputParameterCount> ports{};
    std::array<float, kInputParameterCount> lastSeen{};
};

struct Sent {
    uint32_t index;
    float value;
    bool operator==(const Sent& o) const { return index == o.index && value == o.value; }
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << "parameter " << s.index << " = " << s.value;
}

// The editor window's link as DPF's LV2 UI gives it: parameters go to the host's ports, states and
// texts straight to the processor in the same process.
class HostEditorLink final : public QuietEditorLink {
  public:
    explicit HostEditorLink(Lv2LikeHost& h) : host(h) {}

    void editParameter(uint32_t index, bool started) override {
        log.push_back((started ? "begin " : "end ") + std::to_string(index));
    }
    void setParameterValue(uint32_t index, float value) override {
        log.push_back("set " + std::to_string(index));
        host.ports[index] = value;
        if (index == kKey || index == kScale || index == kTempo) sent.push_back({index, value});
        if (index == kPlay || index == kRecord) playback.push_back({index, value});
    }
    void setState(const char* key, const char* value) override { host.plugin.setState(key, value); }
    std::string infoText() override { return host.plugin.processor().infoText(); }
    std::string viewText() override { return host.plugin.processor().viewText(); }
    std::string sourcePath() override { return host.plugin.stateValue("source"); }
    uint64_t takeMissedHostUpdates() override { return host.plugin.processor().takeMissedHostUpdates(); }
    float processorValue(uint32_t index) override { return host.plugin.processor().getParameterValue(index); }
    void dropMissedHostUpdate(uint32_t index) override {
        host.plugin.processor().dropMissedHostUpdate(index);
    }

    Lv2LikeHost& host;
    std::vector<std::string> log;
    std::vector<Sent> sent;     // key, scale and tempo as the editor set them in the host
    std::vector<Sent> playback; // play and record as the editor set them in the host
};

// A host session with its editor open: every block is followed by one idle call of the editor.
struct Session {
    explicit Session(bool takesChangeRequests) : host(takesChangeRequests), link(host), editor(link) {
        HarnessTransport transport;
        transport.playing = true;
        transport.bbtValid = true;
        transport.beatsPerMinute = 120.0;
        host.plugin.setTransport(transport);
        host.plugin.activate();
    }

    void tick(const std::vector<MidiMessage>& midi = {}) {
        host.block(midi);
        editor.idle();
    }
    // Blocks until the worker is done with the status asked for (any but working when none) and
    // the editor has polled a few times since.
    void settle(int32_t until = -1) {
        const auto done = [&] {
            const int32_t now = status();
            return P::idle(host.plugin.processor()) && now != kStatusWorking && (until < 0 || now == until);
        };
        ASSERT_TRUE(waitFor([&] {
            if (done()) return true;
            tick();
            return false;
        })) << "the worker did not finish; status "
            << status();
        for (int i = 0; i < 12; ++i)
            tick();
    }
    int32_t status() { return P::status(host.plugin.processor()); }
    float dirty() { return host.plugin.parameterValue(kDirty); }

    void click(const ButtonPlace& button, float rowY) {
        editor.press(MouseButton::Left, button.x + button.width / 2, rowY + kButtonHeight / 2);
        editor.release();
    }
    void generate() {
        click(kSourceButtons[kGenerateButton], kRowSourceY);
        settle(kStatusProposalsReady);
    }

    Lv2LikeHost host;
    HostEditorLink link;
    EditorController editor;
};

// The tune as a .mid in a folder of the test's own, removed with it.
struct TuneFile {
    explicit TuneFile(const Phrase& tune) {
        const std::vector<uint8_t> bytes = buildMidiFileBytes(tune, kExportAll);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const ScratchFolder folder{"brinmoor-handover"};
    const std::string path = folder / "tune.mid";
};

void importThroughEditor(Session& s, const std::string& path) {
    s.click(kSourceButtons[kImportButton], kRowSourceY);
    s.editor.fileSelected(path.c_str());
    s.settle(kStatusKeySuggested);
}

// Played on the keyboard at the host's 120 BPM, one beat apart: a tune in F major.
void recordThroughEditor(Session& s) {
    const int32_t Bb4 = 70;
    const int32_t tune[] = {F4, A4, C5, Bb4, A4, G4, E4, F4, C4, F4};
    s.click(kSourceButtons[kRecordButton], kRowSourceY);
    s.tick();
    const auto blocksPerBeat = static_cast<int>(kRate * 0.5 / kBlock);
    for (int32_t pitch : tune) {
        s.tick({noteOn(0, pitch)});
        for (int b = 0; b < blocksPerBeat / 2; ++b)
            s.tick();
        s.tick({noteOff(0, pitch)});
        for (int b = 0; b < blocksPerBeat / 2; ++b)
            s.tick();
    }
    s.click(kSourceButtons[kRecordButton], kRowSourceY);
    s.settle(kStatusKeySuggested);
}

struct Expected {
    float key;
    float scale;
    float tempo;
};

const struct Case {
    const char* what;
    void (*bringPhrase)(Session&, const std::string&);
    Expected expected;
} kCases[] = {
    {"IMPORTAR .MID of a tune in Mi Mayor at 96 BPM",
     [](Session& s, const std::string& path) { importThroughEditor(s, path); },
     {4, 0, 96}},
    {"GRABAR MIDI of a tune in Fa Mayor at the host's 120 BPM",
     [](Session& s, const std::string&) { recordThroughEditor(s); },
     {5, 0, 120}},
};

TEST(EditorHandOver, HostWithoutChangeRequestsGetsTheProcessorsKeyScaleAndTempoOnce) {
    const TuneFile tune(tuneInEMajor());
    const std::string& path = tune.path;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Session s(false);
        c.bringPhrase(s, path);
        AssistantProcessor& processor = s.host.plugin.processor();
        ASSERT_EQ(processor.getParameterValue(kKey), c.expected.key);
        ASSERT_EQ(processor.getParameterValue(kScale), c.expected.scale);
        ASSERT_EQ(processor.getParameterValue(kTempo), c.expected.tempo);

        // Each once, by index (the tempo of a recording is the host's, handed over as it starts).
        std::vector<Sent> sent = s.link.sent;
        std::sort(sent.begin(), sent.end(), [](const Sent& a, const Sent& b) { return a.index < b.index; });
        EXPECT_EQ(sent, (std::vector<Sent>{
                            {kKey, c.expected.key}, {kScale, c.expected.scale}, {kTempo, c.expected.tempo}}));
        for (uint32_t index : {uint32_t{kKey}, uint32_t{kScale}, uint32_t{kTempo}}) {
            const auto set = std::find(s.link.log.begin(), s.link.log.end(), "set " + std::to_string(index));
            ASSERT_NE(set, s.link.log.end());
            ASSERT_NE(set, s.link.log.begin());
            EXPECT_EQ(*(set - 1), "begin " + std::to_string(index)); // a gesture, as a knob turn
            ASSERT_NE(set + 1, s.link.log.end());
            EXPECT_EQ(*(set + 1), "end " + std::to_string(index));
        }
        // What the host now saves is what the processor used.
        EXPECT_EQ(s.host.port(kKey), c.expected.key);
        EXPECT_EQ(s.host.port(kScale), c.expected.scale);
        EXPECT_EQ(s.host.port(kTempo), c.expected.tempo);
        EXPECT_EQ(s.editor.state().param(kKey), c.expected.key);

        // Proposals built now stay current: the values coming back from the host change nothing.
        s.generate();
        const int32_t revision = P::revision(processor);
        const ProposalSet* set = P::currentSet(processor);
        s.link.sent.clear();
        s.settle();
        EXPECT_EQ(s.dirty(), 0.0f);
        EXPECT_EQ(P::revision(processor), revision);
        EXPECT_EQ(P::currentSet(processor), set);
        EXPECT_TRUE(s.link.sent.empty());
    }
}

// Proposals generated before the editor polls again stay ready and current when the processor's
// values come back from the host.
TEST(EditorHandOver, ProposalsMadeBeforeTheHandOverStayCurrent) {
    const TuneFile tune(tuneInEMajor());
    const std::string& path = tune.path;
    Session s(false);
    AssistantProcessor& processor = s.host.plugin.processor();
    const auto runWithoutEditor = [&](int32_t until) {
        s.host.block();
        waitFor([&] {
            s.host.block();
            return P::idle(processor) && s.status() == until;
        });
        s.host.block();
        ASSERT_EQ(s.status(), until);
    };
    s.host.plugin.setState("source", path.c_str());
    runWithoutEditor(kStatusKeySuggested);
    s.host.plugin.setState("generate", "1");
    runWithoutEditor(kStatusProposalsReady);
    ASSERT_EQ(s.dirty(), 0.0f);
    const int32_t revision = P::revision(processor);
    const ProposalSet* set = P::currentSet(processor);

    s.settle();
    EXPECT_EQ(s.link.sent, (std::vector<Sent>{{kKey, 4.0f}, {kScale, 0.0f}, {kTempo, 96.0f}}));
    EXPECT_EQ(s.dirty(), 0.0f);
    EXPECT_EQ(P::revision(processor), revision);
    EXPECT_EQ(P::currentSet(processor), set);
    EXPECT_EQ(s.status(), kStatusProposalsReady);
}

TEST(EditorHandOver, HostWithChangeRequestsHearsFromTheProcessorAndTheEditorSendsNothing) {
    const TuneFile tune(tuneInEMajor());
    const std::string& path = tune.path;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Session s(true);
        c.bringPhrase(s, path);
        EXPECT_TRUE(s.link.sent.empty());
        EXPECT_EQ(s.host.port(kKey), c.expected.key);
        EXPECT_EQ(s.host.port(kScale), c.expected.scale);
        EXPECT_EQ(s.host.port(kTempo), c.expected.tempo);
    }
}

// The musician turns the key while the editor still shows the value from before the import: the
// musician's value stands, and the editor hands over only what the musician left alone.
TEST(EditorHandOver, AKeyTurnedMeanwhileIsNotTurnedBack) {
    const TuneFile tune(tuneInEMajor());
    const std::string& path = tune.path;
    Session s(false);
    s.host.plugin.setState("source", path.c_str());
    ASSERT_TRUE(waitFor([&] {
        s.host.block();
        return P::idle(s.host.plugin.processor()) && s.status() == kStatusKeySuggested;
    }));
    s.host.block();                                   // the host missed the processor's key, scale and tempo
    s.click(kSourceButtons[kKeyButton], kRowSourceY); // Do -> Do# on the editor's old value
    ASSERT_EQ(s.host.port(kKey), 1.0f);
    s.settle();
    EXPECT_EQ(s.host.plugin.processor().getParameterValue(kKey), 1.0f);
    EXPECT_EQ(s.host.port(kKey), 1.0f);
    EXPECT_EQ(s.link.sent, (std::vector<Sent>{{kKey, 1.0f}, {kScale, 0.0f}, {kTempo, 96.0f}}));
}

// ---- Play and record the processor turned off ---------------------------------------------------

// A host without change requests keeps play or record at 1 when the processor turns them off; the
// next press of ESCUCHAR or GRABAR MIDI writes 1 again to a port that holds 1, and nothing reaches
// the processor. The editor hands the processor's 0 over, once, so the next press works.
float processorValue(Session& s, uint32_t index) {
    return s.host.plugin.processor().getParameterValue(index);
}

// Runs blocks until the processor has turned `index` off by itself; false if it did not within
// `seconds` of audio.
bool runUntilTurnedOff(Session& s, uint32_t index, double seconds) {
    const auto blocks = static_cast<int>(seconds * kRate / kBlock);
    for (int b = 0; b < blocks && processorValue(s, index) != 0.0f; ++b)
        s.tick();
    return processorValue(s, index) == 0.0f;
}

const struct Ending {
    const char* what;
    uint32_t index; // play or record
    ButtonPlace button;
    float rowY;
    void (*before)(Session&);         // what the musician sets up first
    bool (*untilTurnedOff)(Session&); // what runs while it is on, until the processor turns it off
} kEndings[] = {
    {"ESCUCHAR with BUCLE off: the preview ends by itself (10 beats at 96 BPM)", kPlay,
     kPlaybackButtons[kPlayButton], kRowPlaybackY,
     [](Session& s) { s.click(kPlaybackButtons[kLoopButton], kRowPlaybackY); },
     [](Session& s) { return runUntilTurnedOff(s, kPlay, 8.0); }},
    {"ESCUCHAR, then the musician turns the key: the processor stops the preview", kPlay,
     kPlaybackButtons[kPlayButton], kRowPlaybackY, [](Session&) {},
     [](Session& s) {
         for (int b = 0; b < 20; ++b)
             s.tick();
         s.click(kSourceButtons[kKeyButton], kRowSourceY);
         return runUntilTurnedOff(s, kPlay, 1.0);
     }},
    {"GRABAR MIDI runs into its 60-second limit", kRecord, kSourceButtons[kRecordButton], kRowSourceY,
     [](Session&) {},
     [](Session& s) {
         s.tick({noteOn(0, E4)});
         s.tick({noteOff(0, E4)});
         return runUntilTurnedOff(s, kRecord, 61.0);
     }},
};

TEST(EditorHandOver, PlayAndRecordTheProcessorTurnedOffAreHandedOverOnceAndTheNextPressWorks) {
    const TuneFile tune(tuneInEMajor());
    const std::string& path = tune.path;
    for (const bool takesChangeRequests : {false, true}) {
        for (const Ending& c : kEndings) {
            SCOPED_TRACE(std::string(c.what) + (takesChangeRequests ? ", host with change requests" : ""));
            Session s(takesChangeRequests);
            importThroughEditor(s, path); // a phrase to listen to
            c.before(s);
            s.link.playback.clear();
            s.click(c.button, c.rowY);
            s.tick();
            ASSERT_EQ(processorValue(s, c.index), 1.0f);
            ASSERT_TRUE(c.untilTurnedOff(s));
            s.settle();
            for (int b = 0; b < 30; ++b) // no value comes back to be handed over again
                s.tick();

            EXPECT_EQ(s.host.port(static_cast<ParameterIndex>(c.index)), 0.0f) << "what the host shows";
            // The musician's 1, then (only where the host could not be told) the processor's 0.
            std::vector<Sent> expected{{c.index, 1.0f}};
            if (!takesChangeRequests) expected.push_back({c.index, 0.0f});
            EXPECT_EQ(s.link.playback, expected);
            const std::string set = "set " + std::to_string(c.index);
            const auto last = std::find(s.link.log.rbegin(), s.link.log.rend(), set);
            ASSERT_NE(last, s.link.log.rend());
            ASSERT_NE(last, s.link.log.rbegin());
            ASSERT_NE(last + 1, s.link.log.rend());
            EXPECT_EQ(*(last + 1), "begin " + std::to_string(c.index)); // a gesture, as a knob turn
            EXPECT_EQ(*(last - 1), "end " + std::to_string(c.index));
            EXPECT_FALSE(s.editor.state().isOn(static_cast<int>(c.index)));

            // The next press reaches the processor and stays on.
            s.click(c.button, c.rowY);
            for (int b = 0; b < 10; ++b)
                s.tick();
            EXPECT_EQ(processorValue(s, c.index), 1.0f) << "the next press did not reach the processor";
            EXPECT_EQ(s.host.port(static_cast<ParameterIndex>(c.index)), 1.0f);
        }
    }
}

// The preview ends, and before the editor polls the musician starts it again from the host's own
// control: the musician's play stands and the editor hands over nothing.
TEST(EditorHandOver, APlayStartedAgainMeanwhileIsNotTurnedBack) {
    const TuneFile tune(tuneInEMajor());
    const std::string& path = tune.path;
    Session s(false);
    importThroughEditor(s, path);
    s.click(kPlaybackButtons[kLoopButton], kRowPlaybackY);
    s.link.playback.clear();
    s.click(kPlaybackButtons[kPlayButton], kRowPlaybackY);
    const auto blocks = static_cast<int>(8.0 * kRate / kBlock);
    for (int b = 0; b < blocks && processorValue(s, kPlay) != 0.0f; ++b)
        s.host.block(); // the editor does not poll meanwhile
    ASSERT_EQ(processorValue(s, kPlay), 0.0f);
    ASSERT_EQ(s.host.port(kPlay), 1.0f);
    s.host.ports[kPlay] = 0.0f; // the host's own play control, off and on again
    s.host.block();
    s.host.ports[kPlay] = 1.0f;
    s.host.block();
    s.settle();
    EXPECT_EQ(processorValue(s, kPlay), 1.0f);
    EXPECT_EQ(s.host.port(kPlay), 1.0f);
    EXPECT_EQ(s.link.playback, (std::vector<Sent>{{kPlay, 1.0f}})) << "only the musician's ESCUCHAR";
}

} // namespace
} // namespace brinmoor::test
