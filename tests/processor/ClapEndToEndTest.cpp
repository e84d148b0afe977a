// SPDX-License-Identifier: ISC
// The shipped CLAP module driven by the repository's CLAP host: commands reach the processor as
// state loads (DPF's CLAP wrapper hands every state of a loaded blob to setState), results come
// back as parameter values and as the info and view states of a saved project.

#include "ClapTestSupport.h"
#include "DpfStateBlob.h"

#include "KeyDetection.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "ScratchFolder.h"
#include "StateTexts.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brinmoor::test {
namespace {

constexpr uint32_t kKeyId = 0, kScaleId = 1, kTempoId = 10, kStatusId = 19, kDirtyId = 20;

std::string statesBlob(const std::vector<std::pair<std::string, std::string>>& states) {
    return brinmoor::test::dpfStateBlob(states);
}

double status(const hosts::ClapPlugin& plugin) {
    return plugin.parameterValue(kStatusId).value_or(NAN);
}

// Runs blocks until the status is no longer `busy`; false after twenty seconds.
bool runWhileStatus(hosts::ClapPlugin& plugin, double busy) {
    const bool left = brinmoor::test::waitFor(
        [&] {
            if (status(plugin) != busy) return true;
            plugin.process(512);
            return false;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(2));
    if (!left) return false;
    plugin.process(512);
    return true;
}

// A host that keeps playing for a while in which nothing may start (see keepPlaying).
void runFor(hosts::ClapPlugin& plugin, std::chrono::milliseconds time) {
    brinmoor::test::keepPlaying(
        time, [&] { plugin.process(512); }, std::chrono::milliseconds(2));
}

void command(hosts::ClapPlugin& plugin, const std::string& key, const std::string& value) {
    ASSERT_TRUE(plugin.loadState(statesBlob({{key, value}})));
}

std::string stateOf(const hosts::ClapPlugin& plugin, const std::string& key) {
    const auto states = savedStates(plugin.saveState().value_or(""));
    const auto it = states.find(key);
    return it == states.end() ? "(missing)" : it->second;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An import reaches a CLAP host as the key, scale and tempo parameters. The editor's commands are
// not something a host or a project can send: a state blob holding them changes nothing and writes
// no file (the same commands from the editor are exercised in-process, PluginEndToEndTest).
TEST(ClapEndToEnd, ImportReportsTheKeyAndCommandsInAStateDoNothing) {
    const std::string source = writeDMajorPhrase("e2e");
    const std::vector<uint8_t> sourceBytes = fileBytes(source);
    const Phrase expected = parseMidiFile(readMidiFileBytes(source));
    const DetectedKey key = detectKey(expected);
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(48000.0, 1, 512));

    command(*plugin, "source", source);
    ASSERT_TRUE(runWhileStatus(*plugin, 2.0));
    ASSERT_EQ(status(*plugin), 1.0);
    // DPF's CLAP wrapper does not pass the processor's own changes on as events: read them back.
    EXPECT_EQ(plugin->parameterValue(kKeyId), static_cast<double>(key.tonic));
    EXPECT_EQ(plugin->parameterValue(kScaleId), static_cast<double>(key.scale));
    EXPECT_EQ(plugin->parameterValue(kTempoId), static_cast<double>(static_cast<float>(expected.tempo)));
    EXPECT_EQ(plugin->parameterValue(kDirtyId), 1.0);
    EXPECT_EQ(stateOf(*plugin, "notes"), formatNotesText(expected));

    const std::string out = brinmoor::test::programScratchFolder() / "clap-e2e-original.mid";
    std::remove(out.c_str());
    using States = std::vector<std::pair<std::string, std::string>>;
    for (const States& commands :
         {States{{"export", "0|" + out}}, States{{"export", "0|" + source}}, States{{"generate", "1"}},
          States{{"generate", ""}}, States{{"action", "unlock"}}, States{{"action", "lockall"}}}) {
        SCOPED_TRACE(commands[0].first + " " + commands[0].second);
        ASSERT_TRUE(plugin->loadState(statesBlob(commands)));
        runFor(*plugin, std::chrono::milliseconds(120));
        EXPECT_EQ(status(*plugin), 1.0);
        EXPECT_EQ(plugin->parameterValue(kDirtyId), 1.0);
        EXPECT_EQ(stateOf(*plugin, "locks"), "");
    }
    EXPECT_FALSE(std::ifstream(out).good()) << "a state wrote " << out;
    EXPECT_EQ(fileBytes(source), sourceBytes);
}

// A project saved by the host comes back with its notes and locks, also when the source file
// changed on disk since: the saved notes are restored, the file is not imported again.
TEST(ClapEndToEnd, ProjectRestoreKeepsTheSavedNotesWhenTheFileChanged) {
    // A long phrase, so the restore takes a while, as in a real project: the host's state calls
    // then all arrive before it ends.
    const std::string source = brinmoor::test::programScratchFolder() / "clap-e2e-restore.mid";
    {
        std::vector<int> pitches;
        for (int i = 0; i < 2000; ++i)
            pitches.push_back(60 + (i * 5) % 12);
        std::ofstream(source, std::ios::binary) << midiFile(90.0, pitches, 24);
    }
    std::string project;
    double savedTempo = NAN;
    {
        auto plugin = newAssistant();
        ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
        command(*plugin, "source", source);
        ASSERT_TRUE(runWhileStatus(*plugin, 2.0));
        ASSERT_EQ(status(*plugin), 1.0);
        command(*plugin, "locks", "1 3 ");
        ASSERT_TRUE(runWhileStatus(*plugin, 1.0)); // the restore the locks ask for
        project = plugin->saveState().value_or("");
        savedTempo = plugin->parameterValue(kTempoId).value_or(NAN);
    }
    const auto saved = savedStates(project);
    ASSERT_EQ(saved.at("locks"), "1 3 ");
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out << midiFile(140.0, {C4, C4, C4}, 240); // a different phrase under the same name
    }

    for (uint32_t chunk : {0u, 7u}) {
        SCOPED_TRACE(chunk);
        auto reopened = newAssistant();
        ASSERT_TRUE(reopened->activate(48000.0, 1, 512));
        ASSERT_TRUE(reopened->loadState(project, chunk));
        // A restore is only a restore: it ends with the proposals ready and up to date, and
        // nothing else runs after it.
        ASSERT_TRUE(runWhileStatus(*reopened, 2.0));
        runFor(*reopened, std::chrono::milliseconds(300));
        EXPECT_EQ(status(*reopened), 3.0);
        EXPECT_EQ(reopened->parameterValue(kDirtyId), 0.0);
        EXPECT_EQ(stateOf(*reopened, "notes"), saved.at("notes"));
        EXPECT_EQ(stateOf(*reopened, "locks"), "1 3 ");
        EXPECT_EQ(stateOf(*reopened, "source"), source);
        EXPECT_EQ(reopened->parameterValue(kTempoId), savedTempo); // the project's tempo, not the file's
    }
    std::remove(source.c_str());
}

} // namespace
} // namespace brinmoor::test
