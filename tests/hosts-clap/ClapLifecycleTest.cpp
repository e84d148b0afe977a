// SPDX-License-Identifier: ISC
// Brinmoor Assistant driven by a CLAP host: activation, blocks of audio, notes and parameter
// changes in, output parameters out, and a project saved and reopened.

#include "ClapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace brinmoor::test {
namespace {

using hosts::ClapPlugin;
using hosts::InputEvents;
using hosts::ProcessResult;

// Ids follow the parameter order of the descriptor test; every id from kFirstOutputId (18,
// "position") upward is a read-only output, every id below it an input.
constexpr uint32_t kKeyId = 0, kScaleId = 1, kQuantizeId = 3, kSeedId = 9, kTempoId = 10, kLevelId = 12,
                   kLoopId = 15, kFirstOutputId = 18;

// maxFrames goes to activate and blockFrames to each process call; every instance keeps
// blockFrames at or below maxFrames.
struct Session {
    double sampleRate;
    uint32_t maxFrames;
    uint32_t blockFrames;
};

class ClapSession : public ::testing::TestWithParam<Session> {};

TEST_P(ClapSession, ActivatesAndRendersFiniteSilenceWithoutNotes) {
    const Session s = GetParam();
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(s.sampleRate, 1, s.maxFrames));
    // about one second of blocks
    const uint32_t blocks = static_cast<uint32_t>(s.sampleRate) / s.blockFrames + 1;
    for (uint32_t b = 0; b < blocks; ++b) {
        const ProcessResult r = plugin->process(s.blockFrames);
        ASSERT_EQ(r.status, CLAP_PROCESS_CONTINUE) << "block " << b;
        ASSERT_EQ(r.outputs.size(), 2u);
        ASSERT_TRUE(allFinite(r.outputs)) << "block " << b;
        // With no notes sent, the peak must be exactly zero, not merely small.
        ASSERT_EQ(peak(r.outputs), 0.0f) << "block " << b;
    }
    plugin->deactivate();
}

// Blocks of 1 within a 4096-frame maximum and blocks of 333, which do not divide 48000, exercise
// sizes other than the maximum.
INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, ClapSession,
                         ::testing::Values(Session{44100.0, 512, 512}, Session{48000.0, 512, 512},
                                           Session{44100.0, 4096, 1}, Session{48000.0, 1024, 333},
                                           Session{48000.0, 64, 64}),
                         [](const ::testing::TestParamInfo<Session>& info) {
                             // Builds names such as "48000Hz_blocks_of_333"; the rate is cast to
                             // int so no decimal point enters the test name.
                             return std::to_string(static_cast<int>(info.param.sampleRate)) +
                                    "Hz_blocks_of_" + std::to_string(info.param.blockFrames);
                         });

TEST(ClapLifecycle, ReactivatesAtAnotherSampleRate) {
    auto plugin = newAssistant();
    // One instance is activated three times, returning to the first rate, so state from a previous
    // activation must not break the next.
    for (double rate : {44100.0, 48000.0, 44100.0}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(plugin->activate(rate, 1, 256));
        const ProcessResult r = plugin->process(256);
        EXPECT_EQ(r.status, CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE(allFinite(r.outputs));
        plugin->deactivate();
    }
}

TEST(ClapLifecycle, TakesAPhrasePlayedInBothNoteDialects) {
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
    // a C major arpeggio, one note per block, as MIDI events and as CLAP note events
    const int arpeggio[] = {C4, E4, G4, C5};
    for (int pitch : arpeggio) {
        InputEvents midiNotes;
        // MIDI note on at frame 0 and off at frame 400 in one block; the CLAP note below spans
        // frames 10 to 300 of the next block.
        midiNotes.noteOn(0, pitch, 100).noteOff(400, pitch);
        const ProcessResult a = plugin->process(512, midiNotes);
        EXPECT_EQ(a.status, CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE(allFinite(a.outputs));

        InputEvents clapNotes;
        clapNotes.clapNote(10, true, pitch, 0.8).clapNote(300, false, pitch, 0.0);
        const ProcessResult b = plugin->process(512, clapNotes);
        EXPECT_EQ(b.status, CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE(allFinite(b.outputs));
    }
    // all notes off and all sound off arrive as controllers
    InputEvents panic;
    // Controller 123 and controller 120 on channel 1 (status 0xB0), value 0; the block must still
    // return continue.
    panic.midi(0, 0xB0, 123, 0).midi(0, 0xB0, 120, 0);
    EXPECT_EQ(plugin->process(512, panic).status, CLAP_PROCESS_CONTINUE);
}

// sent is what the host writes; stored is what parameterValue must return after the processor
// conforms it.
struct ParameterWrite {
    const char* what;
    uint32_t id;
    double sent;
    double stored;
};

// Host writes go through the processor's conforming: clamped to the range, integers rounded.
const ParameterWrite kWrites[] = {
    {"key set to 7", kKeyId, 7.0, 7.0},
    {"key rounds half away from zero", kKeyId, 4.5, 5.0},
    {"key below zero clamps", kKeyId, -0.4, 0.0},
    {"seed beyond its maximum clamps", kSeedId, 12000.0, 9999.0},
    {"tempo keeps its fraction", kTempoId, 133.5, 133.5},
    {"level below its minimum clamps", kLevelId, -80.0, -36.0},
};

TEST(ClapParameters, WritesInAProcessCallReachTheProcessor) {
    for (const ParameterWrite& w : kWrites) {
        // A fresh instance per row keeps one row's write from being the value another row reads.
        SCOPED_TRACE(w.what);
        auto plugin = newAssistant();
        ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
        InputEvents events;
        events.paramValue(0, w.id, w.sent);
        ASSERT_EQ(plugin->process(256, events).status, CLAP_PROCESS_CONTINUE);
        // value_or(NAN) makes a missing value fail, since NaN equals nothing.
        EXPECT_EQ(plugin->parameterValue(w.id).value_or(NAN), w.stored);
    }
}

TEST(ClapParameters, AFlushWhileStoppedKeepsTheValue) {
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(44100.0, 1, 256));
    InputEvents events;
    events.paramValue(0, kQuantizeId, 35.0);
    // flushParameters applies the events without a process call, both after activation and, below,
    // on an instance never activated.
    plugin->flushParameters(events);
    EXPECT_EQ(plugin->parameterValue(kQuantizeId).value_or(NAN), 35.0);

    // and before activation, as a host does while it loads a project
    auto fresh = newAssistant();
    fresh->flushParameters(events);
    EXPECT_EQ(fresh->parameterValue(kQuantizeId).value_or(NAN), 35.0);
}

TEST(ClapParameters, OnlyOutputsAreReportedWithoutARequest) {
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
    InputEvents events;
    events.paramValue(0, kKeyId, 2.0).paramValue(0, kTempoId, 90.0);
    for (int block = 0; block < 4; ++block) {
        // Only block 0 carries the input writes; blocks 1 to 3 run empty, and every reported event
        // must be an output whose value matches what the plug-in now returns.
        const ProcessResult r = plugin->process(256, block == 0 ? events : InputEvents());
        EXPECT_TRUE(r.outputsInTimeOrder);
        for (const hosts::ParamValueEvent& e : r.paramValues) {
            EXPECT_GE(e.paramId, kFirstOutputId) << "input " << e.paramId << " echoed back";
            EXPECT_EQ(plugin->parameterValue(e.paramId).value_or(NAN), e.value);
        }
    }
}

// Every input parameter a project stores, set away from its default.
const std::pair<uint32_t, double> kProjectValues[] = {
    {0, 7},    {1, 3},      {2, 55}, {3, 20},   {4, 33}, {5, 150}, {6, 45}, {7, 2},  {8, 1},
    {9, 1234}, {10, 133.5}, {11, 2}, {12, -20}, {13, 2}, {14, 0},  {15, 0}, {16, 0}, {17, 1},
};

// Applies every project value in one process call, then saves while deactivated; EXPECT is used
// because ASSERT needs a void function, and an empty string on failure lets the caller's
// ASSERT_FALSE stop the test.
std::string saveProject(ClapPlugin& plugin) {
    InputEvents events;
    for (const auto& [id, value] : kProjectValues)
        events.paramValue(0, id, value);
    EXPECT_TRUE(plugin.activate(48000.0, 1, 256));
    EXPECT_EQ(plugin.process(256, events).status, CLAP_PROCESS_CONTINUE);
    plugin.deactivate();
    const auto saved = plugin.saveState();
    EXPECT_TRUE(saved.has_value());
    return saved.value_or("");
}

TEST(ClapState, AProjectReopensWithEveryInputParameter) {
    auto original = newAssistant();
    const std::string project = saveProject(*original);
    ASSERT_FALSE(project.empty());

    // whole, and in the small reads some hosts make
    for (uint32_t chunk : {0u, 512u, 7u, 1u}) {
        SCOPED_TRACE(chunk);
        auto reopened = newAssistant();
        ASSERT_TRUE(reopened->loadState(project, chunk));
        for (const auto& [id, value] : kProjectValues)
            EXPECT_EQ(reopened->parameterValue(id).value_or(NAN), value) << "parameter " << id;
        // hostCalls counts what the plug-in asked of the test host; at least one rescan request is
        // required after a load.
        EXPECT_GE(reopened->hostCalls().paramsRescan, 1u) << "the host is told to re-read the values";
        // saving again keeps what the project holds: the phrase, the locks and the source path
        const auto before = savedStates(project);
        const auto after = savedStates(reopened->saveState().value_or(""));
        for (const char* key : {"notes", "locks", "source"}) {
            ASSERT_EQ(before.count(key), 1u) << key;
            // An absent key is turned into "(missing)" so the comparison fails instead of at()
            // throwing.
            EXPECT_EQ(after.count(key) == 1 ? after.at(key) : "(missing)", before.at(key)) << key;
        }
    }
}

TEST(ClapState, AProjectWithAnImportedPhraseReopensWithIt) {
    const std::string path = writeDMajorPhrase("project");
    auto original = newAssistant();
    ASSERT_TRUE(original->activate(48000.0, 1, 512));
    ASSERT_TRUE(original->loadState(projectWithSource(path)));
    // The callback ignores each block's result; only the helper's own true or false decides the
    // assertion.
    ASSERT_TRUE(playUntilKeySuggested(*original, [](const ProcessResult&) {}));
    original->process(512);
    const std::string project = original->saveState().value_or("");
    // The file is removed before any reopening, so notes that come back can only come from the
    // saved state.
    std::remove(path.c_str()); // the project must not need the file any more
    const auto saved = savedStates(project);
    ASSERT_EQ(saved.count("notes"), 1u);
    ASSERT_EQ(saved.count("source"), 1u);
    EXPECT_EQ(saved.at("source"), path);
    // A fresh instance's saved notes serve as the baseline the imported notes must differ from.
    const auto empty = savedStates(newAssistant()->saveState().value_or(""));
    ASSERT_EQ(empty.count("notes"), 1u);
    EXPECT_NE(saved.at("notes"), empty.at("notes")) << "the project holds the imported notes";

    for (uint32_t chunk : {0u, 7u}) {
        SCOPED_TRACE(chunk);
        auto reopened = newAssistant();
        ASSERT_TRUE(reopened->loadState(project, chunk));
        const auto restored = savedStates(reopened->saveState().value_or(""));
        EXPECT_EQ(restored.count("notes") == 1 ? restored.at("notes") : "(missing)", saved.at("notes"));
        for (uint32_t id : {kKeyId, kScaleId, kTempoId})
            EXPECT_EQ(reopened->parameterValue(id), original->parameterValue(id)) << "parameter " << id;
    }
}

TEST(ClapState, AReopenedProjectKeepsPlaying) {
    auto original = newAssistant();
    const std::string project = saveProject(*original);
    auto reopened = newAssistant();
    // State is loaded before activation, then played at 44100 Hz although the project was saved
    // after running at 48000 Hz.
    ASSERT_TRUE(reopened->loadState(project));
    ASSERT_TRUE(reopened->activate(44100.0, 1, 512));
    for (int block = 0; block < 8; ++block) {
        const ProcessResult r = reopened->process(512);
        ASSERT_EQ(r.status, CLAP_PROCESS_CONTINUE);
        ASSERT_TRUE(allFinite(r.outputs));
    }
}

TEST(ClapState, AFreshInstanceSavesAndReloadsItsDefaults) {
    auto plugin = newAssistant();
    // Saved without activation or any process call, so only the defaults can be in the state.
    const auto saved = plugin->saveState();
    ASSERT_TRUE(saved.has_value());
    auto other = newAssistant();
    ASSERT_TRUE(other->loadState(*saved));
    // every input; the outputs follow what the reloaded processor does next
    for (uint32_t id = 0; id < kFirstOutputId; ++id)
        EXPECT_EQ(other->parameterValue(id), plugin->parameterValue(id)) << "parameter " << id;
    // Absolute checks as well: loop and scale both default to 1, so matching the other instance
    // alone could hide both being wrong.
    EXPECT_EQ(other->parameterValue(kLoopId).value_or(NAN), 1.0);
    EXPECT_EQ(other->parameterValue(kScaleId).value_or(NAN), 1.0);
}

} // namespace
} // namespace brinmoor::test
