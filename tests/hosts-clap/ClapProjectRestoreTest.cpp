// SPDX-License-Identifier: ISC
// Projects as a CLAP host saves and reopens them: a restore is only a restore, a project holds
// only the phrase, the locks, the source path and the settings, and however the host hands the
// settings back (before, after or among the states, with delays) the reopened instance ends with
// its proposals ready and up to date.

#include "ClapTestSupport.h"
#include "ScratchFolder.h"
#include "Waiting.h"

#include <cstdio>
#include <random>

namespace brinmoor::test {
namespace {

using hosts::ClapPlugin;
using hosts::InputEvents;

constexpr uint32_t kKeyId = 0, kScaleId = 1, kPreserveId = 6, kChordsId = 8, kStatusId = 19, kDirtyId = 20;

double status(const ClapPlugin& plugin) {
    return plugin.parameterValue(kStatusId).value_or(NAN);
}
double dirty(const ClapPlugin& plugin) {
    return plugin.parameterValue(kDirtyId).value_or(NAN);
}

// Runs blocks until the status is the wanted one and no longer moves; false after ten seconds.
bool playUntilSettled(ClapPlugin& plugin, double wanted, double wantedDirty) {
    int steady = 0;
    return waitFor(
        [&] {
            plugin.process(256);
            steady = status(plugin) == wanted && dirty(plugin) == wantedDirty ? steady + 1 : 0;
            return steady >= 3;
        },
        std::chrono::seconds(10));
}

// Runs blocks while the status reads "working"; false after ten seconds.
bool playWhileWorking(ClapPlugin& plugin) {
    return waitFor(
        [&] {
            if (status(plugin) != 2.0) return true;
            plugin.process(256);
            return false;
        },
        std::chrono::seconds(10));
}

bool fileExists(const std::string& path) {
    return std::ifstream(path).good();
}

// ---- A restore is only a restore ---------------------------------------------------------------

// A project saved with no phrase reopens as saved, and neither it nor a crafted one holding the
// editor's commands starts any work or writes any file.
TEST(ClapProjectRestore, NothingInAProjectRunsACommand) {
    const std::string written = brinmoor::test::programScratchFolder() / "clap-crafted-export.mid";
    std::remove(written.c_str());
    const std::string empty = newAssistant()->saveState().value_or("");
    const std::vector<std::string> projects = {
        empty,
        dpfStateBlob({{"generate", ""}, {"notes", "100 4 4 0\n"}}),
        dpfStateBlob({{"export", "0|" + written}}),
        dpfStateBlob({{"action", "lockall"}, {"export", "1|" + written}, {"generate", "1"}}),
    };
    for (const std::string& project : projects) {
        auto reopened = newAssistant();
        ASSERT_TRUE(reopened->activate(48000.0, 1, 256));
        ASSERT_TRUE(reopened->loadState(project));
        // Saved notes, even of no phrase, are restored by the worker: "working" until it is done.
        ASSERT_TRUE(playWhileWorking(*reopened)) << "the restore never ended";
        keepPlaying(
            std::chrono::milliseconds(120), [&] { reopened->process(256); }, std::chrono::milliseconds(3));
        EXPECT_EQ(status(*reopened), 0.0) << "nothing done, nothing failed, nothing left working";
        EXPECT_EQ(dirty(*reopened), 1.0);
        EXPECT_EQ(savedStates(reopened->saveState().value_or("")), savedStates(empty));
    }
    EXPECT_FALSE(fileExists(written));
}

// ---- The project holds the project ---------------------------------------------------------------

// A project with an imported phrase, locks and non-default settings, made as a user makes it:
// import, settings, two locks (the proposals are rebuilt for them).
struct SavedProject {
    std::string source;
    std::string bytes;
};

SavedProject makeProject(const std::string& tag) {
    SavedProject project;
    project.source = writeDMajorPhrase(tag);
    auto plugin = newAssistant();
    EXPECT_TRUE(plugin->activate(48000.0, 1, 256));
    EXPECT_TRUE(plugin->loadState(projectWithSource(project.source)));
    EXPECT_TRUE(playUntilKeySuggested(*plugin, [](const hosts::ProcessResult&) {}));
    InputEvents settings;
    for (const auto& [id, value] : std::vector<std::pair<uint32_t, double>>{
             {kKeyId, 9}, {kScaleId, 2}, {kPreserveId, 40}, {kChordsId, 1}})
        settings.paramValue(0, id, value);
    plugin->process(256, settings);
    EXPECT_TRUE(plugin->loadState(dpfStateBlob({{"locks", "1 3 "}})));
    EXPECT_TRUE(playUntilSettled(*plugin, 3.0, 0.0));
    project.bytes = plugin->saveState().value_or("");
    return project;
}

TEST(ClapProjectRestore, AProjectHoldsOnlyThePhraseLocksSourceAndSettings) {
    const SavedProject project = makeProject("holds");
    std::vector<std::string> keys;
    for (const auto& [key, value] : savedStates(project.bytes))
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"locks", "notes", "source"}));

    // Save, load, save: the same bytes, also when the second save comes while the restore runs.
    for (const bool waitForTheRestore : {false, true}) {
        auto reopened = newAssistant();
        ASSERT_TRUE(reopened->activate(48000.0, 1, 256));
        ASSERT_TRUE(reopened->loadState(project.bytes));
        if (waitForTheRestore) {
            ASSERT_TRUE(playUntilSettled(*reopened, 3.0, 0.0));
        }
        EXPECT_EQ(reopened->saveState().value_or(""), project.bytes) << waitForTheRestore;
    }
    std::remove(project.source.c_str());
}

// ---- The saved phrase and settings always win ------------------------------------------------------

enum class Delivery { Whole, SettingsBefore, SettingsAfter, Interleaved };

// Reopens the project the way a host may: the whole blob at once, or its states and settings apart
// (settings before, after or among the states) with random pauses between the host's calls.
void reopen(ClapPlugin& plugin, const std::string& project, Delivery delivery, std::mt19937& random) {
    std::uniform_int_distribution<int> pause(0, 25);
    // A host that hands its calls over late, playing meanwhile: the random pause is the point.
    auto wait = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pause(random));
        while (std::chrono::steady_clock::now() < end) {
            plugin.process(256);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    if (delivery == Delivery::Whole) {
        ASSERT_TRUE(plugin.loadState(project));
        wait();
        return;
    }
    const auto states = savedStates(project);
    const auto settings = savedParameters(project);
    auto sendSettings = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && i < settings.size(); ++i) {
            InputEvents events;
            // DPF saves the inputs in index order, and a CLAP parameter id is its index
            events.paramValue(0, static_cast<uint32_t>(i), std::stod(settings[i].second));
            plugin.process(256, events);
            if (i % 4 == 0) wait();
        }
    };
    std::vector<std::pair<std::string, std::string>> stateList(states.begin(), states.end());
    const std::size_t half = settings.size() / 2;
    if (delivery == Delivery::SettingsBefore) sendSettings(0, settings.size());
    if (delivery == Delivery::Interleaved) sendSettings(0, half);
    wait();
    ASSERT_TRUE(plugin.loadState(dpfStateBlob(stateList)));
    wait();
    if (delivery == Delivery::Interleaved) sendSettings(half, settings.size());
    if (delivery == Delivery::SettingsAfter) sendSettings(0, settings.size());
}

// Reopened many times, in every way of delivery, with the source file changed on disk in between:
// each time the saved notes, locks and settings, the proposals ready (status 3) and up to date
// (dirty 0), and nothing imported over them.
TEST(ClapProjectRestore, EveryReopeningEndsWithTheSavedPhraseAndReadyProposals) {
    const SavedProject project = makeProject("reopen");
    const auto savedState = savedStates(project.bytes);
    const auto savedSettings = savedParameters(project.bytes);
    std::mt19937 random(20);
    const Delivery deliveries[] = {Delivery::Whole, Delivery::SettingsBefore, Delivery::SettingsAfter,
                                   Delivery::Interleaved};
    for (int round = 0; round < 50; ++round) {
        const Delivery delivery = deliveries[round % 4];
        SCOPED_TRACE("reopening " + std::to_string(round) + ", delivery " + std::to_string(round % 4));
        {
            std::ofstream out(project.source, std::ios::binary | std::ios::trunc);
            out << midiFile(60.0 + round, {C4 + round % 7, E4, G4}, 240); // another phrase, same name
        }
        auto reopened = newAssistant();
        ASSERT_TRUE(reopened->activate(48000.0, 1, 256));
        reopen(*reopened, project.bytes, delivery, random);
        ASSERT_TRUE(playUntilSettled(*reopened, 3.0, 0.0))
            << "status " << status(*reopened) << " dirty " << dirty(*reopened);
        const std::string again = reopened->saveState().value_or("");
        EXPECT_EQ(savedStates(again), savedState);
        EXPECT_EQ(savedParameters(again), savedSettings);
    }
    std::remove(project.source.c_str());
}

// Once the project is open and settled, a setting the user changes marks the proposals stale.
TEST(ClapProjectRestore, AUserChangeAfterTheProjectIsOpenMarksTheProposalsStale) {
    const SavedProject project = makeProject("stale");
    auto reopened = newAssistant();
    ASSERT_TRUE(reopened->activate(48000.0, 1, 256));
    ASSERT_TRUE(reopened->loadState(project.bytes));
    ASSERT_TRUE(playUntilSettled(*reopened, 3.0, 0.0));
    // The host keeps playing past the time a restore takes settings in (2 s): from then on a
    // setting is the user's. That time is the point, so this wait is fixed.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(2200);
    while (std::chrono::steady_clock::now() < settled) {
        reopened->process(256);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    InputEvents change;
    change.paramValue(0, kPreserveId, 70.0);
    reopened->process(256, change);
    keepPlaying(
        std::chrono::milliseconds(120), [&] { reopened->process(256); }, std::chrono::milliseconds(3));
    EXPECT_EQ(status(*reopened), 3.0);
    EXPECT_EQ(dirty(*reopened), 1.0);
    std::remove(project.source.c_str());
}

} // namespace
} // namespace brinmoor::test
