// SPDX-License-Identifier: ISC
// The LV2 build's saved state as an LV2 host (lilv, Ardour, Carla) receives it: the `source` file
// path is stored only when it names a file, so a project without an import restores without one.

#include "Lv2TestHost.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "ScratchFolder.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brinmoor::test {
namespace {

const std::string kSourceKey = std::string(kPluginUri) + "#source";

TEST(Lv2State, ProjectWithoutImportStoresNoEmptyPath) {
    Lv2Module module;
    ASSERT_NE(module.state(), nullptr) << "the LV2 build offers the state interface";
    Lv2Host host;
    Lv2Instance fresh(module, host);
    const StoredState saved = fresh.save();
    EXPECT_EQ(saved.count(kSourceKey), 0u) << "hosts write an empty path as <>";
    EXPECT_EQ(saved.count("urn:distrho:notes"), 1u) << "the other states are still saved";
}

TEST(Lv2State, ImportedPathIsStoredAsAPathAndRestored) {
    Lv2Module module;
    Lv2Host host;
    const std::string path = "/home/ana/frases/idea-en-re.mid";
    StoredState project;
    {
        Lv2Instance first(module, host);
        first.restore({{kSourceKey, {LV2_ATOM__Path, path}}});
        project = first.save();
    }
    ASSERT_EQ(project.count(kSourceKey), 1u);
    EXPECT_EQ(project[kSourceKey].type, LV2_ATOM__Path);
    EXPECT_EQ(project[kSourceKey].value, path);

    Lv2Instance second(module, host);
    second.restore(project);
    EXPECT_EQ(second.save()[kSourceKey].value, path);
}

TEST(Lv2State, ProjectWithoutImportRestoresWithoutPath) {
    Lv2Module module;
    Lv2Host host;
    StoredState project;
    {
        Lv2Instance first(module, host);
        project = first.save();
    }
    Lv2Instance second(module, host);
    second.restore(project);
    const StoredState again = second.save();
    const auto source = again.find(kSourceKey);
    EXPECT_TRUE(source == again.end() || source->second.value.empty());
}

// A project holds the phrase, the locks and the source path: not the editor's commands, not the
// info and view texts.
TEST(Lv2State, AProjectHoldsOnlyThePhraseLocksAndSource) {
    Lv2Module module;
    Lv2Host host;
    Lv2Instance first(module, host);
    first.restore({{"urn:distrho:locks", {LV2_ATOM__String, "0 "}},
                   {"urn:distrho:notes", {LV2_ATOM__String, "100 4 4 1\n0 1 60 100 0 0 0\n"}},
                   {kSourceKey, {LV2_ATOM__Path, "/home/ana/frases/idea.mid"}}});
    std::vector<std::string> keys;
    for (const auto& [key, value] : first.save())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{kSourceKey, "urn:distrho:locks", "urn:distrho:notes"}));
}

// A crafted state file holding the editor's commands does nothing: no file is written.
TEST(Lv2State, CommandsInAStateFileDoNothing) {
    Lv2Module module;
    Lv2Host host;
    const std::string written = brinmoor::test::programScratchFolder() / "lv2-crafted-export.mid";
    std::remove(written.c_str());
    Lv2Instance plugin(module, host);
    plugin.restore({{"urn:distrho:notes", {LV2_ATOM__String, "100 4 4 1\n0 1 60 100 0 0 0\n"}},
                    {"urn:distrho:generate", {LV2_ATOM__String, "1"}},
                    {"urn:distrho:export", {LV2_ATOM__String, "0|" + written}},
                    {"urn:distrho:action", {LV2_ATOM__String, "lockall"}}});
    // A fixed span is the point: through LV2 the worker cannot be watched, and 300 ms (stretched
    // for slow runs) hold six of its wake-ups, longer than any job here.
    std::this_thread::sleep_for(brinmoor::test::scaled(std::chrono::milliseconds(300)));
    EXPECT_FALSE(std::ifstream(written).good());
    EXPECT_EQ(plugin.save()["urn:distrho:locks"].value, "");
}

// The properties the bundle declares patch:writable, as a host reads them from its description.
std::set<std::string> writableProperties() {
    std::ifstream description(std::string(BRINMOOR_LV2_BUNDLE) + "Brinmoor-Assistant.ttl");
    const std::string text((std::istreambuf_iterator<char>(description)), std::istreambuf_iterator<char>());
    std::set<std::string> writable;
    const std::regex declaration("patch:writable <([^>]*)>");
    for (std::sregex_iterator m(text.begin(), text.end(), declaration), end; m != end; ++m)
        writable.insert((*m)[1]);
    return writable;
}

// Opening the editor asks the plug-in for its states. A host takes a patch:Set only for a property
// the plug-in declares patch:writable (Ardour logs "patch:Set for unknown property" for any other,
// twice per opening with the info and view outputs): those reach the editor as DPF's own key/value
// messages instead.
TEST(Lv2State, OpeningTheEditorSendsNoPatchSetForAPropertyTheHostCannotWrite) {
    const std::set<std::string> writable = writableProperties();
    ASSERT_EQ(writable, (std::set<std::string>{kSourceKey}));
    Lv2Module module;
    Lv2Host host;
    Lv2Instance plugin(module, host);
    plugin.activate();
    plugin.restore({{kSourceKey, {LV2_ATOM__Path, "/home/ana/frases/idea.mid"}}});
    plugin.run();
    plugin.sendUiHello();
    plugin.run();
    const Lv2Instance::OutputEvents sent = plugin.outputEvents();
    for (const std::string& property : sent.patchSetProperties)
        EXPECT_EQ(writable.count(property), 1u) << "patch:Set for " << property;
    EXPECT_EQ(sent.patchSetProperties, (std::vector<std::string>{kSourceKey}));
    const std::set<std::string> keys(sent.keyValueKeys.begin(), sent.keyValueKeys.end());
    EXPECT_EQ(keys.count("info"), 1u) << "the editor still hears of the outputs";
    EXPECT_EQ(keys.count("view"), 1u);
}

// A source file on disk that changes between reopenings: one short note at the given pitch.
void writeOneNoteFile(const std::string& path, int32_t pitch) {
    const std::vector<uint8_t> bytes = buildMidiFileBytes(phraseOf({{0, 0.2, pitch}}), kExportAll);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The saved phrase wins over the source file, also when the file changed on disk since the save:
// LV2 hands the path over after the phrase, so the file is never imported over it.
TEST(Lv2State, ReopeningKeepsTheSavedPhraseWhenTheFileChanged) {
    Lv2Module module;
    Lv2Host host;
    const std::string path = brinmoor::test::programScratchFolder() / "lv2-reopen-source.mid";
    const std::string notes = "90 4 4 3\n0 1 62 100 0 0 0\n1 1 66 100 0 1 0\n2 1 69 100 0 2 0\n";
    const StoredState project = {{"urn:distrho:locks", {LV2_ATOM__String, "0 2 "}},
                                 {"urn:distrho:notes", {LV2_ATOM__String, notes}},
                                 {kSourceKey, {LV2_ATOM__Path, path}}};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        writeOneNoteFile(path, 48 + round);
        Lv2Instance reopened(module, host);
        reopened.restore(project);
        // A fixed span is the point (the worker cannot be watched through LV2): an import of this
        // one-note file would be done within it.
        std::this_thread::sleep_for(brinmoor::test::scaled(std::chrono::milliseconds(60)));
        StoredState again = reopened.save();
        EXPECT_EQ(again["urn:distrho:notes"].value, notes);
        EXPECT_EQ(again["urn:distrho:locks"].value, "0 2 ");
        EXPECT_EQ(again[kSourceKey].value, path);
    }
    std::remove(path.c_str());
}

// ---- Reopening with the settings as an LV2 host hands them back ---------------------------------

constexpr uint32_t kKey = 0, kScale = 1, kPreserve = 6, kChords = 8, kStatus = 19, kDirty = 20;
// The defaults of the 18 input parameters, in index order (what a fresh host port holds).
constexpr float kDefaults[18] = {0, 1, 100, 70, 0, 100, 80, 0, 0, 1, 100, 0, -12, 0, 0, 1, 0, 0};

// Runs blocks until status and dirty are the wanted ones for a few blocks; false after ten seconds.
bool settlesAt(Lv2Instance& plugin, float status, float dirty) {
    int steady = 0;
    return brinmoor::test::waitFor(
        [&] {
            plugin.run();
            steady = plugin.control(kStatus) == status && plugin.control(kDirty) == dirty ? steady + 1 : 0;
            return steady >= 3;
        },
        std::chrono::seconds(10));
}

// A project saved after the proposals were made with key 9, scale 2, preserve 40, chords on and two
// locks reopens fifty times, with the settings on the ports before the restore, after it (a while
// later, with pauses) or half and half, and the source file changed on disk in between: each time
// the saved phrase and locks, and the proposals ready (status 3) and up to date (dirty 0).
TEST(Lv2State, EveryReopeningEndsWithTheSavedPhraseAndReadyProposals) {
    Lv2Module module;
    Lv2Host host;
    const std::string path = brinmoor::test::programScratchFolder() / "lv2-soak-source.mid";
    const std::string notes =
        "90 4 4 4\n0 1 62 100 0 0 0\n1 1 66 100 0 1 0\n2 1 69 100 0 2 0\n3 1 74 90 0 3 0\n";
    StoredState project;
    std::array<float, 18> settings{};
    {
        Lv2Instance saving(module, host);
        saving.activate();
        for (uint32_t i = 0; i < 18; ++i)
            saving.control(i) = kDefaults[i];
        saving.control(kKey) = 9;
        saving.control(kScale) = 2;
        saving.control(kPreserve) = 40;
        saving.control(kChords) = 1;
        saving.run();
        saving.restore({{"urn:distrho:notes", {LV2_ATOM__String, notes}},
                        {"urn:distrho:locks", {LV2_ATOM__String, "1 3 "}},
                        {kSourceKey, {LV2_ATOM__Path, path}}});
        ASSERT_TRUE(settlesAt(saving, 3, 0));
        project = saving.save();
        for (uint32_t i = 0; i < 18; ++i)
            settings[i] = saving.control(i);
    }
    std::mt19937 random(20);
    std::uniform_int_distribution<int> pause(0, 25);
    for (int round = 0; round < 50; ++round) {
        const int delivery = round % 3; // 0 before, 1 after, 2 half and half
        SCOPED_TRACE("reopening " + std::to_string(round) + ", delivery " + std::to_string(delivery));
        writeOneNoteFile(path, 40 + round);
        Lv2Instance reopened(module, host);
        reopened.activate();
        for (uint32_t i = 0; i < 18; ++i)
            reopened.control(i) = delivery == 0 || (delivery == 2 && i < 9) ? settings[i] : kDefaults[i];
        reopened.run();
        reopened.restore(project);
        for (uint32_t i = 0; i < 18; ++i) {
            if (reopened.control(i) == settings[i]) continue;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pause(random) / 4);
            while (std::chrono::steady_clock::now() < end)
                reopened.run();
            reopened.control(i) = settings[i];
            reopened.run();
        }
        ASSERT_TRUE(settlesAt(reopened, 3, 0))
            << "status " << reopened.control(kStatus) << " dirty " << reopened.control(kDirty);
        StoredState again = reopened.save();
        EXPECT_EQ(again["urn:distrho:notes"].value, notes);
        EXPECT_EQ(again["urn:distrho:locks"].value, "1 3 ");
        EXPECT_EQ(again[kSourceKey].value, path);
    }
    std::remove(path.c_str());
}

} // namespace
} // namespace brinmoor::test
