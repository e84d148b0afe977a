// The shipped CLAP module driven by the repository's CLAP host: commands reach the processor as
// state loads (DPF's CLAP wrapper hands every state of a loaded blob to setState), results come
// back as parameter values and as the info and view states of a saved project.

#include "ClapTestSupport.h"
#include "DpfStateBlob.h"

#include "KeyDetection.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "StateTexts.h"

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

constexpr uint32_t kKeyId = 0, kScaleId = 1, kTempoId = 10, kChordsId = 8, kVariationId = 13, kStatusId = 19,
                   kDirtyId = 20;

std::string statesBlob(const std::vector<std::pair<std::string, std::string>>& states) {
    return brinmoor::test::dpfStateBlob(states);
}

double status(const hosts::ClapPlugin& plugin) {
    return plugin.parameterValue(kStatusId).value_or(NAN);
}

// Runs blocks until the status is no longer `busy`; false after twenty seconds.
bool runWhileStatus(hosts::ClapPlugin& plugin, double busy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (status(plugin) == busy) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        plugin.process(512);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    plugin.process(512);
    return true;
}

void runFor(hosts::ClapPlugin& plugin, std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        plugin.process(512);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void command(hosts::ClapPlugin& plugin, const std::string& key, const std::string& value) {
    ASSERT_TRUE(plugin.loadState(statesBlob({{key, value}})));
}

std::string stateOf(const hosts::ClapPlugin& plugin, const std::string& key) {
    const auto states = savedStates(plugin.saveState().value_or(""));
    const auto it = states.find(key);
    return it == states.end() ? "(missing)" : it->second;
}

std::string message(const hosts::ClapPlugin& plugin) {
    return parseInfoText(stateOf(plugin, "info")).fields.message;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void setVariation(hosts::ClapPlugin& plugin, double value) {
    hosts::InputEvents events;
    events.paramValue(0, kVariationId, value);
    plugin.process(512, events);
}

TEST(ClapEndToEnd, ImportKeyVariantsExportsAndGeneration) {
    const std::string source = writeDMajorPhrase("e2e");
    const std::vector<uint8_t> sourceBytes = fileBytes(source);
    const Phrase expected = parseMidiFile(readMidiFileBytes(source));
    const DetectedKey key = detectKey(expected);
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(48000.0, 1, 512));

    command(*plugin, "source", source);
    ASSERT_TRUE(runWhileStatus(*plugin, 2.0));
    ASSERT_EQ(status(*plugin), 1.0) << message(*plugin);
    EXPECT_EQ(message(*plugin), " Tonalidad sugerida: revisala. " + expected.notice);
    // DPF's CLAP wrapper does not pass the processor's own changes on as events: read them back.
    EXPECT_EQ(plugin->parameterValue(kKeyId), static_cast<double>(key.tonic));
    EXPECT_EQ(plugin->parameterValue(kScaleId), static_cast<double>(key.scale));
    EXPECT_EQ(plugin->parameterValue(kTempoId), static_cast<double>(static_cast<float>(expected.tempo)));
    EXPECT_EQ(plugin->parameterValue(kDirtyId), 1.0);

    // The four variants' notes, each in the view text while selected.
    for (int variation = 0; variation < 4; ++variation) {
        setVariation(*plugin, variation);
        ViewCopies view;
        ASSERT_EQ(parseViewText(stateOf(*plugin, "view"), view), ViewReadResult::Read) << variation;
        // The text keeps twelve digits, so compare what it holds.
        EXPECT_EQ(formatNotesText(view.sourceView), formatNotesText(expected));
        EXPECT_FALSE(view.resultView.notes.empty()) << variation;
        if (variation == 0) {
            EXPECT_EQ(view.resultView.notes, expected.notes); // the original's notes, as imported
        }
    }

    // Pending settings: the original exports, a proposal does not.
    const std::string out0 = ::testing::TempDir() + "clap-e2e-original.mid";
    setVariation(*plugin, 0);
    command(*plugin, "export", "0|" + out0);
    ASSERT_TRUE(runWhileStatus(*plugin, 4.0));
    EXPECT_EQ(status(*plugin), 5.0) << message(*plugin);
    EXPECT_EQ(message(*plugin), " MIDI exportado. Arrastralo a tu instrumento en el DAW.");
    EXPECT_EQ(parseMidiFile(readMidiFileBytes(out0)).notes.size(), expected.notes.size());

    setVariation(*plugin, 2);
    command(*plugin, "export", "0|" + ::testing::TempDir() + "clap-e2e-proposal.mid");
    ASSERT_TRUE(runWhileStatus(*plugin, 4.0));
    EXPECT_EQ(status(*plugin), 6.0);
    EXPECT_EQ(message(*plugin), " Genera de nuevo antes de exportar la propuesta.");

    setVariation(*plugin, 0);
    command(*plugin, "export", "0|" + source);
    ASSERT_TRUE(runWhileStatus(*plugin, 4.0));
    EXPECT_EQ(status(*plugin), 6.0);
    EXPECT_EQ(message(*plugin), " Elige otro nombre para conservar el MIDI original.");
    EXPECT_EQ(fileBytes(source), sourceBytes);

    // Generation with chords, then the chords of a proposal export.
    hosts::InputEvents chords;
    chords.paramValue(0, kChordsId, 1.0);
    plugin->process(512, chords);
    command(*plugin, "generate", "");
    ASSERT_TRUE(runWhileStatus(*plugin, 2.0));
    EXPECT_EQ(status(*plugin), 3.0) << message(*plugin);
    EXPECT_EQ(plugin->parameterValue(kDirtyId), 0.0);
    EXPECT_EQ(message(*plugin), " Tres propuestas listas. Compara con Original. " + expected.notice);
    setVariation(*plugin, 2);
    ViewCopies view;
    ASSERT_EQ(parseViewText(stateOf(*plugin, "view"), view), ViewReadResult::Read);
    const auto chordNotes = std::count_if(view.resultView.notes.begin(), view.resultView.notes.end(),
                                          [](const Note& n) { return n.isChord == 1; });
    ASSERT_GT(chordNotes, 0);
    const std::string out2 = ::testing::TempDir() + "clap-e2e-proposal2.mid";
    command(*plugin, "export", "2|" + out2);
    ASSERT_TRUE(runWhileStatus(*plugin, 4.0));
    EXPECT_EQ(status(*plugin), 5.0) << message(*plugin);
    EXPECT_EQ(static_cast<long>(parseMidiFile(readMidiFileBytes(out2)).notes.size()), chordNotes);
    std::remove(out0.c_str());
    std::remove(out2.c_str());
}

// A project saved by the host comes back with its notes and locks, also when the source file
// changed on disk since: the saved notes are restored, the file is not imported again.
TEST(ClapEndToEnd, ProjectRestoreKeepsTheSavedNotesWhenTheFileChanged) {
    // A long phrase, so the restore takes a while, as in a real project: the host's state calls
    // then all arrive before it ends.
    const std::string source = ::testing::TempDir() + "clap-e2e-restore.mid";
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
        // The saved (empty) generate state runs too, and the wrapper hands back the parameters
        // after the states, so the final status depends on timing; an import would replace the notes.
        runFor(*reopened, std::chrono::milliseconds(300));
        EXPECT_EQ(stateOf(*reopened, "notes"), saved.at("notes"));
        EXPECT_EQ(stateOf(*reopened, "locks"), "1 3 ");
        EXPECT_EQ(stateOf(*reopened, "source"), source);
        EXPECT_EQ(reopened->parameterValue(kTempoId), savedTempo); // the project's tempo, not the file's
    }
    std::remove(source.c_str());
}

} // namespace
} // namespace brinmoor::test
