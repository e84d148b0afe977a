// SPDX-License-Identifier: ISC
#include "GuideSynth.h"
#include "LiteralGuideSynth.h"
#include "Music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

constexpr double kRate = 48000.0;
constexpr double kTwoPi = 6.283185307179586476925286766559;
const double kSilenceLevelLog = std::log(3e-5);

GuideSynth synthAt(double rate) {
    GuideSynth synth;
    synth.setSampleRate(rate);
    return synth;
}

// Renders until no voice is left (or the limit passes); returns the number of samples rendered.
long renderUntilSilent(GuideSynth& synth, int sound, long limit) {
    long n = 0;
    while (synth.activeVoiceCount() > 0 && n < limit) {
        synth.renderSample(sound);
        ++n;
    }
    return n;
}

void render(GuideSynth& synth, int sound, long samples) {
    for (long i = 0; i < samples; ++i)
        synth.renderSample(sound);
}

} // namespace

TEST(GuideSynthPool, SilentWithoutVoicesAndAfterRateChange) {
    GuideSynth synth = synthAt(kRate);
    for (int sound = 0; sound < 3; ++sound)
        EXPECT_EQ(synth.renderSample(sound), 0.0f);
    synth.startVoice(C4, 0, 100);
    EXPECT_NE(synth.renderSample(0) + synth.renderSample(0), 0.0f);
    synth.setSampleRate(44100.0);
    EXPECT_EQ(synth.activeVoiceCount(), 0);
    EXPECT_EQ(synth.renderSample(0), 0.0f);
}

TEST(GuideSynthPool, SixtyFifthNoteTakesTheQuietestVoice) {
    // All levels equal: the first voice of the pool is taken over.
    GuideSynth equal = synthAt(kRate);
    for (int i = 0; i < 64; ++i)
        equal.startVoice(36 + i, 0, 100);
    equal.startVoice(A4 + 30, 3, 90);
    EXPECT_EQ(equal.voice(0).note, A4 + 30);
    EXPECT_EQ(equal.voice(0).channel, 3);
    EXPECT_EQ(equal.voice(0).serial, 65u);
    EXPECT_FALSE(equal.voice(0).released);
    EXPECT_EQ(equal.activeVoiceCount(), 64);

    // Voice 20 released earlier than the others has decayed furthest: it is the one stolen.
    GuideSynth decayed = synthAt(kRate);
    for (int i = 0; i < 64; ++i)
        decayed.startVoice(36 + i, 0, 100);
    decayed.releaseVoice(36 + 20, 0);
    render(decayed, kPianoGuide, 100);
    decayed.startVoice(C5, 1, 64);
    EXPECT_EQ(decayed.voice(20).note, C5);
    EXPECT_EQ(decayed.voice(20).envelope, 1.0f);
    EXPECT_FALSE(decayed.voice(20).released);
    EXPECT_EQ(decayed.voice(20).velocity, 64.0f / 127.0f);
}

TEST(GuideSynthPool, FreedVoiceIsReusedInPoolOrder) {
    GuideSynth synth = synthAt(kRate);
    synth.startVoice(C4, 0, 100);
    synth.startVoice(E4, 0, 100);
    synth.startVoice(G4, 0, 100);
    synth.releaseVoice(C4, 0);
    renderUntilSilent(synth, kPianoGuide, static_cast<long>(kRate)); // only C4 dies within a second
    EXPECT_EQ(synth.activeVoiceCount(), 2);
    synth.startVoice(B4, 0, 100);
    EXPECT_EQ(synth.voice(0).note, B4);
    synth.startVoice(D4, 0, 100);
    EXPECT_EQ(synth.voice(3).note, D4);
}

TEST(GuideSynthPool, RepeatedNoteOnsStackAndNoteOffsEndTheOldestFirst) {
    GuideSynth synth = synthAt(kRate);
    synth.startVoice(E4, 2, 100);
    synth.startVoice(E4, 2, 80);
    synth.startVoice(E4, 5, 70); // same key, other channel: a different note
    synth.releaseVoice(E4, 2);
    EXPECT_TRUE(synth.voice(0).released);
    EXPECT_FALSE(synth.voice(1).released);
    EXPECT_FALSE(synth.voice(2).released);
    synth.releaseVoice(E4, 2);
    EXPECT_TRUE(synth.voice(1).released);
    EXPECT_FALSE(synth.voice(2).released);
}

TEST(GuideSynthPool, NoteOffsThatMatchNothingChangeNothing) {
    struct Case {
        const char* what;
        int32_t note;
        int32_t channel;
        bool releaseAllFirst;
    };
    const Case cases[] = {
        {"other key", D4, 0, false},
        {"other channel", C4, 1, false},
        {"already released by release-all", C4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuideSynth synth = synthAt(kRate);
        synth.startVoice(C4, 0, 100);
        synth.startVoice(G4, 0, 100);
        if (c.releaseAllFirst) synth.releaseAll();
        std::vector<bool> before;
        for (int i = 0; i < 2; ++i)
            before.push_back(synth.voice(i).released);
        synth.releaseVoice(c.note, c.channel);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(synth.voice(i).released, before[static_cast<std::size_t>(i)]);
        EXPECT_EQ(synth.serialCounter(), 2u);
    }
}

TEST(GuideSynthVoice, IncrementFollowsEqualTemperamentAndHarmonicsStayBelowNyquist) {
    GuideSynth at48 = synthAt(48000.0);
    at48.startVoice(A4, 0, 127);
    EXPECT_DOUBLE_EQ(at48.voice(0).increment, kTwoPi * 440.0 / 48000.0);

    // Note 127 at 44.1 kHz (about 12544 Hz): both harmonics would pass 2.8 rad per sample, so the
    // piano sound equals the pure sine sample for sample.
    GuideSynth piano = synthAt(44100.0);
    GuideSynth sine = synthAt(44100.0);
    piano.startVoice(127, 0, 100);
    sine.startVoice(127, 0, 100);
    EXPECT_NEAR(piano.voice(0).increment, kTwoPi * 12543.85 / 44100.0, 1e-4);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(piano.renderSample(kPianoGuide), sine.renderSample(kSoftSine)) << "sample " << i;

    // An octave lower the second and third harmonics are audible again.
    GuideSynth lowPiano = synthAt(44100.0);
    GuideSynth lowSine = synthAt(44100.0);
    lowPiano.startVoice(A4, 0, 100);
    lowSine.startVoice(A4, 0, 100);
    double difference = 0.0;
    for (int i = 0; i < 200; ++i)
        difference += std::fabs(lowPiano.renderSample(kPianoGuide) - lowSine.renderSample(kSoftSine));
    EXPECT_GT(difference, 1.0);
}

TEST(GuideSynthVoice, DecayFactorsFollowTheTimeConstants) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        GuideSynth synth = synthAt(rate);
        EXPECT_EQ(synth.sustainFactor(), static_cast<float>(std::exp(-1.0 / (1.8 * rate))));
        EXPECT_EQ(synth.releaseFactor(), static_cast<float>(std::exp(-1.0 / (0.045 * rate))));
    }
}

TEST(GuideSynthVoice, EachSoundHoldsAndReleasesForItsOwnTime) {
    // A voice ends when its level falls below 3e-5: after ln(3e-5) / ln(factor) samples.
    struct Case {
        const char* name;
        int sound;
        double heldTimeConstant;
    };
    const Case cases[] = {
        {"Piano guia", kPianoGuide, 1.8}, {"Pluck", kPluck, 0.6}, {"Seno suave", kSoftSine, 1.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuideSynth held = synthAt(kRate);
        held.startVoice(C4, 0, 100);
        const double expectedHeld = -kSilenceLevelLog * c.heldTimeConstant * kRate;
        const long heldLife = renderUntilSilent(held, c.sound, 30 * static_cast<long>(kRate));
        EXPECT_NEAR(heldLife, expectedHeld, expectedHeld * 0.01);

        GuideSynth released = synthAt(kRate);
        released.startVoice(C4, 0, 100);
        render(released, c.sound, 4800);
        released.releaseVoice(C4, 0);
        const double levelAtRelease = std::log(static_cast<double>(released.voice(0).envelope));
        const double expectedRelease = (levelAtRelease - kSilenceLevelLog) * 0.045 * kRate;
        const long releaseLife = renderUntilSilent(released, c.sound, static_cast<long>(kRate));
        EXPECT_NEAR(releaseLife, expectedRelease, expectedRelease * 0.01);
    }
}

TEST(GuideSynthVoice, HeldNotesLastAboutEighteenPointSevenSecondsOrSixPointTwoForPluck) {
    struct Case {
        int sound;
        double seconds;
    };
    for (const Case& c : {Case{kPianoGuide, 18.7}, Case{kPluck, 6.2}, Case{kSoftSine, 18.7}}) {
        GuideSynth synth = synthAt(kRate);
        synth.startVoice(G4, 0, 127);
        EXPECT_NEAR(renderUntilSilent(synth, c.sound, 30 * static_cast<long>(kRate)) / kRate, c.seconds, 0.1);
    }
}

TEST(GuideSynthVoice, SoftSaturationBendsLoudChordsBelowFour) {
    // One voice alone gives y1 = r / (|r|/4 + 1); 64 stacked copies of it sum to 64 r before the curve.
    GuideSynth one = synthAt(kRate);
    GuideSynth many = synthAt(kRate);
    one.startVoice(A4, 0, 127);
    for (int i = 0; i < 64; ++i)
        many.startVoice(A4, 0, 127);
    float loudest = 0.0f;
    double rawPeak = 0.0;
    for (int i = 0; i < 2000; ++i) {
        const float y1 = one.renderSample(kPianoGuide);
        const float y64 = many.renderSample(kPianoGuide);
        const double raw = 64.0 * y1 / (1.0 - std::fabs(y1) * 0.25);
        EXPECT_NEAR(y64, raw / (std::fabs(raw) * 0.25 + 1.0), 1e-5) << "sample " << i;
        loudest = std::max(loudest, std::fabs(y64));
        rawPeak = std::max(rawPeak, std::fabs(raw));
    }
    EXPECT_GT(rawPeak, 8.0); // twice the ceiling: the curve is driven hard
    EXPECT_LT(loudest, 4.0f);
}

// The fast oscillator against the formulas taken literally, over a held note's whole life. Errors are
// counted in float ulps of the sample's amplitude scale: the phasor's phase differs from the
// accumulated one by about 1e-11 rad, which may flip the float rounding of each of the three
// partials, so up to 2 ulps are float precision here.
TEST(GuideSynthPrecision, HeldNoteStaysWithinFloatPrecisionOfTheFormulasForItsWholeLife) {
    struct Case {
        int sound;
        int32_t note;
        double rate;
    };
    const Case cases[] = {{kPianoGuide, A4, 48000.0},
                          {kPluck, C4, 48000.0},
                          {kSoftSine, 100, 48000.0},
                          {kPianoGuide, 21, 44100.0},
                          {kPianoGuide, 110, 96000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sound " << c.sound << " note " << c.note << " rate " << c.rate);
        GuideSynth fast = synthAt(c.rate);
        LiteralGuideSynth literal;
        literal.setSampleRate(c.rate);
        fast.startVoice(c.note, 0, 127);
        literal.startVoice(c.note, 0, 127);
        double worstUlps = 0.0;
        long samples = 0;
        while (literal.voices[0].active) {
            const float scale = literal.amplitudeScale();
            const float expected = literal.renderSample(c.sound);
            const float got = fast.renderSample(c.sound);
            worstUlps =
                std::max(worstUlps, static_cast<double>(std::fabs(got - expected) / (scale * FLT_EPSILON)));
            ++samples;
            ASSERT_EQ(fast.voice(0).active, literal.voices[0].active) << "sample " << samples;
        }
        const double lifeSeconds = samples / c.rate;
        EXPECT_GT(lifeSeconds, c.sound == kPluck ? 6.2 : 18.7);
        EXPECT_LE(worstUlps, 2.0);
    }
}

TEST(GuideSynthPrecision, BusyPhraseMatchesTheFormulasVoiceForVoice) {
    // Overlapping chords, stacked keys, releases and more notes than voices, for every sound.
    for (int sound = 0; sound < 3; ++sound) {
        SCOPED_TRACE(testing::Message() << "sound " << sound);
        GuideSynth fast = synthAt(kRate);
        LiteralGuideSynth literal;
        literal.setSampleRate(kRate);
        double worstUlps = 0.0;
        uint32_t state = 12345;
        for (int block = 0; block < 400; ++block) {
            state = state * 1664525u + 1013904223u;
            const int32_t pitch = 24 + static_cast<int32_t>((state >> 8) % 96);
            const int32_t channel = static_cast<int32_t>((state >> 20) % 3);
            const int32_t velocity = 1 + static_cast<int32_t>((state >> 4) % 127);
            if ((state >> 28) % 4 == 0) {
                fast.releaseVoice(pitch, channel);
                literal.releaseVoice(pitch, channel);
            } else {
                fast.startVoice(pitch, channel, velocity);
                literal.startVoice(pitch, channel, velocity);
            }
            if (block % 97 == 96) {
                fast.releaseAll();
                literal.releaseAll();
            }
            for (int i = 0; i < 240; ++i) {
                const float scale = literal.amplitudeScale();
                const float expected = literal.renderSample(sound);
                const float got = fast.renderSample(sound);
                if (scale > 0.0f)
                    worstUlps = std::max(
                        worstUlps, static_cast<double>(std::fabs(got - expected) / (scale * FLT_EPSILON)));
                else
                    ASSERT_EQ(got, 0.0f);
            }
            for (int v = 0; v < GuideSynth::kVoiceCount; ++v) {
                ASSERT_EQ(fast.voice(v).active, literal.voices[static_cast<std::size_t>(v)].active);
                ASSERT_EQ(fast.voice(v).note, literal.voices[static_cast<std::size_t>(v)].note);
                ASSERT_EQ(fast.voice(v).envelope, literal.voices[static_cast<std::size_t>(v)].envelope);
            }
        }
        EXPECT_LE(worstUlps, 2.0);
    }
}

namespace {

// A chord struck, a melody over it, the chord let go, a hard cut and a pile of notes past the
// pool's size (the quietest are taken over); every voice has ended by the song's end.
enum SongAction { kStart, kRelease, kReleaseAll, kSilence };
struct SongEvent {
    long atSample;
    SongAction action;
    int32_t pitch;
    int32_t channel;
};
constexpr long kSongEnd = 140000;

std::vector<SongEvent> busySong() {
    std::vector<SongEvent> song = {
        {0, kStart, C4, 0},         {0, kStart, E4, 0},     {0, kStart, G4, 0},      {5, kStart, C5, 1},
        {4000, kRelease, C5, 1},    {4001, kStart, B4, 1},  {9000, kRelease, E4, 0}, {9000, kRelease, G4, 0},
        {20000, kReleaseAll, 0, 0}, {20033, kStart, A4, 2}, {60000, kSilence, 0, 0}, {60100, kStart, 21, 0},
        {60101, kStart, 127, 0}};
    for (int i = 0; i < 70; ++i)
        song.push_back({70000 + 3 * i, kStart, 30 + i, i % 16});
    song.push_back({80000, kReleaseAll, 0, 0});
    return song;
}

void play(GuideSynth& synth, const SongEvent& e) {
    switch (e.action) {
    case kStart:
        synth.startVoice(e.pitch, e.channel, 100);
        break;
    case kRelease:
        synth.releaseVoice(e.pitch, e.channel);
        break;
    case kReleaseAll:
        synth.releaseAll();
        break;
    case kSilence:
        synth.silenceAll();
        break;
    }
}

// The song as the process loop asks for it: runs of at most `run` samples, cut at every event;
// a run of 0 renders it one sample at a time through renderSample.
std::vector<float> renderSong(GuideSynth& synth, int sound, int run) {
    const std::vector<SongEvent> song = busySong();
    std::vector<float> out(static_cast<std::size_t>(kSongEnd));
    std::size_t next = 0;
    long at = 0;
    while (at < kSongEnd) {
        while (next < song.size() && song[next].atSample == at)
            play(synth, song[next++]);
        const long eventAt = next < song.size() ? song[next].atSample : kSongEnd;
        if (run == 0) {
            for (; at < eventAt; ++at)
                out[static_cast<std::size_t>(at)] = synth.renderSample(sound);
            continue;
        }
        const long until = std::min({kSongEnd, at + run, eventAt});
        synth.renderBlock(sound, &out[static_cast<std::size_t>(at)], static_cast<int>(until - at));
        at = until;
    }
    return out;
}

} // namespace

// Every run of samples must give exactly the samples the same synthesizer gives one at a time.
TEST(GuideSynthBlocks, RunsOfSamplesMatchSampleBySampleExactly) {
    struct Case {
        int sound;
        int run; // the longest run asked for at once
        double rate;
    };
    const Case cases[] = {{kPianoGuide, 7, 48000.0},
                          {kPianoGuide, 32, 48000.0},
                          {kPluck, 33, 44100.0},
                          {kSoftSine, 256, 48000.0},
                          {kPianoGuide, 1000, 96000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sound " << c.sound << " runs of " << c.run << " at " << c.rate);
        GuideSynth bySample = synthAt(c.rate);
        GuideSynth byRun = synthAt(c.rate);
        const std::vector<float> expected = renderSong(bySample, c.sound, 0);
        const std::vector<float> got = renderSong(byRun, c.sound, c.run);
        for (long i = 0; i < kSongEnd; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)])
                << "sample " << i;
        EXPECT_EQ(byRun.activeVoiceCount(), 0);
        EXPECT_EQ(bySample.activeVoiceCount(), 0);
    }
}

// A machine with AVX never runs the baseline voice loop on its own, and one without never runs
// the AVX loop: both must give the same samples, so a user hears the same guide on either.
TEST(GuideSynthBlocks, BaselineAndAvxVoiceLoopsGiveTheSameSamples) {
    if (!GuideSynth().useWideVectors(true)) GTEST_SKIP() << "this processor has no AVX";
    for (const int sound : {kPianoGuide, kPluck, kSoftSine}) {
        for (const int run : {0, 256}) {
            SCOPED_TRACE(testing::Message() << "sound " << sound << (run == 0 ? " by sample" : " in runs"));
            GuideSynth wide = synthAt(kRate);
            GuideSynth baseline = synthAt(kRate);
            ASSERT_TRUE(wide.usesWideVectors());
            ASSERT_FALSE(baseline.useWideVectors(false));
            const std::vector<float> expected = renderSong(baseline, sound, run);
            const std::vector<float> got = renderSong(wide, sound, run);
            for (long i = 0; i < kSongEnd; ++i)
                ASSERT_EQ(got[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)])
                    << "sample " << i;
        }
    }
}

TEST(GuideSynthVoice, NewRateRetunesLaterNotes) {
    GuideSynth synth = synthAt(96000.0);
    synth.startVoice(A4, 0, 100);
    EXPECT_DOUBLE_EQ(synth.voice(0).increment, kTwoPi * 440.0 / 96000.0);
    synth.setSampleRate(0.0); // nonsense from a host: the voices stop but the last rate stays
    EXPECT_EQ(synth.sampleRate(), 96000.0);
    EXPECT_EQ(synth.activeVoiceCount(), 0);
    synth.startVoice(A4, 0, 100);
    EXPECT_DOUBLE_EQ(synth.voice(0).increment, kTwoPi * 440.0 / 96000.0);
    EXPECT_TRUE(std::isfinite(synth.renderSample(kPianoGuide)));
}
