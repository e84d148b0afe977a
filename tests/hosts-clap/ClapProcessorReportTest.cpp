// SPDX-License-Identifier: ISC
// Brinmoor Assistant changing its own parameters in a CLAP host: the host must hear of every
// change, so it never holds (and later sends back) a stale value.

#include "ClapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace brinmoor::test {
namespace {

using hosts::ClapPlugin;
using hosts::InputEvents;
using hosts::ProcessResult;

// These are the assistant's CLAP parameter ids that the tests below read or write.
constexpr uint32_t kKeyId = 0, kScaleId = 1, kTempoId = 10, kPlayId = 14, kLoopId = 15, kRecordId = 16,
                   kPositionId = 18;

// What the host believes each parameter holds: its own writes plus everything the plug-in reported.
class HostView {
  public:
    // The view starts from what the plug-in reports at creation; an id with no value starts as
    // NAN.
    explicit HostView(const ClapPlugin& plugin) {
        for (const hosts::ParamInfo& p : plugin.parameters())
            values[p.id] = plugin.parameterValue(p.id).value_or(NAN);
    }
    // Each host write goes both into the block's events and into the host's belief.
    void write(InputEvents& events, uint32_t id, double value) {
        events.paramValue(0, id, value);
        values[id] = value;
    }
    // Output events are applied in order, so the last report of an id wins, the same way
    // lastReported picks it.
    void take(const ProcessResult& r) {
        for (const hosts::ParamValueEvent& e : r.paramValues)
            values[e.paramId] = e.value;
    }
    // at() throws for an id the plug-in never listed, which fails the test rather than inventing a
    // value.
    double operator[](uint32_t id) const { return values.at(id); }

  private:
    std::map<uint32_t, double> values;
};

TEST(ClapProcessorReport, RecordingStopsThePreviewAndTheHostSeesPlayReturnToZero) {
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
    HostView host(*plugin);

    InputEvents listen;
    host.write(listen, kPlayId, 1.0);
    host.take(plugin->process(512, listen));

    InputEvents record;
    host.write(record, kRecordId, 1.0);
    // The record request is sent only in the first of three blocks; the other two give the plug-in
    // time to stop the preview and report it.
    for (int block = 0; block < 3; ++block)
        host.take(plugin->process(512, block == 0 ? record : InputEvents()));

    EXPECT_EQ(plugin->parameterValue(kPlayId), 0.0);
    // The host itself wrote 1 to play, so it reads 0 here only if the plug-in reported the change.
    EXPECT_EQ(host[kPlayId], 0.0) << "the host still believes the preview runs";
    EXPECT_EQ(host[kRecordId], 1.0);
}

TEST(ClapProcessorReport, AnImportedPhraseSetsKeyScaleAndTempoInTheHost) {
    // D major, leaning on its tonic: D E F# A D' D at 90 BPM
    const std::string path = writeDMajorPhrase("report");
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
    HostView host(*plugin);
    ASSERT_TRUE(plugin->loadState(projectWithSource(path)));
    // Every block's result goes to the view while waiting, so no report made during the import is
    // lost.
    ASSERT_TRUE(playUntilKeySuggested(*plugin, [&host](const ProcessResult& r) { host.take(r); }));
    // Two more blocks catch reports that arrive after the status changes.
    for (int block = 0; block < 2; ++block)
        host.take(plugin->process(512));
    std::remove(path.c_str());

    EXPECT_EQ(plugin->parameterValue(kKeyId), 2.0) << "Re";
    EXPECT_EQ(plugin->parameterValue(kScaleId), 0.0) << "Mayor";
    // 666667 microseconds per quarter note
    EXPECT_NEAR(plugin->parameterValue(kTempoId).value_or(NAN), 90.0, 1e-3);
    EXPECT_EQ(host[kKeyId], 2.0);
    EXPECT_EQ(host[kScaleId], 0.0);
    // This is compared exactly because the host's value is the very one the plug-in reported.
    EXPECT_EQ(host[kTempoId], plugin->parameterValue(kTempoId));
}

TEST(ClapProcessorReport, APreviewThatEndsSetsPlayBackToZeroInTheHost) {
    const std::string path = writeDMajorPhrase("preview");
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
    HostView host(*plugin);
    ASSERT_TRUE(plugin->loadState(projectWithSource(path)));
    ASSERT_TRUE(playUntilKeySuggested(*plugin, [&host](const ProcessResult& r) { host.take(r); }));
    std::remove(path.c_str());

    // listen to the original once, fast: six quarter notes at 240 BPM last 1.5 seconds
    InputEvents listen;
    // With looping off the preview plays once and stops, so the plug-in itself has to set play
    // back to 0.
    host.write(listen, kLoopId, 0.0);
    host.write(listen, kTempoId, 240.0);
    host.write(listen, kPlayId, 1.0);
    host.take(plugin->process(512, listen));
    EXPECT_EQ(host[kPlayId], 1.0) << "the preview started";
    // 2 * 48000 / 512 is 187 blocks by integer division, about 2 s, more than the 1.5 s phrase
    // needs.
    const int twoSeconds = 2 * 48000 / 512;
    bool heardItMove = false;
    float loudest = 0.0f;
    // The loop stops as soon as the host sees play back at 0, and otherwise runs until the
    // two-second limit.
    for (int block = 0; block < twoSeconds && host[kPlayId] == 1.0; ++block) {
        const ProcessResult r = plugin->process(512);
        host.take(r);
        // Any reported position above 0 shows the host was told the preview was moving.
        heardItMove = heardItMove || lastReported(r.paramValues, kPositionId) > 0.0;
        ASSERT_TRUE(allFinite(r.outputs));
        loudest = std::fmax(loudest, peak(r.outputs));
    }
    EXPECT_TRUE(heardItMove) << "the host follows the preview position";
    EXPECT_GT(loudest, 0.0f) << "the guide synthesizer played the phrase";
    EXPECT_EQ(plugin->parameterValue(kPlayId), 0.0);
    EXPECT_EQ(host[kPlayId], 0.0) << "the preview ended but the host still shows it playing";
}

} // namespace
} // namespace brinmoor::test
