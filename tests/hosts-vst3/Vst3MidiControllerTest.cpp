// SPDX-License-Identifier: ISC
// MIDI controllers as a VST3 host delivers them: through the plug-in's MIDI mapping, as hidden helper
// parameters. Only all-sound-off (120) and all-notes-off (123) are mapped, on each of the 16
// channels, so hosts that count parameters (Ardour automates at most 512) keep every parameter of
// the plug-in automatable.

#include "Vst3Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>

namespace brinmoor::test {
namespace {

using vst3::ParameterInfo;
using vst3::ProcessBlock;
using vst3::ProcessResult;

// MIDI channel-mode controller numbers. These are the only two controllers the mapping may cover.
constexpr int16_t kAllSoundOff = 120;
constexpr int16_t kAllNotesOff = 123;

// One session serves the whole suite. It is built from the bundle path in BRINMOOR_VST3_BUNDLE
// before the first test and deleted after the last one, and each test still makes its own
// instance.
class Vst3MidiControllers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { session = new Vst3Session(BRINMOOR_VST3_BUNDLE); }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    static Vst3Session* session;
};
Vst3Session* Vst3MidiControllers::session = nullptr;

TEST_F(Vst3MidiControllers, OnlyAllSoundOffAndAllNotesOffAreMapped) {
    auto plugin = session->instantiate();
    std::set<v3_param_id> ids;
    for (int16_t channel = 0; channel < 16; ++channel) {
        std::set<int16_t> mapped;
        // Scans up to 129, past the 0 to 127 controllers, so VST3's aftertouch (128) and pitch
        // bend (129) must stay unmapped too.
        for (int16_t cc = 0; cc < 130; ++cc)
            if (const auto id = plugin->midiControllerParameter(channel, cc)) {
                mapped.insert(cc);
                ids.insert(*id);
            }
        EXPECT_EQ(mapped, (std::set<int16_t>{kAllSoundOff, kAllNotesOff})) << "channel " << channel + 1;
    }
    // Ids are gathered across all channels. 16 channels times 2 controllers must give 32 distinct
    // ids, so no two channels share a helper.
    EXPECT_EQ(ids.size(), 32u) << "one helper per controller and channel";
}

TEST_F(Vst3MidiControllers, HostSeesTheProgramThirtyTwoHelpersAndTheParameters) {
    auto plugin = session->instantiate();
    const std::vector<ParameterInfo>& all = plugin->parameters();
    // One program parameter, 32 helpers and 22 plug-in parameters make 55.
    EXPECT_EQ(all.size(), size_t(1 + 32 + kExpectedParameterCount)) << "far below Ardour's 512";
    std::set<std::string> helperTitles;
    for (const ParameterInfo& p : all) {
        // A helper is any hidden parameter that is not the program-change parameter.
        if (!p.hidden() || p.programChange()) continue;
        helperTitles.insert(p.title);
    }
    std::set<std::string> expected;
    for (int channel = 1; channel <= 16; ++channel)
        for (int cc : {kAllSoundOff, kAllNotesOff})
            expected.insert("MIDI Ch. " + std::to_string(channel) + " CC " + std::to_string(cc));
    EXPECT_EQ(helperTitles, expected) << "every helper names its channel (1 to 16) and controller";
}

TEST_F(Vst3MidiControllers, NoParameterSharesAnIdWithAHelper) {
    auto plugin = session->instantiate();
    std::set<v3_param_id> helperIds;
    for (const ParameterInfo& p : plugin->parameters())
        if (p.hidden()) helperIds.insert(p.id);
    for (int16_t channel = 0; channel < 16; ++channel)
        for (int16_t cc : {kAllSoundOff, kAllNotesOff}) {
            const auto id = plugin->midiControllerParameter(channel, cc);
            ASSERT_TRUE(id.has_value());
            EXPECT_EQ(helperIds.count(*id), 1u) << "the mapping points at a listed hidden helper";
        }
    const std::vector<ParameterInfo> shown = plugin->visibleParameters();
    ASSERT_EQ(shown.size(), size_t(kExpectedParameterCount));
    for (const ParameterInfo& p : shown) {
        EXPECT_EQ(helperIds.count(p.id), 0u) << p.title;
        // The set is ordered, so rbegin is the largest helper id. Every visible parameter must
        // come after all the helpers.
        EXPECT_GT(p.id, *helperIds.rbegin()) << p.title;
    }
    EXPECT_EQ(shown.front().id, 33u) << "\"Tonalidad\" takes the first id after the helpers";
}

// Live playing on an instrument track: a held C major triad, and at `stopAt` frames the host sends
// a controller (or nothing) as its mapped helper parameter. Returns the peak of the last block.
struct LiveTake {
    // Label for the trace.
    const char* what;
    int16_t channel;
    std::optional<int16_t> controller; // none: the chord is simply held
};

// Only the last block's peak is returned, about 210 ms after the controller, when a released chord
// has had time to fade.
double peakAfterTake(vst3::Vst3Plugin& plugin, const LiveTake& take) {
    constexpr int32_t kBlock = 512;
    // 24 * 512 = 12288 frames.
    constexpr int kBlocks = 24;   // 256 ms at 48 kHz
    // Block 4 starts at frame 2048, 42.7 ms into the chord.
    constexpr int kStopBlock = 4; // the controller arrives 43 ms into the chord
    const std::optional<v3_param_id> helper =
        take.controller ? plugin.midiControllerParameter(take.channel, *take.controller) : std::nullopt;
    // Throws instead of asserting, because gtest's ASSERT macros can only be used in functions
    // that return void.
    if (take.controller && !helper) throw std::runtime_error("the controller has no helper parameter");
    double peak = 0.0;
    for (int b = 0; b < kBlocks; ++b) {
        ProcessBlock block;
        block.frames = kBlock;
        if (b == 0)
            for (int16_t pitch : {60, 64, 67}) {
                v3_event e{};
                e.type = V3_EVENT_NOTE_ON;
                e.sample_offset = 0;
                // The chord plays on the take's channel, so the controller acts on the same
                // channel that holds the notes.
                e.note_on.channel = take.channel;
                e.note_on.pitch = pitch;
                e.note_on.velocity = 0.8f;
                e.note_on.note_id = -1;
                block.events.push_back(e);
            }
        // The helper arrives at offset 100 of block 4 as normalised 0.0.
        if (b == kStopBlock && helper) block.changes.push_back({*helper, 100, 0.0});
        const ProcessResult r = plugin.process(block);
        if (r.result != V3_OK) throw std::runtime_error("process failed");
        // Reset for each block, so after the loop it holds only the last block's peak.
        peak = 0.0;
        for (const auto& channel : r.outputs)
            for (float s : channel)
                peak = std::max(peak, double(std::fabs(s)));
    }
    return peak;
}

TEST_F(Vst3MidiControllers, MappedAllNotesOffAndAllSoundOffReleaseTheHeldChord) {
    auto held = session->instantiate();
    startProcessing(*held, 48000.0);
    // Reference level: the same chord held with no controller.
    const double sounding = peakAfterTake(*held, {"held chord", 0, std::nullopt});
    ASSERT_GT(sounding, 1e-2) << "a held chord keeps sounding";
    const LiveTake takes[] = {
        {"all notes off, channel 1", 0, kAllNotesOff},
        {"all sound off, channel 1", 0, kAllSoundOff},
        {"all notes off, channel 10", 9, kAllNotesOff},
        {"all sound off, channel 16", 15, kAllSoundOff},
    };
    for (const LiveTake& take : takes) {
        SCOPED_TRACE(take.what);
        // A fresh instance for each take, so a release in one take cannot carry into the next.
        auto plugin = session->instantiate();
        startProcessing(*plugin, 48000.0);
        // A released chord must fall below 5 % of the held chord's peak.
        EXPECT_LT(peakAfterTake(*plugin, take), sounding * 0.05) << "the monitoring voices were released";
    }
}

} // namespace
} // namespace brinmoor::test
