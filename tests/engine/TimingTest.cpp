// SPDX-License-Identifier: ISC
#include "Timing.h"
#include "Music.h"
#include "NoteHash.h"
#include "Style.h"

#include <gtest/gtest.h>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// An exact compile-time comparison: 256 - 1/960 = 255.998958333..., the same finest step the
// length case "at least the finest step" expects.
static_assert(kLatestStart == 255.99895833333332, "latest start is 256 beats less the finest step");

// A note of `beats` at `start`, placed with the given amounts in one proposal.
Note placed(double start, double beats, TimingAmounts amounts, int index = 1, int32_t style = kSencilla,
            bool mutate = false, uint32_t hash = 0) {
    Note n;
    n.start = start;
    n.length = beats;
    // Only start and length are set before placing, so every other field of the note stays as Note
    // builds it.
    placeNote(n, amounts, index, style, mutate, hash);
    return n;
}

// The defaults, swing 0 and length 100, leave lengths unchanged, as the case with 1 beat at 100
// that stays 1 shows.
TimingAmounts amounts(double quantize, double swing = 0.0, double length = 100.0) {
    TimingAmounts a;
    a.quantize = quantize;
    a.swing = swing;
    a.length = length;
    return a;
}

struct StartCase {
    const char* what;
    double start, quantize, swing;
    int index;
    int32_t style;
    double expected;
};

struct LengthCase {
    const char* what;
    double start, beats, lengthAmount;
    int index;
    int32_t style;
    bool mutate;
    double expectedStart, expectedLength;
};

} // namespace

// Worked from the cases: at strength 50, 0.25 aims at 0.5 and lands at 0.25 + 0.25 * 0.5 = 0.375;
// swing delays an odd half beat by swing/200 of a beat, so 60 gives 0.5 -> 0.8 and 30 gives 2.5 ->
// 2.65; 1.3 first rounds to 1.5 and is then swung to 1.8; 255.9 would round to 256 and is held at
// kLatestStart.
TEST(Timing, StartsArePulledTowardTheGridWithSwingOnOddHalfBeats) {
    const StartCase cases[] = {
        {"a quarter rounds half away from zero", 0.25, 100, 0, 1, kSencilla, 0.5},
        {"0.74 goes to the nearer half beat", 0.74, 100, 0, 1, kSencilla, 0.5},
        {"half strength lands halfway", 0.25, 50, 0, 1, kSencilla, 0.375},
        {"full swing delays the off-beat eighth", 0.5, 100, 60, 1, kSencilla, 0.8},
        {"full swing leaves the beat alone", 1.0, 100, 60, 1, kSencilla, 1.0},
        {"no quantize, no swing", 0.5, 0, 60, 2, kSencilla, 0.5},
        {"no quantize keeps an odd start", 0.37, 0, 30, 3, kSuave, 0.37},
        {"Ritmica in proposal 3 uses quarter beats", 0.3, 100, 0, 3, kRitmica, 0.25},
        {"and ignores swing there", 0.3, 100, 60, 3, kRitmica, 0.25},
        {"Ritmica in proposal 2 keeps the half-beat grid", 0.3, 100, 0, 2, kRitmica, 0.5},
        {"half swing at full strength", 2.5, 100, 30, 1, kTensa, 2.65},
        {"swing follows the grid point, not the note", 1.3, 100, 60, 1, kSencilla, 1.8},
        {"a start before the phrase is clamped to zero", -0.3, 100, 0, 1, kSencilla, 0.0},
        {"the last half beat cannot be reached", 255.9, 100, 0, 1, kSencilla, kLatestStart},
    };
    // Every note is half a beat long, so only the start is under test, and EXPECT_DOUBLE_EQ allows
    // the few ulps of rounding the swing arithmetic can leave.
    for (const StartCase& c : cases)
        EXPECT_DOUBLE_EQ(placed(c.start, 0.5, amounts(c.quantize, c.swing), c.index, c.style).start,
                         c.expected)
            << c.what;
}

// ~kRhythmPushBit sets every other bit, which shows that only this one bit of the hash triggers
// the quarter-beat push.
TEST(Timing, TheRitmicaPushDelaysMutatedNotesOfProposalTwoWithHashBit20) {
    const TimingAmounts full = amounts(100);
    EXPECT_EQ(placed(1.0, 1, full, 2, kRitmica, true, kRhythmPushBit).start, 1.25);
    EXPECT_EQ(placed(1.0, 1, full, 2, kRitmica, true, ~kRhythmPushBit).start, 1.0);
    EXPECT_EQ(placed(1.0, 1, full, 2, kRitmica, false, kRhythmPushBit).start, 1.0); // not mutated
    EXPECT_EQ(placed(1.0, 1, full, 3, kRitmica, true, kRhythmPushBit).start, 1.0);  // proposal 3
    EXPECT_EQ(placed(1.0, 1, full, 2, kSuave, true, kRhythmPushBit).start, 1.0);    // other style
    // The push is part of the target, so half strength moves the note halfway to it.
    EXPECT_EQ(placed(1.0, 1, amounts(50), 2, kRitmica, true, kRhythmPushBit).start, 1.125);
}

// Worked from the cases: a note of 10 beats at 250 is cut to 6 so it ends at 256; Suave multiplies
// by 1.15, so 2 beats at 255 would reach 257.3 and are cut to 1; Sencilla rounds 0.75 (1.5 half
// beats) up to 1.0, and rounds 0.2 down to nothing before raising it to 0.125.
TEST(Timing, LengthsAreScaledClampedAndShapedByTheStyleOfMutatedNotes) {
    const LengthCase cases[] = {
        {"175 % stretches", 0, 1, 175, 1, kSencilla, false, 0, 1.75},
        {"25 % shortens", 0, 1, 25, 1, kSencilla, false, 0, 0.25},
        {"at most 16 beats", 0, 20, 100, 1, kSencilla, false, 0, 16},
        {"never past beat 256", 250, 10, 100, 1, kSencilla, false, 250, 6},
        {"at least the finest step", 0, 1e-9, 100, 1, kSencilla, false, 0, 1.0 / 960.0},
        {"Sencilla rounds a mutated length to half beats", 0, 0.8, 100, 2, kSencilla, true, 0, 1.0},
        {"Sencilla rounds a quarter and a half away from zero", 0, 0.75, 100, 3, kSencilla, true, 0, 1.0},
        {"Sencilla keeps at least an eighth of a beat", 0, 0.2, 100, 3, kSencilla, true, 0, 0.125},
        {"Sencilla leaves unmutated notes alone", 0, 0.8, 100, 2, kSencilla, false, 0, 0.8},
        {"Suave stretches mutated notes", 0, 1, 100, 2, kSuave, true, 0, 1.15},
        {"Suave stops at 8 beats", 0, 10, 100, 3, kSuave, true, 0, 8},
        {"Ritmica keeps the length", 0, 0.8, 100, 3, kRitmica, true, 0, 0.8},
        {"Tensa keeps the length", 0, 0.8, 100, 3, kTensa, true, 0, 0.8},
        {"shaping is cut at beat 256 too", 255, 2, 100, 3, kSuave, true, 255, 1},
    };
    for (const LengthCase& c : cases) {
        // Every start is a whole beat at full quantize with no swing, so the start does not move
        // and the length can be checked alone; the hash stays 0.
        const Note n = placed(c.start, c.beats, amounts(100, 0, c.lengthAmount), c.index, c.style, c.mutate);
        EXPECT_DOUBLE_EQ(n.start, c.expectedStart) << c.what;
        EXPECT_DOUBLE_EQ(n.length, c.expectedLength) << c.what;
    }
}

TEST(Timing, PitchVelocityAndIdentityAreLeftAlone) {
    Note n;
    n.start = 3.3;
    n.length = 0.7;
    n.pitch = E4;
    n.velocity = 77;
    n.channel = 5;
    n.id = 42;
    // Every amount is nonzero and every hash bit is set, so every path that could change timing is
    // active, and still only start and length may change.
    placeNote(n, amounts(100, 60, 150), 3, kSuave, true, 0xFFFFFFFFu);
    EXPECT_EQ(n.pitch, E4);
    EXPECT_EQ(n.velocity, 77);
    EXPECT_EQ(n.channel, 5);
    EXPECT_EQ(n.id, 42u);
    // isChord is never assigned in this test and must still read 0 after placing.
    EXPECT_EQ(n.isChord, 0);
}
