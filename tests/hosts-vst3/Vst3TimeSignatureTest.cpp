// SPDX-License-Identifier: ISC
// Time signatures a DAW may send while its transport runs: the plug-in survives every one, and the
// wrapper's bar/beat position (read through a probe instrument) is the musical one.

#include "ProcessContext.h"
#include "Vst3Session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brinmoor::test {
namespace {

using vst3::musicalContext;
using vst3::ProcessBlock;
using vst3::ProcessResult;

// A spot in a bar: `fraction` of the way through beat `beat` of bar `bar` (beats count the
// time signature's denominator).
struct BarSpot {
    int32_t numerator;
    int32_t denominator;
    int bar;
    int beat;
    double fraction;

    double beatQuarters() const { return 4.0 / denominator; }
    double quarters() const {
        return (bar - 1) * numerator * beatQuarters() + (beat - 1 + fraction) * beatQuarters();
    }
};

const BarSpot kSpots[] = {
    {1, 8, 5, 1, 0.5},   // one-eighth bars: DPF 1.6 divided by zero here
    {3, 16, 4, 3, 0.25}, // three sixteenths
    {2, 16, 2, 2, 0.5},  // two sixteenths
    {3, 8, 2, 2, 0.5},   // waltz in eighths: DPF 1.6 counted one-quarter bars
    {7, 8, 3, 6, 0.75},  // seven eighths
    {4, 4, 2, 4, 0.5},   // common time
    {6, 8, 9, 1, 0.0},   // downbeat of a compound bar
};

struct OddSignature {
    int32_t numerator;
    int32_t denominator;
};

// Signatures no score has but a host may still send.
const OddSignature kOddSignatures[] = {{0, 4}, {4, 0}, {0, 0}, {-3, 4}, {3, -8}};

double readOutput(vst3::Vst3Plugin& probe, const char* name) {
    const vst3::ParameterInfo* p = probe.findParameter(name);
    if (p == nullptr) throw std::runtime_error(std::string("the probe has no output ") + name);
    return probe.toPlain(p->id, probe.normalized(p->id));
}

ProcessResult playAt(vst3::Vst3Plugin& plugin, double quarters, int32_t numerator, int32_t denominator) {
    ProcessBlock block;
    block.frames = 256;
    block.context = musicalContext(plugin.sampleRate(), 120.0, quarters, numerator, denominator);
    return plugin.process(block);
}

bool allFinite(const ProcessResult& r) {
    for (const auto& channel : r.outputs)
        for (float s : channel)
            if (!std::isfinite(s)) return false;
    return true;
}

class Vst3TimeSignatures : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        product = new Vst3Session(BRINMOOR_VST3_BUNDLE);
        probe = new Vst3Session(BRINMOOR_TIME_PROBE_BUNDLE);
    }
    static void TearDownTestSuite() {
        delete probe;
        delete product;
        probe = product = nullptr;
    }
    static Vst3Session* product;
    static Vst3Session* probe;
};
Vst3Session* Vst3TimeSignatures::product = nullptr;
Vst3Session* Vst3TimeSignatures::probe = nullptr;

TEST_F(Vst3TimeSignatures, InstrumentKeepsPlayingThroughEveryMeter) {
    auto plugin = product->instantiate();
    startProcessing(*plugin, 48000.0);
    for (const BarSpot& s : kSpots) {
        SCOPED_TRACE(std::to_string(s.numerator) + "/" + std::to_string(s.denominator));
        const ProcessResult r = playAt(*plugin, s.quarters(), s.numerator, s.denominator);
        EXPECT_EQ(r.result, V3_OK);
        EXPECT_TRUE(allFinite(r));
    }
    for (const OddSignature& s : kOddSignatures) {
        SCOPED_TRACE(std::to_string(s.numerator) + "/" + std::to_string(s.denominator));
        const ProcessResult r = playAt(*plugin, 6.5, s.numerator, s.denominator);
        EXPECT_EQ(r.result, V3_OK);
        EXPECT_TRUE(allFinite(r));
    }
}

TEST_F(Vst3TimeSignatures, BarAndBeatFollowTheMeter) {
    auto plugin = probe->instantiate();
    startProcessing(*plugin, 44100.0);
    for (const BarSpot& s : kSpots) {
        SCOPED_TRACE(std::to_string(s.numerator) + "/" + std::to_string(s.denominator) + " bar " +
                     std::to_string(s.bar) + " beat " + std::to_string(s.beat));
        ASSERT_EQ(playAt(*plugin, s.quarters(), s.numerator, s.denominator).result, V3_OK);
        EXPECT_EQ(readOutput(*plugin, "valid"), 1.0);
        EXPECT_NEAR(readOutput(*plugin, "bar"), s.bar, 0.01);
        EXPECT_NEAR(readOutput(*plugin, "beat"), s.beat, 0.01);
        EXPECT_NEAR(readOutput(*plugin, "tick"), s.fraction * 1920.0, 0.01);
        EXPECT_NEAR(readOutput(*plugin, "beatsperbar"), s.numerator, 0.01);
        EXPECT_NEAR(readOutput(*plugin, "beattype"), s.denominator, 0.01);
    }
}

TEST_F(Vst3TimeSignatures, ImpossibleMeterCountsAsNoMeter) {
    auto plugin = probe->instantiate();
    startProcessing(*plugin, 48000.0);
    for (const OddSignature& s : kOddSignatures) {
        SCOPED_TRACE(std::to_string(s.numerator) + "/" + std::to_string(s.denominator));
        ASSERT_EQ(playAt(*plugin, 3.0, 4, 4).result, V3_OK); // a sound position first
        ASSERT_EQ(playAt(*plugin, 6.5, s.numerator, s.denominator).result, V3_OK);
        EXPECT_EQ(readOutput(*plugin, "valid"), 0.0);
        EXPECT_NEAR(readOutput(*plugin, "bar"), 1.0, 0.01);
        EXPECT_NEAR(readOutput(*plugin, "beat"), 1.0, 0.01);
    }
}

} // namespace
} // namespace brinmoor::test
