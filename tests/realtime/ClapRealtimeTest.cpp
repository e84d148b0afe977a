// SPDX-License-Identifier: ISC
// The shipped CLAP plug-in played from a CLAP host: notes in and the guide sound out, a phrase
// recorded from the keyboard, and a preview that ends by itself.

#include "ClapTestSupport.h"
#include "StateTexts.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace brinmoor::test {
namespace {

using hosts::ClapPlugin;
using hosts::InputEvents;
using hosts::ProcessResult;
using hosts::Transport;

constexpr uint32_t kTempoId = 10, kPlayId = 14, kLoopId = 15, kRecordId = 16, kPositionId = 18,
                   kStatusId = 19, kOutPeakId = 21;
constexpr uint32_t kBlock = 512;
constexpr double kRate = 48000.0;

bool channelsIdentical(const ProcessResult& r) {
    return r.outputs.size() == 2 && r.outputs[0] == r.outputs[1];
}

// Blocks of silence-in until the worker has taken the capture or import (status leaves 2 / 0).
bool awaitStatus(ClapPlugin& plugin, double wanted) {
    return brinmoor::test::waitFor(
        [&] {
            plugin.process(kBlock);
            return plugin.parameterValue(kStatusId) == wanted;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(2));
}

TEST(ClapRealtime, PlayedNotesAreHeardOnBothChannelsAndFallSilentAfterTheRelease) {
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(kRate, 1, kBlock));
    InputEvents chord;
    chord.noteOn(100, C4).noteOn(100, E4, 90).noteOn(300, G4, 80, 2);
    float loudest = 0.0f;
    for (int b = 0; b < 20; ++b) {
        const ProcessResult r = plugin->process(kBlock, b == 0 ? chord : InputEvents());
        ASSERT_TRUE(channelsIdentical(r)) << "block " << b;
        ASSERT_TRUE(allFinite(r.outputs));
        if (b == 0) {
            EXPECT_EQ(r.outputs[0][99], 0.0f); // nothing before the first note's frame
            EXPECT_NE(r.outputs[0][101], 0.0f);
        }
        loudest = std::max(loudest, peak(r.outputs));
    }
    EXPECT_GT(loudest, 0.02f);
    EXPECT_GT(plugin->parameterValue(kOutPeakId).value_or(-90.0), -40.0);

    InputEvents lift;
    lift.noteOff(0, C4).noteOff(0, E4).noteOff(0, G4, 2);
    plugin->process(kBlock, lift);
    for (int b = 0; b < 60; ++b) // 0.64 s: past the release
        plugin->process(kBlock);
    EXPECT_EQ(peak(plugin->process(kBlock).outputs), 0.0f);
    EXPECT_NEAR(plugin->parameterValue(kOutPeakId).value_or(0.0), -90.0, 1e-4);
}

// Four notes, one per beat at the host's 120 BPM, recorded from the keyboard; then the recorded
// phrase previewed to its end.
TEST(ClapRealtime, RecordedPhraseComesBackAndItsPreviewEndsWithPlayAtZero) {
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(kRate, 1, kBlock));
    Transport transport;
    transport.tempo = 120.0;

    InputEvents record;
    record.paramValue(0, kRecordId, 1.0);
    ProcessResult r = plugin->process(kBlock, record, &transport);
    EXPECT_EQ(plugin->parameterValue(kTempoId), 120.0); // the host's tempo, taken when recording starts
    EXPECT_EQ(lastReported(r.paramValues, kTempoId), 120.0);

    const int pitches[] = {D4, F4, A4, D4 + 12};
    const uint32_t blocksPerHalfBeat = 24000 / 2 / kBlock; // a little under half a beat
    for (int pitch : pitches) {
        InputEvents press;
        press.noteOn(0, pitch, 100);
        plugin->process(kBlock, press, &transport);
        for (uint32_t b = 1; b < blocksPerHalfBeat; ++b)
            plugin->process(kBlock, InputEvents(), &transport);
        InputEvents lift;
        lift.noteOff(0, pitch);
        plugin->process(kBlock, lift, &transport);
        for (uint32_t b = 1; b < blocksPerHalfBeat; ++b)
            plugin->process(kBlock, InputEvents(), &transport);
    }
    InputEvents stop;
    stop.paramValue(0, kRecordId, 0.0);
    plugin->process(kBlock, stop, &transport);
    ASSERT_TRUE(awaitStatus(*plugin, 1.0)) << "no key suggested";

    // The project now holds the recorded phrase.
    const auto states = savedStates(plugin->saveState().value_or(""));
    ASSERT_TRUE(states.count("notes"));
    const Phrase recorded = parseNotesText(states.at("notes"));
    ASSERT_EQ(recorded.notes.size(), 4u);
    const double noteEvery = 2.0 * blocksPerHalfBeat * kBlock / 24000.0; // beats
    EXPECT_NEAR(recorded.notes[0].start, kBlock / 24000.0, kBlock / 24000.0);
    for (std::size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(recorded.notes[n].pitch, pitches[n]);
        EXPECT_NEAR(recorded.notes[n].start - recorded.notes[0].start, static_cast<double>(n) * noteEvery,
                    1e-6);
        EXPECT_NEAR(recorded.notes[n].length, noteEvery / 2.0, 1e-6);
    }
    EXPECT_EQ(recorded.tempo, 120.0);

    // Preview the original (playable while the proposals are pending), without repeat.
    InputEvents listen;
    listen.paramValue(0, kLoopId, 0.0).paramValue(0, kPlayId, 1.0);
    plugin->process(kBlock, listen, &transport);
    double lastPosition = 0.0;
    float loudest = 0.0f;
    bool playReported = false;
    int blocks = 0;
    for (; blocks < 400 && plugin->parameterValue(kPlayId) != 0.0; ++blocks) {
        r = plugin->process(kBlock, InputEvents(), &transport);
        loudest = std::max(loudest, peak(r.outputs));
        const double position = plugin->parameterValue(kPositionId).value_or(-1.0);
        ASSERT_GE(position, lastPosition) << "block " << blocks;
        lastPosition = position;
        playReported = playReported || lastReported(r.paramValues, kPlayId) == 0.0;
    }
    EXPECT_EQ(plugin->parameterValue(kPlayId), 0.0);
    EXPECT_TRUE(playReported) << "the host still believes the preview runs";
    EXPECT_EQ(lastPosition, 100.0);
    EXPECT_GT(loudest, 0.02f);
    // The phrase ends with its last note; the preview runs 0.15 beat beyond.
    const double endBeats = recorded.notes.back().end() + 0.15;
    EXPECT_NEAR(blocks * static_cast<double>(kBlock), endBeats * 24000.0, 2.0 * kBlock);
}

} // namespace
} // namespace brinmoor::test
