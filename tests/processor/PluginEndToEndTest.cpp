// SPDX-License-Identifier: ISC
// The whole plug-in, driven in-process the way DPF's format wrappers drive it: states in, blocks
// run, parameter changes requested from the host, texts read back.

#include "PluginHarness.h"
#include "ProcessorTestSupport.h"

#include "KeyDetection.h"
#include "MidiFileReader.h"
#include "Waiting.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace brinmoor {
namespace {

using namespace test;

// Runs blocks until the status leaves `busy`; false after twenty seconds.
bool runUntilStatusLeaves(PluginHarness& plugin, float busy) {
    const bool left = waitFor(
        [&] {
            if (plugin.parameterValue(kStatus) != busy) return true;
            plugin.run(256);
            return false;
        },
        kDefaultWait, std::chrono::milliseconds(2));
    if (!left) return false;
    plugin.run(256); // reports what the worker changed
    return true;
}

float lastRequest(const PluginHarness& plugin, uint32_t index) {
    float value = -1000.0f;
    for (const ParameterRequest& r : plugin.parameterRequests())
        if (r.index == index) value = r.value;
    return value;
}

std::string info(const PluginHarness& plugin) {
    return plugin.stateValue("info");
}
std::string messageOf(const PluginHarness& plugin) {
    return parseInfoText(plugin.stateValue("info")).fields.message;
}

TEST(PluginEndToEnd, ImportGenerateAndExport) {
    const std::string source = writeMidi("e2e-source.mid", tuneInEMajor());
    const std::vector<uint8_t> sourceBytes = readBytes(source);
    const Phrase expected = parseMidiFile(sourceBytes);
    const DetectedKey key = detectKey(expected);
    PluginHarness plugin;
    plugin.activate();

    // Import: key suggested and reported to the host, proposals in the view text.
    plugin.setState("source", source);
    ASSERT_TRUE(runUntilStatusLeaves(plugin, 2.0f));
    ASSERT_EQ(plugin.parameterValue(kStatus), 1.0f) << info(plugin);
    EXPECT_EQ(messageOf(plugin), " Tonalidad sugerida: revisala. " + expected.notice);
    EXPECT_EQ(lastRequest(plugin, kKey), static_cast<float>(key.tonic));
    EXPECT_EQ(lastRequest(plugin, kScale), static_cast<float>(key.scale));
    EXPECT_EQ(lastRequest(plugin, kTempo), 96.0f);
    EXPECT_EQ(plugin.parameterValue(kDirty), 1.0f);
    ViewCopies view;
    ASSERT_EQ(parseViewText(plugin.stateValue("view"), view), ViewReadResult::Read);
    EXPECT_EQ(view.sourceView, expected);
    EXPECT_EQ(view.resultView.notes.size(), expected.notes.size()); // ORIGINAL is selected

    // Exports while the settings are pending: the original yes, a proposal no.
    const std::string out0 = tempPath("e2e-original.mid");
    plugin.setState("export", "0|" + out0);
    ASSERT_TRUE(runUntilStatusLeaves(plugin, 4.0f));
    EXPECT_EQ(plugin.parameterValue(kStatus), 5.0f) << info(plugin);
    EXPECT_EQ(messageOf(plugin), " MIDI exportado. Arrastralo a tu instrumento en el DAW.");
    EXPECT_EQ(parseMidiFile(readBytes(out0)).notes.size(), expected.notes.size());

    plugin.setParameterValue(kVariation, 2.0f);
    plugin.setState("export", "0|" + tempPath("e2e-proposal.mid"));
    ASSERT_TRUE(runUntilStatusLeaves(plugin, 4.0f));
    EXPECT_EQ(plugin.parameterValue(kStatus), 6.0f);
    EXPECT_EQ(messageOf(plugin), " Genera de nuevo antes de exportar la propuesta.");

    // Never over the source file.
    plugin.setParameterValue(kVariation, 0.0f);
    plugin.setState("export", "1|" + source);
    ASSERT_TRUE(runUntilStatusLeaves(plugin, 4.0f));
    EXPECT_EQ(plugin.parameterValue(kStatus), 6.0f);
    EXPECT_EQ(messageOf(plugin), " Elige otro nombre para conservar el MIDI original.");
    EXPECT_EQ(readBytes(source), sourceBytes);

    // Generate with a lock, then the proposal exports.
    plugin.setState("action", "lock:0");
    plugin.setParameterValue(kVariation, 2.0f);
    plugin.setState("generate", "");
    ASSERT_TRUE(runUntilStatusLeaves(plugin, 2.0f));
    EXPECT_EQ(plugin.parameterValue(kStatus), 3.0f) << info(plugin);
    EXPECT_EQ(plugin.parameterValue(kDirty), 0.0f);
    EXPECT_EQ(messageOf(plugin), " Tres propuestas listas. Compara con Original. " + expected.notice);
    ASSERT_EQ(parseViewText(plugin.stateValue("view"), view), ViewReadResult::Read);
    EXPECT_EQ(view.lockedNoteIds, (std::set<uint32_t>{0}));
    const auto locked = std::find_if(view.resultView.notes.begin(), view.resultView.notes.end(),
                                     [](const Note& n) { return n.id == 0; });
    ASSERT_NE(locked, view.resultView.notes.end());
    EXPECT_EQ(*locked, expected.notes[0]); // the locked note stays as it was

    const std::string out2 = tempPath("e2e-proposal2.mid");
    plugin.setState("export", "0|" + out2);
    ASSERT_TRUE(runUntilStatusLeaves(plugin, 4.0f));
    EXPECT_EQ(plugin.parameterValue(kStatus), 5.0f) << info(plugin);
    EXPECT_EQ(parseMidiFile(readBytes(out2)).notes.size(), view.resultView.notes.size());
}

TEST(PluginEndToEnd, ProjectRestoreBringsTheSavedNotesBackWithoutImporting) {
    const std::string source = writeMidi("e2e-project.mid", tuneInEMajor());
    std::string notes, locks;
    {
        PluginHarness plugin;
        plugin.setState("source", source);
        ASSERT_TRUE(runUntilStatusLeaves(plugin, 2.0f));
        plugin.setState("action", "lock:1");
        plugin.setState("action", "lock:4");
        notes = plugin.stateValue("notes");
        locks = plugin.stateValue("locks");
    }
    writeBytes(source, buildMidiFileBytes(tuneInC(), kExportAll)); // the file changed meanwhile

    PluginHarness plugin;
    // As the host hands the project back: every saved state in the order of its keys, one call
    // right after the other (the worker is held on its first job meanwhile, as a busy worker is).
    JobLog log(plugin.processor());
    log.holdNextJob();
    for (const char* key : {"action", "export", "generate", "locks", "notes", "source"}) {
        const std::string value = std::string(key) == "notes"    ? notes
                                  : std::string(key) == "locks"  ? locks
                                  : std::string(key) == "source" ? source
                                                                 : "";
        plugin.setState(key, value);
    }
    log.release();
    // The empty generate state asks for proposals too (it may fail before the notes arrive);
    // the restore or that generation ends with proposals for the saved notes.
    ASSERT_TRUE(eventually([&] {
        plugin.run(256);
        return ProcessorProbe::idle(plugin.processor()) && plugin.parameterValue(kStatus) == 3.0f;
    })) << info(plugin);
    EXPECT_EQ(plugin.stateValue("notes"), notes);
    EXPECT_EQ(plugin.stateValue("locks"), "1 4 ");
    EXPECT_EQ(plugin.stateValue("source"), source);
}

TEST(PluginEndToEnd, RefusedStatesLoseNothing) {
    PluginHarness plugin;
    plugin.setState("notes", formatNotesText(tuneInC()));
    ASSERT_TRUE(runUntilStatusLeaves(plugin, 2.0f));
    plugin.setState("locks", "2 5");
    ASSERT_TRUE(eventually([&] { return ProcessorProbe::idle(plugin.processor()); }));
    const std::string notes = plugin.stateValue("notes");
    struct Row {
        const char* key;
        const char* value;
        const char* message;
    };
    const Row rows[] = {{"notes", "100 4 4 1\n0 0 60 100 0 0 0\n", " Nota de estado no valida."},
                        {"notes", "300 4 4 0\n", " Estado MIDI no valido."},
                        {"locks", "1 9000", " Bloqueos no validos."}};
    for (const Row& r : rows) {
        plugin.setState(r.key, r.value);
        EXPECT_EQ(plugin.parameterValue(kStatus), 6.0f) << r.value;
        EXPECT_EQ(messageOf(plugin), r.message);
        EXPECT_EQ(plugin.stateValue("notes"), notes);
        EXPECT_EQ(plugin.stateValue("locks"), "2 5 ");
    }
}

} // namespace
} // namespace brinmoor
