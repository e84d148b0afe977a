// SPDX-License-Identifier: ISC
// Parameters as a VST3 host moves them: written through the controller and the processor, flushed
// while the transport stands still, saved with the project and restored into a fresh instance.

#include "Vst3SessionSuite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brinmoor::test {
namespace {

using vst3::ParameterInfo;
using vst3::ProcessBlock;
using vst3::ProcessResult;

const ExpectedParameter& expected(const char* symbol) {
    for (const ExpectedParameter& e : kExpectedParameters)
        if (std::string(e.symbol) == symbol) return e;
    throw std::runtime_error(std::string("no parameter ") + symbol);
}

// Tolerance for values that travel as normalised doubles and come back from a float.
double tolerance(const ExpectedParameter& e) {
    return e.stepped ? 0.0 : 1e-4 * (e.maximum - e.minimum);
}

class Vst3ParameterExchange : public Vst3SessionSuite {};

TEST_F(Vst3ParameterExchange, KeyIsWrittenAndReadLikeAnyParameter) {
    auto plugin = session->instantiate();
    startProcessing(*plugin, 48000.0);
    const ParameterInfo& key = parameterFor(*plugin, expected("key"));
    // D, then A, then back to C: every write lands in controller and processor.
    for (double tonic : {2.0, 9.0, 0.0}) {
        const double normalized = plugin->toNormalized(key.id, tonic);
        ASSERT_EQ(plugin->setNormalized(key.id, normalized), V3_OK) << "the controller accepts the key";
        ProcessBlock block;
        block.frames = 128;
        block.changes.push_back({key.id, 0, normalized});
        ASSERT_EQ(plugin->process(block).result, V3_OK);
        EXPECT_DOUBLE_EQ(controllerValue(*plugin, key), tonic);
        EXPECT_DOUBLE_EQ(processorValue(*plugin, "key"), tonic);
    }
}

TEST_F(Vst3ParameterExchange, KeyFollowsAnAutomationLane) {
    auto plugin = session->instantiate();
    startProcessing(*plugin, 48000.0);
    const ParameterInfo& key = parameterFor(*plugin, expected("key"));
    // A lane drawn over four blocks of 256 frames: C, then E a third into block 1, G and B in
    // block 2, and back to C at the start of block 3. Each block ends on its last point.
    struct LanePoint {
        int block;
        int32_t offset;
        double tonic;
    };
    const LanePoint lane[] = {{0, 0, 0.0}, {1, 90, 4.0}, {2, 10, 7.0}, {2, 200, 11.0}, {3, 0, 0.0}};
    for (int b = 0; b < 4; ++b) {
        ProcessBlock block;
        block.frames = 256;
        double last = -1.0;
        for (const LanePoint& p : lane)
            if (p.block == b) {
                block.changes.push_back({key.id, p.offset, plugin->toNormalized(key.id, p.tonic)});
                last = p.tonic;
            }
        ASSERT_EQ(plugin->process(block).result, V3_OK);
        SCOPED_TRACE("block " + std::to_string(b));
        EXPECT_DOUBLE_EQ(processorValue(*plugin, "key"), last);
        EXPECT_DOUBLE_EQ(controllerValue(*plugin, key), last);
    }
}

TEST_F(Vst3ParameterExchange, EveryInputParameterRoundTrips) {
    auto plugin = session->instantiate();
    startProcessing(*plugin, 44100.0);
    for (const ExpectedParameter& e : kExpectedParameters) {
        if (e.output) continue;
        SCOPED_TRACE(e.symbol);
        const ParameterInfo& p = parameterFor(*plugin, e);
        const double value = otherValue(e);
        ASSERT_EQ(writeParameter(*plugin, p, value).result, V3_OK);
        EXPECT_NEAR(controllerValue(*plugin, p), value, tolerance(e));
        EXPECT_NEAR(processorValue(*plugin, e.symbol), value, tolerance(e));
    }
}

TEST_F(Vst3ParameterExchange, ProjectSavedWithKeySevenRestoresSeven) {
    std::vector<uint8_t> project;
    {
        auto plugin = session->instantiate();
        startProcessing(*plugin, 48000.0);
        ASSERT_EQ(writeParameter(*plugin, parameterFor(*plugin, expected("key")), 7.0).result, V3_OK);
        project = plugin->saveState();
    }
    ASSERT_FALSE(project.empty());
    auto fresh = session->instantiate();
    ASSERT_EQ(fresh->restoreState(project), V3_OK);
    EXPECT_NE(fresh->handler().restartFlags() & V3_RESTART_PARAM_VALUES_CHANGED, 0)
        << "the host is told to read the parameters again";
    EXPECT_DOUBLE_EQ(controllerValue(*fresh, parameterFor(*fresh, expected("key"))), 7.0);
    EXPECT_DOUBLE_EQ(processorValue(*fresh, "key"), 7.0);
}

TEST_F(Vst3ParameterExchange, ProjectRestoresEveryInputParameter) {
    std::vector<uint8_t> project;
    std::vector<double> saved;
    {
        auto plugin = session->instantiate();
        startProcessing(*plugin, 48000.0);
        for (const ExpectedParameter& e : kExpectedParameters)
            if (!e.output) {
                ASSERT_EQ(writeParameter(*plugin, parameterFor(*plugin, e), otherValue(e)).result, V3_OK);
            }
        // What the processor kept (a later setting may have switched the preview off again).
        for (const ExpectedParameter& e : kExpectedParameters)
            if (!e.output) saved.push_back(processorValue(*plugin, e.symbol));
        project = plugin->saveState();
    }
    // Hosts hand the project over in reads of different sizes: whole, DPF's own 511-byte reads,
    // and shorter pieces than asked for.
    for (int32_t chunk : {1 << 20, 511, 200, 64, 7, 1}) {
        SCOPED_TRACE("reads of " + std::to_string(chunk) + " bytes");
        auto fresh = session->instantiate();
        ASSERT_EQ(fresh->restoreState(project, chunk), V3_OK);
        size_t i = 0;
        for (const ExpectedParameter& e : kExpectedParameters) {
            if (e.output) continue;
            SCOPED_TRACE(e.symbol);
            EXPECT_NEAR(controllerValue(*fresh, parameterFor(*fresh, e)), saved[i], tolerance(e));
            EXPECT_NEAR(processorValue(*fresh, e.symbol), saved[i], tolerance(e));
            ++i;
        }
    }
}

TEST_F(Vst3ParameterExchange, ZeroFrameFlushKeepsTheQuantizeChange) {
    auto plugin = session->instantiate();
    startProcessing(*plugin, 48000.0);
    const ExpectedParameter& quantize = expected("quantize");
    const ParameterInfo& p = parameterFor(*plugin, quantize);
    // The user turns "Ajustar ritmo" down to 25 % with the transport stopped: the host flushes.
    const ProcessResult r = writeParameter(*plugin, p, 25.0, 0);
    ASSERT_EQ(r.result, V3_OK);
    for (const auto& channel : r.outputs)
        EXPECT_TRUE(channel.empty()) << "a flush renders no audio";
    EXPECT_NEAR(processorValue(*plugin, "quantize"), 25.0, tolerance(quantize));
    EXPECT_NEAR(controllerValue(*plugin, p), 25.0, tolerance(quantize));
}

TEST_F(Vst3ParameterExchange, ZeroFrameFlushAppliesTheLastPointOfEachChange) {
    auto plugin = session->instantiate();
    startProcessing(*plugin, 44100.0);
    // A knob swept while stopped arrives as several points; the last one is where it rests.
    struct Sweep {
        const char* symbol;
        std::vector<double> values;
    };
    const std::vector<Sweep> sweeps = {
        {"swing", {10.0, 30.0, 45.0}}, {"key", {3.0, 5.0}}, {"tempo", {90.0, 132.0}}};
    ProcessBlock flush;
    flush.frames = 0;
    for (const Sweep& s : sweeps) {
        const ParameterInfo& p = parameterFor(*plugin, expected(s.symbol));
        for (double v : s.values)
            flush.changes.push_back({p.id, 0, plugin->toNormalized(p.id, v)});
    }
    ASSERT_EQ(plugin->process(flush).result, V3_OK);
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(s.symbol);
        EXPECT_NEAR(processorValue(*plugin, s.symbol), s.values.back(), tolerance(expected(s.symbol)));
    }
}

} // namespace
} // namespace brinmoor::test
