// SPDX-License-Identifier: ISC
#include "ParameterTable.h"
#include "ProcessorTestSupport.h"

#include <cmath>
#include <limits>

namespace brinmoor {
namespace {

using namespace test;
using P = ProcessorProbe;

// takePendingHostUpdates returns one bit per parameter index; this is the play parameter's bit.
constexpr uint64_t kPlayBit = uint64_t{1} << kPlay;

TEST(ProcessorParameters, FreshProcessorReportsDefaults) {
    AssistantProcessor p;
    // A fresh processor has no proposals yet, so it reports dirty.
    EXPECT_EQ(p.getParameterValue(kDirty), 1.0f);
    EXPECT_EQ(p.getParameterValue(kStatus), 0.0f);
    EXPECT_EQ(p.getParameterValue(kPosition), 0.0f);
    EXPECT_EQ(p.getParameterValue(kOutPeak), -90.0f);
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        EXPECT_EQ(p.getParameterValue(i), kParameters[i].defaultValue) << kParameters[i].symbol;
    // Index 22 and an index far past the table both read 0.
    EXPECT_EQ(p.getParameterValue(22), 0.0f);
    EXPECT_EQ(p.getParameterValue(1000), 0.0f);
    EXPECT_EQ(p.takePendingHostUpdates(), 0u);
}

// Integers round half away from zero and then clamp: key 4.5 gives 5, key 11.6 rounds to 12 and
// clamps to 11, seed 7.5 gives 8; kCorrect and kTempo keep fractions. Non-finite values are not
// clamped: key's NaN and +inf give 0 and tempo's -inf gives 100, above its minimum of 30, while
// the finite 1e30 clamps swing to 60.
TEST(ProcessorParameters, ValuesAreClampedAndIntegersRoundedHalfAwayFromZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        uint32_t index;
        float value;
        float stored;
    };
    const Row rows[] = {
        {kKey, 4.5f, 5.0f},       {kKey, -0.4f, 0.0f},        {kKey, 11.6f, 11.0f},
        {kKey, 2.49f, 2.0f},      {kSeed, 12000.0f, 9999.0f}, {kSeed, 7.5f, 8.0f},
        {kCorrect, 55.5f, 55.5f}, {kLength, 10.0f, 25.0f},    {kLevel, -40.0f, -36.0f},
        {kLevel, 3.0f, 0.0f},     {kTempo, 29.0f, 30.0f},     {kTempo, 132.5f, 132.5f},
        {kChords, 0.5f, 1.0f},    {kVariation, 2.5f, 3.0f},   {kKey, nan, 0.0f},
        {kKey, inf, 0.0f},        {kTempo, -inf, 100.0f},     {kSwing, 1e30f, 60.0f},
    };
    for (const Row& r : rows) {
        AssistantProcessor p;
        p.setParameterValue(r.index, r.value);
        EXPECT_EQ(p.getParameterValue(r.index), r.stored) << kParameters[r.index].symbol << " " << r.value;
    }
}

TEST(ProcessorParameters, OutputsAndUnknownIndexesCannotBeSet) {
    AssistantProcessor p;
    // Indexes 18 to 21 are outputs and 25 is past the table: setting them leaves the revision at 0
    // and the outputs at their start values.
    for (uint32_t index : {18u, 19u, 20u, 21u, 25u}) {
        p.setParameterValue(index, 5.0f);
        EXPECT_EQ(P::revision(p), 0);
    }
    EXPECT_EQ(p.getParameterValue(kPosition), 0.0f);
    EXPECT_EQ(p.getParameterValue(kStatus), 0.0f);
    EXPECT_EQ(p.getParameterValue(kOutPeak), -90.0f);
    EXPECT_EQ(p.getParameterValue(25), 0.0f);
}

// Each row starts from a processor with fresh proposals (not dirty) and the preview running.
TEST(ProcessorParameters, SideEffectsOfEachChange) {
    struct Row {
        uint32_t index;
        float value;
        bool marksDirty; // and moves the revision
        bool stopsPreview;
    };
    // Writing the current value changes nothing; key, correct, seed and chords mark dirty and stop
    // the preview; variation and record stop it without marking dirty; style, tempo, sound, level,
    // loop, bypass and play do neither.
    const Row rows[] = {
        {kKey, 3.0f, true, true},        {kKey, 0.0f, false, false}, // the current value: nothing
        {kCorrect, 50.0f, true, true},   {kSeed, 2.0f, true, true},        {kChords, 1.0f, true, true},
        {kStyle, 0.0f, false, false},    {kTempo, 140.0f, false, false},   {kSound, 2.0f, false, false},
        {kLevel, -3.0f, false, false},   {kLoop, 0.0f, false, false},      {kBypass, 1.0f, false, false},
        {kVariation, 2.0f, false, true}, {kVariation, 0.0f, false, false}, {kRecord, 1.0f, false, true},
        {kRecord, 0.0f, false, false},   {kPlay, 1.0f, false, false},
    };
    for (const Row& r : rows) {
        AssistantProcessor p;
        restorePhrase(p, tuneInC());
        P::settleRestore(p); // the changes below are the user's
        ASSERT_FALSE(P::dirty(p));
        // Starts the preview, so each row can show whether its change stops it.
        p.setParameterValue(kPlay, 1.0f);
        const int32_t revision = P::revision(p);
        // Drains updates from the setup, so the check below sees only this row's change.
        p.takePendingHostUpdates();

        p.setParameterValue(r.index, r.value);
        const std::string row = std::string(kParameters[r.index].symbol) + " " + std::to_string(r.value);
        EXPECT_EQ(P::dirty(p), r.marksDirty) << row;
        EXPECT_EQ(p.getParameterValue(kDirty), r.marksDirty ? 1.0f : 0.0f) << row;
        EXPECT_EQ(P::revision(p), revision + (r.marksDirty ? 1 : 0)) << row;
        EXPECT_EQ(p.getParameterValue(kPlay), r.stopsPreview ? 0.0f : 1.0f) << row;
        EXPECT_EQ(p.takePendingHostUpdates(), r.stopsPreview ? kPlayBit : 0u) << row;
    }
}

TEST(ProcessorParameters, RecordStopsThePreviewEvenWhenAlreadyOn) {
    AssistantProcessor p;
    p.setParameterValue(kRecord, 1.0f);
    p.setParameterValue(kPlay, 1.0f);
    // Record is already 1, yet setting it again stops the running preview and reports the play
    // bit.
    p.setParameterValue(kRecord, 1.0f);
    EXPECT_EQ(p.getParameterValue(kPlay), 0.0f);
    EXPECT_EQ(p.takePendingHostUpdates(), kPlayBit);
    // Stopping a preview that is not running reports nothing.
    p.setParameterValue(kRecord, 1.0f);
    EXPECT_EQ(p.takePendingHostUpdates(), 0u);
}

TEST(ProcessorParameters, ProgramsSelectTheStyle) {
    AssistantProcessor p;
    restorePhrase(p, tuneInC());
    P::settleRestore(p); // the program below is the user's choice
    p.setParameterValue(kPlay, 1.0f);
    const int32_t revision = P::revision(p);
    // Unlike setting kStyle directly, loading a program marks dirty, moves the revision and stops
    // the preview.
    p.loadProgram(2);
    EXPECT_EQ(p.getParameterValue(kStyle), 2.0f);
    EXPECT_TRUE(P::dirty(p));
    EXPECT_EQ(P::revision(p), revision + 1);
    EXPECT_EQ(p.getParameterValue(kPlay), 0.0f);

    p.loadProgram(4);
    // Programs 4 and 100 are ignored: the style stays 2 and the revision does not move.
    p.loadProgram(100);
    EXPECT_EQ(p.getParameterValue(kStyle), 2.0f);
    EXPECT_EQ(P::revision(p), revision + 1);
    p.loadProgram(0);
    EXPECT_EQ(p.getParameterValue(kStyle), 0.0f);
}

} // namespace
} // namespace brinmoor
