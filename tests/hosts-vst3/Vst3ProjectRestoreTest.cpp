// SPDX-License-Identifier: ISC
// Projects as a VST3 host saves and reopens them: a restore is only a restore, a project holds only
// the phrase, the locks, the source path and the settings, and however the host hands the settings
// back (in the component state, or set on their own before, after or among the states, with delays)
// the reopened instance ends with its proposals ready and up to date.

#include "DpfStateBlob.h"
#include "ScratchFolder.h"
#include "Vst3SessionSuite.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brinmoor::test {
namespace {

constexpr int C4 = 60, D4 = 62, E4 = 64, G4 = 67, A4 = 69;

const ExpectedParameter& expected(const std::string& symbol) {
    for (const ExpectedParameter& e : kExpectedParameters)
        if (symbol == e.symbol) return e;
    throw std::runtime_error("no parameter " + symbol);
}

std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> statesBlob(const std::map<std::string, std::string>& states) {
    return bytesOf(
        dpfStateBlob(std::vector<std::pair<std::string, std::string>>(states.begin(), states.end())));
}

// A format-0 file of quarter notes at the tempo, 480 ticks per quarter.
void writeMidi(const std::string& path, double bpm, const std::vector<int>& pitches) {
    std::string track;
    const int micros = static_cast<int>(60000000.0 / bpm);
    track += std::string("\x00\xFF\x51\x03", 4);
    track += static_cast<char>((micros >> 16) & 0xFF);
    track += static_cast<char>((micros >> 8) & 0xFF);
    track += static_cast<char>(micros & 0xFF);
    for (int pitch : pitches) {
        track += std::string("\x00\x90", 2) + static_cast<char>(pitch) + static_cast<char>(96);
        track += std::string("\x83\x60\x80", 3) + static_cast<char>(pitch) + static_cast<char>(0);
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18);
    for (int shift : {24, 16, 8, 0})
        file += static_cast<char>((track.size() >> shift) & 0xFF);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file << track;
}

class Vst3ProjectRestore : public Vst3SessionSuite {};

// One instance as a host runs it, with the last status and dirty values the host was told of.
struct Instance {
    std::unique_ptr<vst3::Vst3Plugin> plugin;
    double status = 0.0;
    double dirty = 1.0; // what a fresh instance reports

    explicit Instance(Vst3Session& session) : plugin(session.instantiate()) {
        startProcessing(*plugin, 48000.0);
    }

    void take(const vst3::ProcessResult& r) {
        const v3_param_id statusId = parameterFor(*plugin, expected("status")).id;
        const v3_param_id dirtyId = parameterFor(*plugin, expected("dirty")).id;
        for (const vst3::ParameterPoint& p : r.changes) {
            if (p.id == statusId) status = plugin->toPlain(p.id, p.normalized);
            if (p.id == dirtyId) dirty = plugin->toPlain(p.id, p.normalized);
        }
    }
    void block() {
        vst3::ProcessBlock b;
        b.frames = 256;
        take(plugin->process(b));
    }
    void set(const std::string& symbol, double plain) {
        take(writeParameter(*plugin, parameterFor(*plugin, expected(symbol)), plain, 256));
    }
    // A host that keeps playing for `time` (a late host's pause, or a while in which nothing
    // may start: see keepPlaying).
    void runFor(std::chrono::milliseconds time) {
        test::keepPlaying(time, [this] { block(); });
    }
    // Runs blocks, at least one, while the reported status is "working"; false after ten seconds.
    bool runWhileWorking() {
        return test::waitFor(
            [this] {
                block();
                return status != 2.0;
            },
            std::chrono::seconds(10));
    }
    // Runs until the reported status and dirty are the wanted ones for a few blocks; false after
    // ten seconds.
    bool settlesAt(double wantedStatus, double wantedDirty) {
        int steady = 0;
        return test::waitFor(
            [&] {
                block();
                steady = status == wantedStatus && dirty == wantedDirty ? steady + 1 : 0;
                return steady >= 3;
            },
            std::chrono::seconds(10));
    }
};

// ---- A restore is only a restore -------------------------------------------------------------------

TEST_F(Vst3ProjectRestore, NothingInAProjectRunsACommand) {
    const std::string written = brinmoor::test::programScratchFolder() / "vst3-crafted-export.mid";
    std::remove(written.c_str());
    const std::vector<uint8_t> empty = Instance(*session).plugin->saveState();
    const std::vector<std::vector<uint8_t>> projects = {
        empty,
        statesBlob({{"generate", ""}, {"notes", "100 4 4 0\n"}}),
        statesBlob({{"export", "0|" + written}}),
        statesBlob({{"action", "lockall"}, {"export", "1|" + written}, {"generate", "1"}}),
    };
    for (const auto& project : projects) {
        Instance reopened(*session);
        ASSERT_EQ(reopened.plugin->restoreState(project), V3_OK);
        // Saved notes, even of no phrase, are restored by the worker: "working" until it is done.
        ASSERT_TRUE(reopened.runWhileWorking()) << "the restore never ended";
        reopened.runFor(std::chrono::milliseconds(150));
        EXPECT_EQ(reopened.status, 0.0) << "nothing done, nothing failed, nothing left working";
        EXPECT_EQ(reopened.dirty, 1.0);
        EXPECT_EQ(vst3::parseDpfState(reopened.plugin->saveState()).states,
                  vst3::parseDpfState(empty).states);
    }
    EXPECT_FALSE(std::ifstream(written).good());
}

// ---- The project holds the project -----------------------------------------------------------------

struct SavedProject {
    std::string source;
    std::vector<uint8_t> bytes;
};

// Made as a user makes it: import, settings (key 9, scale 2, preserve 40, chords on), two locks.
SavedProject makeProject(Vst3Session& session, const std::string& tag) {
    SavedProject project;
    project.source = brinmoor::test::programScratchFolder() / "vst3-project-" + tag + ".mid";
    writeMidi(project.source, 90.0, {D4, E4, 66, A4, 74, D4});
    Instance plugin(session);
    EXPECT_EQ(plugin.plugin->restoreState(statesBlob({{"source", project.source}})), V3_OK);
    EXPECT_TRUE(plugin.settlesAt(1.0, 1.0));
    for (const auto& [symbol, value] : std::vector<std::pair<std::string, double>>{
             {"key", 9}, {"scale", 2}, {"preserve", 40}, {"chords", 1}})
        plugin.set(symbol, value);
    EXPECT_EQ(plugin.plugin->restoreState(statesBlob({{"locks", "1 3 "}})), V3_OK);
    EXPECT_TRUE(plugin.settlesAt(3.0, 0.0));
    project.bytes = plugin.plugin->saveState();
    return project;
}

TEST_F(Vst3ProjectRestore, AProjectHoldsOnlyThePhraseLocksSourceAndSettings) {
    const SavedProject project = makeProject(*session, "holds");
    std::vector<std::string> keys;
    for (const auto& [key, value] : vst3::parseDpfState(project.bytes).states)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"locks", "notes", "source"}));

    // Save, load, save: the same bytes, also when the second save comes while the restore runs.
    for (const bool waitForTheRestore : {false, true}) {
        Instance reopened(*session);
        ASSERT_EQ(reopened.plugin->restoreState(project.bytes), V3_OK);
        if (waitForTheRestore) {
            ASSERT_TRUE(reopened.settlesAt(3.0, 0.0));
        }
        EXPECT_EQ(reopened.plugin->saveState(), project.bytes) << waitForTheRestore;
    }
    std::remove(project.source.c_str());
}

// ---- The saved phrase and settings always win ---------------------------------------------------------

enum class Delivery { Whole, SettingsBefore, SettingsAfter, Interleaved };

void reopen(Instance& instance, const std::vector<uint8_t>& project, Delivery delivery,
            std::mt19937& random) {
    std::uniform_int_distribution<int> pause(0, 25);
    auto wait = [&] { instance.runFor(std::chrono::milliseconds(pause(random))); };
    if (delivery == Delivery::Whole) {
        ASSERT_EQ(instance.plugin->restoreState(project), V3_OK);
        wait();
        return;
    }
    const vst3::DpfState saved = vst3::parseDpfState(project);
    const std::vector<std::pair<std::string, std::string>> settings(saved.parameters.begin(),
                                                                    saved.parameters.end());
    auto sendSettings = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            instance.set(settings[i].first, std::stod(settings[i].second));
            if (i % 4 == 0) wait();
        }
    };
    const std::size_t half = settings.size() / 2;
    if (delivery == Delivery::SettingsBefore) sendSettings(0, settings.size());
    if (delivery == Delivery::Interleaved) sendSettings(0, half);
    wait();
    ASSERT_EQ(instance.plugin->restoreState(statesBlob(saved.states)), V3_OK);
    wait();
    if (delivery == Delivery::Interleaved) sendSettings(half, settings.size());
    if (delivery == Delivery::SettingsAfter) sendSettings(0, settings.size());
}

// Reopened many times, in every way of delivery, with the source file changed on disk in between:
// each time the saved notes, locks and settings, the proposals ready and up to date.
TEST_F(Vst3ProjectRestore, EveryReopeningEndsWithTheSavedPhraseAndReadyProposals) {
    const SavedProject project = makeProject(*session, "reopen");
    const vst3::DpfState saved = vst3::parseDpfState(project.bytes);
    std::mt19937 random(20);
    const Delivery deliveries[] = {Delivery::Whole, Delivery::SettingsBefore, Delivery::SettingsAfter,
                                   Delivery::Interleaved};
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("reopening " + std::to_string(round) + ", delivery " + std::to_string(round % 4));
        writeMidi(project.source, 60.0 + round, {C4 + round % 7, E4, G4}); // another phrase, same name
        Instance reopened(*session);
        reopen(reopened, project.bytes, deliveries[round % 4], random);
        ASSERT_TRUE(reopened.settlesAt(3.0, 0.0))
            << "status " << reopened.status << " dirty " << reopened.dirty;
        const vst3::DpfState again = vst3::parseDpfState(reopened.plugin->saveState());
        EXPECT_EQ(again.states, saved.states);
        EXPECT_EQ(again.parameters, saved.parameters);
    }
    std::remove(project.source.c_str());
}

} // namespace
} // namespace brinmoor::test
