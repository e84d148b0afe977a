// SPDX-License-Identifier: ISC
// Time signatures a CLAP host may send while it plays: none of them may bring the host down, and
// bars and beats follow the time signature (beats counted in units of its denominator).

#include "ClapProbeParameters.h"
#include "ClapTestSupport.h"

#include <gtest/gtest.h>

namespace brinmoor::test {
namespace {

using hosts::Transport;

// One case: a time signature and a song position in quarter notes, with the bar, beat and tick the
// probe must report. Bar and beat count from 1, and a beat is one unit of the denominator, so 7/8
// at 3.25 quarters (6.5 eighths) gives bar 1, beat 7, tick 0.5 × 1920 = 960.
struct BarBeat {
    const char* what;
    uint16_t numerator;
    uint16_t denominator;
    double quarters; // song position in quarter notes
    bool valid;
    int bar;
    int beat;
    double tick; // of 1920 per beat
};

// The invalid cases expect bar 1, beat 1 and tick 0, plus the 4/4 fallback checked below. The
// pre-roll case expects that same start position, as at 0.0, and stays valid.
const BarBeat kPositions[] = {
    {"4/4 at the start", 4, 4, 0.0, true, 1, 1, 0},
    {"4/4 halfway through the second beat of bar 2", 4, 4, 5.5, true, 2, 2, 960},
    {"1/8: every eighth is a bar", 1, 8, 1.25, true, 3, 1, 960},
    {"3/16: a bar of three sixteenths", 3, 16, 1.0, true, 2, 2, 0},
    {"3/8: a bar and a half of quarters", 3, 8, 3.25, true, 3, 1, 960},
    {"7/8: bar 2, fourth eighth", 7, 8, 5.0, true, 2, 4, 0},
    {"7/8: last eighth of bar 1", 7, 8, 3.25, true, 1, 7, 960},
    {"4/4 in the pre-roll", 4, 4, -2.0, true, 1, 1, 0},
    {"numerator 0 has no bars", 0, 4, 5.0, false, 1, 1, 0},
    {"denominator 0 has no bars", 4, 0, 5.0, false, 1, 1, 0},
};

TEST(ClapTimeSignature, BarsAndBeatsFollowTheTimeSignature) {
    auto probe = newProbe();
    ASSERT_TRUE(probe->activate(48000.0, 1, 128));
    for (const BarBeat& p : kPositions) {
        SCOPED_TRACE(p.what);
        Transport t;
        t.songPosBeats = p.quarters;
        t.tsigNum = p.numerator;
        t.tsigDenom = p.denominator;
        // The probe publishes what the wrapper computed during this block as output parameters, so
        // each check below reads this block's result.
        ASSERT_EQ(probe->process(128, {}, &t).status, CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(probe->parameterValue(kProbeValid), p.valid ? 1.0 : 0.0);
        EXPECT_EQ(probe->parameterValue(kProbeBar), p.bar);
        EXPECT_EQ(probe->parameterValue(kProbeBeat), p.beat);
        // A missing value becomes NaN, which fails EXPECT_NEAR instead of ending the loop.
        EXPECT_NEAR(probe->parameterValue(kProbeTick).value_or(NAN), p.tick, 1e-3);
        if (p.valid) {
            EXPECT_EQ(probe->parameterValue(kProbeBeatsPerBar), p.numerator);
            EXPECT_EQ(probe->parameterValue(kProbeBeatType), p.denominator);
        } else {
            // With no usable bars, beats per bar and beat type are expected to be 4 and 4,
            // whatever numerator or denominator was sent.
            EXPECT_EQ(probe->parameterValue(kProbeBeatsPerBar), 4.0);
            EXPECT_EQ(probe->parameterValue(kProbeBeatType), 4.0);
        }
    }
}

TEST(ClapTimeSignature, TheAssistantPlaysThroughEveryTimeSignature) {
    // The list includes signatures without bars (0/4, 0/0) and the largest numerator a uint16_t
    // holds.
    const uint16_t signatures[][2] = {{1, 8}, {3, 16}, {3, 8}, {7, 8}, {4, 4}, {0, 4}, {0, 0}, {65535, 1}};
    auto plugin = newAssistant();
    ASSERT_TRUE(plugin->activate(44100.0, 1, 512));
    double quarters = 0.0;
    for (const auto& sig : signatures) {
        SCOPED_TRACE(testing::Message() << sig[0] << "/" << sig[1]);
        Transport t;
        t.tsigNum = sig[0];
        t.tsigDenom = sig[1];
        // a few blocks of a playing song at 120 BPM, one with a note
        for (int block = 0; block < 4; ++block) {
            t.songPosBeats = quarters;
            hosts::InputEvents notes;
            if (block == 1) notes.noteOn(0, G4).noteOff(200, G4);
            const hosts::ProcessResult r = plugin->process(512, notes, &t);
            ASSERT_EQ(r.status, CLAP_PROCESS_CONTINUE);
            ASSERT_TRUE(allFinite(r.outputs));
            // At 120 BPM two quarters pass each second, so one block of 512 frames at 44100 Hz
            // moves the song by 512 / 44100 × 2 ≈ 0.0232 quarters. The position keeps running from
            // one signature to the next.
            quarters += 512.0 / 44100.0 * 2.0;
        }
    }
}

} // namespace
} // namespace brinmoor::test
