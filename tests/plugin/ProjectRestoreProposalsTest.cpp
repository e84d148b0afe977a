// SPDX-License-Identifier: ISC
// A project reopened through DPF's exporter, however the host hands back its settings and states
// (settings before, after or among the states, with pauses between the calls), shows the very same
// three proposals as the instance that saved it, ready and up to date.

#include "MidiFileWriter.h"
#include "Music.h"
#include "ParameterIndex.h"
#include "PluginHarness.h"
#include "ProcessorProbe.h"
#include "ScratchFolder.h"
#include "StateTexts.h"
#include "StatusCode.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace brinmoor::test {
namespace {

namespace fs = std::filesystem;

// The saved note list keeps 12 significant digits.
constexpr double kBeatTolerance = 1e-9;

// A phrase in A, loosely played, with two notes struck together and one outside the key.
Phrase tuneInA() {
    return phraseOf({{0.02, 0.95, A4, 92},
                     {1.01, 0.48, C5, 78},
                     {1.49, 0.5, B4, 84},
                     {2.03, 0.9, E4, 70},
                     {3.0, 0.45, F4 + 1, 88}, // F#: outside A minor
                     {3.52, 0.5, G4, 74},
                     {4.0, 1.6, A4, 96},
                     {4.0, 1.6, E4, 60},
                     {6.01, 0.5, D4, 82},
                     {6.5, 1.3, C4 + 9, 90}},
                    96);
}

const std::vector<std::pair<ParameterIndex, float>> kSavedSettings = {
    {kKey, 9}, {kScale, 2}, {kPreserve, 40}, {kChords, 1}};
const std::vector<uint32_t> kLockedIds = {2, 6};

// What a host keeps of the plug-in: its input parameters, in index order, and the states it saves.
struct SavedProject {
    std::vector<float> parameters;
    std::vector<std::pair<std::string, std::string>> states; // in the order DPF stores them (by key)
};

float status(const PluginHarness& plugin) {
    return plugin.parameterValue(kStatus);
}
float dirty(const PluginHarness& plugin) {
    return plugin.parameterValue(kDirty);
}

// Waits until the worker has nothing left to do and the proposals are ready and up to date.
bool waitUntilReady(PluginHarness& plugin) {
    bool ready = false;
    waitFor(
        [&] {
            ready = ProcessorProbe::idle(plugin.processor()) &&
                    status(plugin) == float(kStatusProposalsReady) && dirty(plugin) == 0.0f;
            return ready || status(plugin) == float(kStatusFailed);
        },
        std::chrono::seconds(10), std::chrono::milliseconds(2));
    return ready;
}

bool waitForStatus(PluginHarness& plugin, StatusCode wanted) {
    return waitFor([&] { return status(plugin) == float(wanted); }, std::chrono::seconds(10),
                   std::chrono::milliseconds(2));
}

// Proposals 1..3, each read as the editor reads it: the variant section of the view text.
std::vector<Phrase> proposals(PluginHarness& plugin) {
    std::vector<Phrase> variants;
    for (int variant = 1; variant <= 3; ++variant) {
        plugin.setParameterValue(kVariation, float(variant));
        ViewCopies copies;
        EXPECT_EQ(parseViewText(plugin.processor().viewText(), copies), ViewReadResult::Read) << variant;
        variants.push_back(copies.resultView);
    }
    return variants;
}

void expectSameProposal(const Phrase& reopened, const Phrase& saved) {
    ASSERT_EQ(reopened.notes.size(), saved.notes.size());
    for (std::size_t i = 0; i < saved.notes.size(); ++i) {
        const Note& a = reopened.notes[i];
        const Note& b = saved.notes[i];
        SCOPED_TRACE("note " + std::to_string(i) + " (id " + std::to_string(b.id) + ")");
        EXPECT_EQ(a.pitch, b.pitch);
        EXPECT_EQ(a.velocity, b.velocity);
        EXPECT_EQ(a.channel, b.channel);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.isChord, b.isChord);
        EXPECT_NEAR(a.start, b.start, kBeatTolerance);
        EXPECT_NEAR(a.length, b.length, kBeatTolerance);
    }
}

// The user's session: import, settings, two locks, "GENERAR 3 PROPUESTAS", a look at each
// proposal, then the host saves the project.
struct SavingSession {
    std::vector<Phrase> proposals;
    SavedProject project;
};

SavingSession makeProject(const fs::path& source) {
    SavingSession session;
    PluginHarness plugin;
    plugin.setState("source", source.string());
    EXPECT_TRUE(waitForStatus(plugin, kStatusKeySuggested)) << plugin.stateValue("info");
    for (const auto& [index, value] : kSavedSettings)
        plugin.setParameterValue(index, value);
    for (uint32_t id : kLockedIds)
        plugin.setState("action", "lock:" + std::to_string(id));
    plugin.setState("generate", "");
    EXPECT_TRUE(waitUntilReady(plugin)) << plugin.stateValue("info");
    session.proposals = proposals(plugin);

    for (uint32_t index = 0; index < uint32_t(kInputParameterCount); ++index)
        session.project.parameters.push_back(plugin.parameterValue(index));
    for (const char* key : {"locks", "notes", "source"})
        session.project.states.emplace_back(key, plugin.stateValue(key));
    return session;
}

// ---- How a host hands a project back ------------------------------------------------------------

enum class Delivery { SettingsBefore, SettingsAfter, Interleaved };

struct DeliveryCase {
    Delivery delivery;
    const char* name;
};

const DeliveryCase kDeliveries[] = {
    {Delivery::SettingsBefore, "settings before the states"},
    {Delivery::SettingsAfter, "settings after the states"},
    {Delivery::Interleaved, "settings among the states"},
};

class Host {
  public:
    Host(PluginHarness& plugin, const SavedProject& project, std::mt19937& random)
        : plugin(plugin), project(project), random(random) {}

    void reopen(Delivery delivery) {
        const std::size_t count = project.parameters.size();
        switch (delivery) {
        case Delivery::SettingsBefore:
            sendSettings(0, count);
            sendStates(0, project.states.size());
            break;
        case Delivery::SettingsAfter:
            sendStates(0, project.states.size());
            sendSettings(0, count);
            break;
        case Delivery::Interleaved: {
            // a third of the settings, a state, the next third, a state...
            const std::size_t states = project.states.size();
            for (std::size_t s = 0; s < states; ++s) {
                sendSettings(count * s / states, count * (s + 1) / states);
                sendStates(s, s + 1);
            }
            break;
        }
        }
    }

  private:
    // A host that hands its calls over late: the random pause is the point.
    void pause() {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 25)(random)));
    }
    void sendSettings(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            plugin.setParameterValue(uint32_t(i), project.parameters[i]);
            if (i % 6 == 5) pause();
        }
    }
    void sendStates(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            plugin.setState(project.states[i].first, project.states[i].second);
            pause();
        }
    }

    PluginHarness& plugin;
    const SavedProject& project;
    std::mt19937& random;
};

TEST(ProjectRestoreProposals, EveryReopeningShowsTheSavedProposalsNoteForNote) {
    const test::ScratchFolder folder("brinmoor-restore");
    const fs::path& dir = folder.folder();
    const fs::path source = dir / "tune.mid";
    const std::vector<uint8_t> bytes = buildMidiFileBytes(tuneInA(), kExportAll);
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    const SavingSession saved = makeProject(source);
    ASSERT_EQ(saved.proposals.size(), 3u);
    for (const Phrase& proposal : saved.proposals)
        ASSERT_FALSE(proposal.notes.empty()) << "the saving instance shows its proposals";
    ASSERT_EQ(saved.project.states[0].second, "2 6 ") << "the two locks are saved";

    std::mt19937 random(20);
    for (int round = 0; round < 50; ++round) {
        const DeliveryCase& c = kDeliveries[round % 3];
        SCOPED_TRACE("reopening " + std::to_string(round) + ", " + c.name);
        PluginHarness reopened;
        Host(reopened, saved.project, random).reopen(c.delivery);
        ASSERT_TRUE(waitUntilReady(reopened)) << "status " << status(reopened) << " dirty " << dirty(reopened)
                                              << " " << reopened.stateValue("info");
        const std::vector<Phrase> shown = proposals(reopened);
        for (std::size_t v = 0; v < 3; ++v) {
            SCOPED_TRACE("proposal " + std::to_string(v + 1));
            expectSameProposal(shown[v], saved.proposals[v]);
        }
        // looking through the proposals changes nothing
        EXPECT_EQ(status(reopened), float(kStatusProposalsReady));
        EXPECT_EQ(dirty(reopened), 0.0f);
    }
}

} // namespace
} // namespace brinmoor::test
