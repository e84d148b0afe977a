// SPDX-License-Identifier: ISC
// The shipped VST3 module in the repository's VST3 host: a file imported through a state reports
// its key, scale and tempo to the host, and a project saved by the host reopens with its notes and
// locks.

#include "DpfStateBlob.h"
#include "Vst3SessionSuite.h"

#include "KeyDetection.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "ScratchFolder.h"
#include "StateTexts.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brinmoor::test {
namespace {

// Finds a parameter's expected entry by a linear search on its symbol. It throws for an unknown
// symbol, so a missing parameter fails the test instead of reading a wrong entry.
const ExpectedParameter& expected(const char* symbol) {
    for (const ExpectedParameter& e : kExpectedParameters)
        if (std::string(e.symbol) == symbol) return e;
    throw std::runtime_error(std::string("no parameter ") + symbol);
}

// restoreState takes bytes, so the string blob built from the key/value pairs is copied into a
// byte vector.
std::vector<uint8_t> statesBlob(const std::vector<std::pair<std::string, std::string>>& states) {
    const std::string s = brinmoor::test::dpfStateBlob(states);
    return std::vector<uint8_t>(s.begin(), s.end());
}

class Vst3EndToEnd : public Vst3SessionSuite {};

// The plain values the host was told of, per parameter, over the blocks run.
using Reports = std::map<v3_param_id, double>;

// Keeps the latest plain value of each parameter change in one process result; a later report
// overwrites an earlier one.
void take(vst3::Vst3Plugin& plugin, const vst3::ProcessResult& r, Reports& reports) {
    for (const vst3::ParameterPoint& p : r.changes)
        reports[p.id] = plugin.toPlain(p.id, p.normalized);
}

// The written phrase is at 96 BPM. Its key is found with the same reader and detector chain, then
// compared with what the plugin reports through parameter changes after importing the file named
// by a source state.
TEST_F(Vst3EndToEnd, ImportReportsKeyScaleAndTempoToTheHost) {
    Phrase tune =
        phraseOf({{0, 1, E4}, {1, 0.5, 66}, {1.5, 0.5, 68}, {2, 1, B4}, {3, 1, 73}, {4, 2, E4}}, 96.0);
    const std::string path = brinmoor::test::programScratchFolder() / "vst3-e2e-import.mid";
    {
        const std::vector<uint8_t> bytes = buildMidiFileBytes(tune, 0);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const DetectedKey key = detectKey(parseMidiFile(readMidiFileBytes(path)));

    auto plugin = session->instantiate();
    startProcessing(*plugin, 48000.0);
    ASSERT_EQ(plugin->restoreState(statesBlob({{"source", path}})), V3_OK);
    const v3_param_id status = parameterFor(*plugin, expected("status")).id;
    Reports reports;
    // Parameter changes reach the host only through process output, so each poll runs one
    // 512-frame block. It polls every 2 ms and gives up after 20 s.
    brinmoor::test::waitFor(
        [&] {
            if (reports.count(status) && reports[status] == 1.0) return true;
            vst3::ProcessBlock block;
            block.frames = 512;
            take(*plugin, plugin->process(block), reports);
            return false;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(2));
    ASSERT_EQ(reports[status], 1.0);
    // One more block collects changes reported after the status.
    vst3::ProcessBlock block;
    block.frames = 512;
    take(*plugin, plugin->process(block), reports);
    for (const auto& [symbol, value] :
         {std::pair<const char*, double>{"key", key.tonic}, {"scale", key.scale}, {"tempo", 96.0}}) {
        const vst3::ParameterInfo& p = parameterFor(*plugin, expected(symbol));
        ASSERT_EQ(reports.count(p.id), 1u) << symbol << " was not reported";
        EXPECT_NEAR(reports[p.id], value, 1e-3) << symbol;
        // The controller must hold the same value that was reported.
        EXPECT_NEAR(controllerValue(*plugin, p), value, 1e-3) << symbol;
    }
    std::remove(path.c_str());
}

// A project saved by one instance must reopen in another with identical notes and locks.
TEST_F(Vst3EndToEnd, ProjectRoundTripKeepsNotesAndLocks) {
    const Phrase tune = phraseOf({{0, 1, C4}, {1, 1, E4}, {2, 0.5, G4}, {2.5, 0.5, A4}, {3, 1, C5}});
    const std::string notes = formatNotesText(tune);
    std::vector<uint8_t> project;
    {
        auto plugin = session->instantiate();
        startProcessing(*plugin, 48000.0);
        // The locks are given before the notes, and the saved text keeps them as "1 4 ".
        ASSERT_EQ(plugin->restoreState(statesBlob({{"locks", "1 4 "}, {"notes", notes}})), V3_OK);
        project = plugin->saveState();
    }
    const vst3::DpfState saved = vst3::parseDpfState(project);
    // complete must be set before the states read from the saved blob are trusted.
    ASSERT_TRUE(saved.complete);
    EXPECT_EQ(saved.states.at("notes"), notes);
    EXPECT_EQ(saved.states.at("locks"), "1 4 ");

    // The same project is restored with chunk values 1<<20, 511 and 7. Each must give back the
    // saved notes and locks unchanged.
    for (int32_t chunk : {1 << 20, 511, 7}) {
        SCOPED_TRACE(chunk);
        auto reopened = session->instantiate();
        ASSERT_EQ(reopened->restoreState(project, chunk), V3_OK);
        const vst3::DpfState again = vst3::parseDpfState(reopened->saveState());
        EXPECT_EQ(again.states.at("notes"), notes);
        EXPECT_EQ(again.states.at("locks"), "1 4 ");
    }
}

} // namespace
} // namespace brinmoor::test
