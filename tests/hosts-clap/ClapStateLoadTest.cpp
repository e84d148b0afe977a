// SPDX-License-Identifier: ISC
// A CLAP host handing the plug-in a saved state that is empty, cut short or garbled (a damaged
// project file, a host bug): the load is refused and the instance stays exactly as it was.

#include "ClapTestSupport.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace brinmoor::test {
namespace {

// Zero-terminated fields, as DPF's state layout strings them together.
std::string fields(std::initializer_list<const char*> texts) {
    std::string bytes;
    for (const char* t : texts) {
        bytes += t;
        bytes += '\0';
    }
    return bytes;
}

const std::string kEnd = "\xfe";

struct BadState {
    const char* what;
    std::string bytes;
};

// Each would change the instance (a phrase, locks or settings) if any of it were applied.
const BadState kGarbled[] = {
    {"nothing at all", ""},
    {"only the terminator", kEnd},
    {"words, not a state", "C E G C, at 120, please"},
    {"a block of states never closed", fields({"__dpf_state_begin__", "locks", "0 "}) + kEnd},
    {"a key without its value", fields({"__dpf_state_begin__", "locks", "0 ", "source"}) + kEnd},
    {"parameters before states", fields({"__dpf_parameters_begin__", "key", "5", "__dpf_parameters_end__",
                                         "__dpf_state_begin__", "locks", "0 ", "__dpf_state_end__"}) +
                                     kEnd},
    {"a parameter that is not a number",
     fields({"__dpf_parameters_begin__", "seed", "77", "key", "cinco", "__dpf_parameters_end__"}) + kEnd},
    {"a sixth program",
     fields({"__dpf_program__", "5", "__dpf_state_begin__", "locks", "0 ", "__dpf_state_end__"}) + kEnd},
    {"a marker as a key",
     fields({"__dpf_state_begin__", "locks", "0 ", "__dpf_program__", "1", "__dpf_state_end__"}) + kEnd},
    {"more after the last block",
     fields({"__dpf_state_begin__", "locks", "0 ", "__dpf_state_end__", "seed", "7"}) + kEnd},
};

// Two projects on the desk: the one open (C major, its own locks and settings) and a saved one
// (D major, other locks, other settings) that a host will offer in damaged forms.
class ClapStateLoad : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string dMajor = writeDMajorPhrase("saved");
        auto saved = assistantHolding(dMajor, "0 2 ", {{2, 40}, {9, 4321}, {10, 96}, {7, 3}});
        savedProject = new std::string(saved->saveState().value_or(""));
        std::remove(dMajor.c_str());
    }
    static void TearDownTestSuite() { delete savedProject; }

    void SetUp() override {
        const std::string cMajor =
            brinmoor::test::programScratchFolder() / "clap_open_" + std::to_string(::getpid()) + ".mid";
        std::ofstream(cMajor, std::ios::binary) << midiFile(120.0, {C4, E4, G4, C5, G4, C4}, 480);
        open = assistantHolding(cMajor, "1 4 ", {{3, 20}, {9, 77}, {12, -20}});
        std::remove(cMajor.c_str());
        asItWas = heldByProject(*open);
        ASSERT_EQ(asItWas.at("locks"), "1 4 ");
        ASSERT_FALSE(savedProject->empty());
    }

    // Offers the bytes whole and in the small reads some hosts make; each load must be refused.
    void expectRefused(const std::string& bytes) {
        for (uint32_t chunk : {0u, 7u}) {
            SCOPED_TRACE("reads of " + std::to_string(chunk));
            const uint32_t rescans = open->hostCalls().paramsRescan;
            EXPECT_FALSE(open->loadState(bytes, chunk));
            EXPECT_EQ(heldByProject(*open), asItWas);
            EXPECT_EQ(open->hostCalls().paramsRescan, rescans) << "nothing changed for the host to re-read";
        }
    }

    static std::string* savedProject;
    std::unique_ptr<hosts::ClapPlugin> open;
    std::map<std::string, std::string> asItWas;
};

std::string* ClapStateLoad::savedProject = nullptr;

TEST_F(ClapStateLoad, RefusesAGarbledStateAndKeepsTheOpenProject) {
    for (const BadState& bad : kGarbled) {
        SCOPED_TRACE(bad.what);
        expectRefused(bad.bytes);
    }
}

TEST_F(ClapStateLoad, RefusesAProjectCutShortAndKeepsTheOpenProject) {
    const std::string& whole = *savedProject;
    // the last two bytes are the terminator and a closing zero: every cut before them loses data
    for (std::size_t length : {std::size_t{1}, std::size_t{40}, whole.size() / 2, whole.size() - 2}) {
        SCOPED_TRACE("first " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
        expectRefused(whole.substr(0, length));
    }
}

TEST_F(ClapStateLoad, TheWholeProjectStillReplacesTheOpenOne) {
    ASSERT_TRUE(open->loadState(*savedProject, 7));
    const auto saved = savedStates(*savedProject);
    const auto now = heldByProject(*open);
    EXPECT_EQ(now.at("notes"), saved.at("notes"));
    EXPECT_EQ(now.at("locks"), "0 2 ");
    EXPECT_EQ(now.at("parameter 9"), "4321");
    EXPECT_EQ(now.at("parameter 7"), "3");
}

} // namespace
} // namespace brinmoor::test
