// SPDX-License-Identifier: ISC
// The host-call trace as scripts/host-call-trace.sh reads it: a reopening's calls written in order,
// one line each, with the restore machine's states; a full trace drops calls and says how many.

#include "HostCallTrace.h"
#include "RestoreMachine.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace brinmoor {
namespace {

// The trace API takes restore states as their byte values.
uint8_t code(RestoreState s) {
    return static_cast<uint8_t>(s);
}

// The fields of each line after pid and instance.
std::vector<std::vector<std::string>> readLines(const std::string& path) {
    // Splits each line on tabs and keeps fields from the fourth on, so tests compare only the
    // call-specific fields.
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        lines.push_back(std::vector<std::string>(fields.begin() + 3, fields.end()));
    }
    return lines;
}

class HostCallTraceFile : public ::testing::Test {
  protected:
    // Points the trace output at this test's scratch file, overwriting any value already set,
    // before a trace is created.
    void SetUp() override { setenv("BRINMOOR_HOST_CALL_TRACE", path.c_str(), 1); }
    // Cleared so later tests write no trace file.
    void TearDown() override { unsetenv("BRINMOOR_HOST_CALL_TRACE"); }
    // Declared before path, so path is built from a folder that already exists.
    test::ScratchFolder folder{"brinmoor-host-call-trace"};
    std::string path = folder / "calls.trace";
};

TEST_F(HostCallTraceFile, AReopeningIsWrittenInOrderWithTheRestoreStates) {
    auto trace = std::make_unique<HostCallTrace>();
    trace->activated(code(RestoreState::Idle));
    // The number argument is the third field and the state given last is written before the new
    // state, e.g. notes, 116, Idle, ReceivingNotesLast.
    trace->record(TraceCall::State, code(RestoreState::ReceivingNotesLast), "notes", 116,
                  code(RestoreState::Idle));
    trace->record(TraceCall::State, code(RestoreState::ReceivingLocksOnly), "locks", 4,
                  code(RestoreState::ReceivingNotesLast));
    trace->block(code(RestoreState::ReceivingLocksOnly));
    trace->record(TraceCall::Parameter, code(RestoreState::ReceivingLocksOnly), nullptr, 0, 9.0f, true);
    // Only the first block after activation writes a line; the expected list has no line for this
    // one.
    trace->block(code(RestoreState::ReceivingLocksOnly)); // not the first block any more
    trace->record(TraceCall::RestoreJobEnded, code(RestoreState::SettlingLocksOnly), nullptr, 1);
    // Writing closes the trace with a destroyed line whose first field counts the dropped calls, 0
    // here.
    trace->writeFile();

    const std::vector<std::vector<std::string>> expected = {
        {"activate", "0", "0", "0", "Idle"},
        {"state", "notes", "116", "Idle", "ReceivingNotesLast"},
        {"state", "locks", "4", "ReceivingNotesLast", "ReceivingLocksOnly"},
        {"first-block", "0", "0", "0", "ReceivingLocksOnly"},
        {"parameter", "0", "9", "1", "ReceivingLocksOnly"},
        {"restore-job-end", "1", "0", "0", "SettlingLocksOnly"},
        {"destroyed", "0", "-", "-", "-"},
    };
    EXPECT_EQ(readLines(path), expected);
}

TEST_F(HostCallTraceFile, AFullTraceDropsFurtherCallsAndCountsThem) {
    auto trace = std::make_unique<HostCallTrace>();
    int calls = 0;
    // 20000 identical calls are more than the trace holds; whatever is not kept is counted.
    for (; calls < 20000; ++calls) // more than it holds: the rest is counted
        trace->record(TraceCall::Parameter, 0, nullptr, 12, -12.0f, false);
    trace->writeFile();
    const auto lines = readLines(path);
    ASSERT_GT(lines.size(), 1u);
    // The last line is the destroyed line, not a recorded call.
    const std::size_t kept = lines.size() - 1;
    EXPECT_EQ(lines.back()[0], "destroyed");
    EXPECT_EQ(std::stoul(lines.back()[1]) + kept, static_cast<std::size_t>(calls));
    // No activate call was recorded, so the first kept call is the first parameter record.
    EXPECT_EQ(lines.front()[0], "parameter");
}

} // namespace
} // namespace brinmoor
