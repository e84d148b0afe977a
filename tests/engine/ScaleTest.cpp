// SPDX-License-Identifier: ISC
#include "Scale.h"
#include "Music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

constexpr int32_t Do = 0, La = 9;

struct SnapCase {
    int32_t pitch, key, scale;
    bool preferUp;
    int32_t expected;
};

struct StepCase {
    int32_t pitch, steps, key, scale;
    int32_t expected;
};

} // namespace

TEST(Scale, MembershipFollowsTheIntervalsOfEachScale) {
    const struct {
        int32_t scale;
        std::vector<int32_t> intervals;
    } scales[] = {{kMajor, {0, 2, 4, 5, 7, 9, 11}},
                  {kNaturalMinor, {0, 2, 3, 5, 7, 8, 10}},
                  {kDorian, {0, 2, 3, 5, 7, 9, 10}},
                  {kMinorPentatonic, {0, 3, 5, 7, 10}},
                  {7, {0, 3, 5, 7, 10}}, // out-of-range values are the pentatonic
                  {-1, {0, 3, 5, 7, 10}}};
    for (const auto& s : scales)
        for (int32_t key = 0; key < 12; ++key)
            for (int32_t pitch = 0; pitch <= 127; ++pitch) {
                const int32_t interval = ((pitch - key) % 12 + 12) % 12;
                const bool expected =
                    std::find(s.intervals.begin(), s.intervals.end(), interval) != s.intervals.end();
                EXPECT_EQ(isInScale(pitch, key, s.scale), expected)
                    << "pitch " << pitch << " key " << key << " scale " << s.scale;
            }
}

TEST(Scale, SnapsToTheNearestScaleToneGoingDownOnTiesUnlessAskedUp) {
    const SnapCase cases[] = {
        {C4 + 1, Do, kMajor, false, C4}, // Do# in Do Mayor
        {C4 + 1, Do, kMajor, true, D4},
        {F4 + 1, Do, kMajor, false, F4}, // Fa# in Do Mayor
        {F4 + 1, Do, kMajor, true, G4},
        {E4, Do, kMajor, false, E4}, // already a scale tone
        {E4, Do, kMajor, true, E4},
        {E4, Do, kNaturalMinor, false, 63}, // Mi between Re# and Fa: down
        {E4, Do, kNaturalMinor, true, F4},
        {61, La, kMinorPentatonic, false, 60}, // C#: C below (1) beats D above (1) going down
        {61, La, kMinorPentatonic, true, D4},
        {127, Do, kMajor, false, 127}, // G9 is in Do Mayor
        {127, 1, kMajor, true, 126},   // Do# Mayor: nothing above 127, 126 (F#) is a tone
        {0, 2, kMajor, false, 1},      // Re Mayor: nothing below 0, 1 (C#) is a tone
        {0, 2, kMajor, true, 1},
    };
    for (const SnapCase& c : cases)
        EXPECT_EQ(snapToScale(c.pitch, c.key, c.scale, c.preferUp), c.expected)
            << "pitch " << c.pitch << " key " << c.key << " scale " << c.scale << " up " << c.preferUp;
}

TEST(Scale, SnappingStaysInsideTheMidiRangeAndLandsOnAScaleTone) {
    for (int32_t scale = 0; scale < 4; ++scale)
        for (int32_t key = 0; key < 12; ++key)
            for (int32_t pitch = 0; pitch <= 127; ++pitch)
                for (const bool up : {false, true}) {
                    const int32_t snapped = snapToScale(pitch, key, scale, up);
                    EXPECT_GE(snapped, 0);
                    EXPECT_LE(snapped, 127);
                    EXPECT_TRUE(isInScale(snapped, key, scale));
                    EXPECT_LE(std::abs(snapped - pitch), 2); // no scale leaves a gap wider than 3
                }
}

TEST(Scale, StepsWalkScaleDegreesAndStopAtTheEdgesOfTheRange) {
    const StepCase cases[] = {
        {C4, 2, Do, kMajor, E4},
        {C4, -1, Do, kMajor, 59},
        {C4 + 1, 0, Do, kMajor, C4}, // snapped, no step
        {127, 3, Do, kMajor, 127},   // every step above G9 is spent
        {1, -1, Do, kMajor, 0},      // 1 snaps to 0, the step below 0 is spent
        {57, 1, La, kMinorPentatonic, C4},
        {57, 2, La, kMinorPentatonic, D4},
        {C4 + 1, 1, Do, kMajor, D4}, // snaps down to C first, then one degree up
        {C4, -4, Do, kMajor, 53},
        {C4, 7, Do, kMajor, C5},
        {125, 2, Do, kMajor, 127}, // 125 (F) -> 127 (G), the second step is spent
        {2, -3, Do, kMajor, 0},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(stepInScale(c.pitch, c.steps, c.key, c.scale), c.expected)
            << "pitch " << c.pitch << " steps " << c.steps << " key " << c.key << " scale " << c.scale;
}

TEST(Scale, StepsUpThenDownReturnToTheSnappedPitchAwayFromTheEdges) {
    for (int32_t scale = 0; scale < 4; ++scale)
        for (int32_t key = 0; key < 12; ++key)
            for (int32_t pitch = 20; pitch <= 100; ++pitch)
                for (int32_t steps = 1; steps <= 4; ++steps) {
                    const int32_t home = snapToScale(pitch, key, scale, false);
                    const int32_t up = stepInScale(pitch, steps, key, scale);
                    EXPECT_TRUE(isInScale(up, key, scale));
                    EXPECT_GT(up, home);
                    EXPECT_EQ(stepInScale(up, -steps, key, scale), home);
                }
}
