// SPDX-License-Identifier: ISC
// Parameter changes the plug-in makes by itself must reach a CLAP host as output events, in the
// same process call, or at the next parameter flush when the change happens outside processing.

#include "ClapProbeParameters.h"
#include "ClapTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace brinmoor::test {
namespace {

using hosts::InputEvents;
using hosts::ProcessResult;

InputEvents command() {
    InputEvents events;
    events.paramValue(0, kProbeCommand, 1.0);
    return events;
}

// The probe's state text that sets "request" to a value.
std::string requestState(const std::string& value) {
    return stateWith("request", value);
}

// A change the probe makes while handling an input event must leave in the same block's output
// events, with its own read-back parameters confirming that the change was asked for and went
// through.
TEST(ClapParameterReport, AChangeMadeInsideABlockIsReportedInThatBlock) {
    auto probe = newProbe();
    ASSERT_TRUE(probe->activate(48000.0, 1, 256));
    const ProcessResult r = probe->process(256, command());
    ASSERT_EQ(r.status, CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(probe->parameterValue(kProbeCanRequest), 1.0);
    EXPECT_EQ(probe->parameterValue(kProbeRequestResult), 1.0);
    EXPECT_EQ(lastReported(r.paramValues, kProbeTarget), kProbeTargetFromBlock);
    // The probe resets its command to 0 by itself, so that reset is a change the host must also be
    // told about.
    EXPECT_EQ(lastReported(r.paramValues, kProbeCommand), 0.0);
    // CLAP wants a block's output events sorted by time, and the block carries two reports here.
    EXPECT_TRUE(r.outputsInTimeOrder);
    EXPECT_EQ(probe->parameterValue(kProbeTarget), kProbeTargetFromBlock);

    // reported once: the following blocks carry no input parameter
    for (int block = 0; block < 3; ++block) {
        // These blocks have no input, so nothing new changes; lastReported gives NAN when a block
        // holds no event for the id, which means the target and command are not sent a second
        // time.
        const ProcessResult next = probe->process(256);
        EXPECT_TRUE(std::isnan(lastReported(next.paramValues, kProbeTarget)));
        EXPECT_TRUE(std::isnan(lastReported(next.paramValues, kProbeCommand)));
    }
}

TEST(ClapParameterReport, AChangeMadeOutsideProcessingWaitsForTheNextFlush) {
    auto probe = newProbe();
    // Loading state happens outside process, so there is no output queue; the probe can only ask
    // the host to flush, and it must ask exactly once.
    ASSERT_TRUE(probe->loadState(requestState("17")));
    EXPECT_EQ(probe->parameterValue(kProbeRequestResult), 1.0);
    EXPECT_EQ(probe->hostCalls().paramsRequestFlush, 1u) << "the host is asked for a flush";

    // The 17 comes from the state text "17" that the probe was given as its request.
    const auto flushed = probe->flushParameters();
    EXPECT_EQ(lastReported(flushed, kProbeTarget), 17.0);
    // Once a flush has delivered the pending report, a second flush has nothing left to send.
    EXPECT_TRUE(std::isnan(lastReported(probe->flushParameters(), kProbeTarget))) << "reported once";
}

TEST(ClapParameterReport, AChangeMadeOutsideProcessingIsReportedByTheNextBlock) {
    auto probe = newProbe();
    ASSERT_TRUE(probe->activate(44100.0, 1, 128));
    // The instance is active but this load is not inside a block, so the report waits for the next
    // process call.
    ASSERT_TRUE(probe->loadState(requestState("23.5")));
    const ProcessResult r = probe->process(128);
    EXPECT_EQ(lastReported(r.paramValues, kProbeTarget), 23.5);
    EXPECT_TRUE(r.outputsInTimeOrder);
    EXPECT_TRUE(std::isnan(lastReported(probe->process(128).paramValues, kProbeTarget)));
}

TEST(ClapParameterReport, AFullHostQueueDelaysTheReportButNeverLosesIt) {
    auto probe = newProbe();
    ASSERT_TRUE(probe->activate(48000.0, 1, 256));
    // A capacity of 0 makes the host's output queue refuse every event, yet the plug-in's own
    // value changes anyway.
    probe->setOutputEventCapacity(0);
    const ProcessResult full = probe->process(256, command());
    EXPECT_TRUE(full.paramValues.empty());
    EXPECT_EQ(probe->parameterValue(kProbeTarget), kProbeTargetFromBlock);

    // With room again, the next block must carry both reports the full queue held back, even
    // though that block has no input.
    probe->setOutputEventCapacity(UINT32_MAX);
    const ProcessResult next = probe->process(256);
    EXPECT_EQ(lastReported(next.paramValues, kProbeTarget), kProbeTargetFromBlock);
    EXPECT_EQ(lastReported(next.paramValues, kProbeCommand), 0.0);
}

} // namespace
} // namespace brinmoor::test
