// SPDX-License-Identifier: ISC
#include "LiteralReference.h"
#include "Music.h"
#include "NoteCollector.h"
#include "PlaybackEvent.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Tests NoteCollector, which pairs note-ons and note-offs for a key built by pairKey from channel
// and pitch into a Phrase's notes, measuring time in ticks at kPpq per beat or in seconds
// converted by the phrase tempo, and which enforces import limits. The later tests check
// buildPlaybackEvents, on a hand-built phrase and against literalPlaybackEvents on random phrases
// full of ties or long enough to take the radix path, and Phrase::end. The holdNote helper opens
// and then closes one key, so each call yields one finished note.
constexpr uint32_t kPpq = 480;

// Plays key `pitch` on `channel` from `onBeat` for `beats` into a tick collector.
void holdNote(NoteCollector& c, int pitch, double onBeat, double beats, int channel = 0, int velocity = 90) {
    const int key = NoteCollector::pairKey(channel, pitch);
    // Beats become ticks by multiplying by kPpq, so beat 2 is tick 960.
    c.openNote(key, onBeat * kPpq, velocity);
    c.closeNote(key, (onBeat + beats) * kPpq);
}

} // namespace

// While one key has several open notes, each note-off closes the oldest, so both Es last two beats
// and keep their own velocities.
TEST(NoteCollector, PairsOverlappingNotesOfOneKeyFirstInFirstOut) {
    Phrase p;
    auto c = NoteCollector::forTicks(p, kPpq);
    const int key = NoteCollector::pairKey(0, E4);
    c.openNote(key, 0, 80);     // first E, beat 0
    c.openNote(key, kPpq, 100); // second E, beat 1, while the first still sounds
    c.closeNote(key, 2 * kPpq); // ends the first one
    c.closeNote(key, 3 * kPpq); // ends the second one
    ASSERT_EQ(p.notes.size(), 2u);
    EXPECT_EQ(p.notes[0].start, 0.0);
    EXPECT_EQ(p.notes[0].length, 2.0);
    EXPECT_EQ(p.notes[0].velocity, 80);
    EXPECT_EQ(p.notes[1].start, 1.0);
    EXPECT_EQ(p.notes[1].length, 2.0);
    EXPECT_EQ(p.notes[1].velocity, 100);
}

TEST(NoteCollector, IgnoresNoteOffWithoutNoteOnAndDropsDrums) {
    Phrase p;
    auto c = NoteCollector::forTicks(p, kPpq);
    // A note-off with nothing pending adds no note and does not throw.
    c.closeNote(NoteCollector::pairKey(0, C4), 100); // nothing pending
    holdNote(c, 36, 0, 1, /*channel=*/9);            // kick drum on MIDI channel 10
    holdNote(c, G4, 0, 1, /*channel=*/3);
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0].pitch, G4);
    EXPECT_EQ(p.notes[0].channel, 3);
    // Only the G4 is stored; the channel-9 note is dropped and drumsDropped reports it.
    EXPECT_TRUE(c.drumsDropped());
}

TEST(NoteCollector, ZeroLengthNotesGetTheSmallestStepOfTheirTimeBase) {
    Phrase imported;
    auto ticks = NoteCollector::forTicks(imported, kPpq);
    holdNote(ticks, C4, 2, 0);
    ASSERT_EQ(imported.notes.size(), 1u);
    // A tick-based note of zero length gets one tick, 1/480 beat.
    EXPECT_EQ(imported.notes[0].length, 1.0 / kPpq);

    Phrase recorded;
    recorded.tempo = 120;
    auto seconds = NoteCollector::forSeconds(recorded);
    seconds.openNote(NoteCollector::pairKey(0, C4), 1.5, 70);
    seconds.closeNote(NoteCollector::pairKey(0, C4), 1.5);
    ASSERT_EQ(recorded.notes.size(), 1u);
    EXPECT_EQ(recorded.notes[0].start, 3.0); // 1.5 s at 120 BPM
    // A second-based note of zero length gets 1/960 beat.
    EXPECT_EQ(recorded.notes[0].length, 1.0 / 960.0);
}

TEST(NoteCollector, RecordedNotesAreNumberedInTheOrderTheyEnd) {
    Phrase p;
    auto c = NoteCollector::forSeconds(p); // 100 BPM
    c.openNote(NoteCollector::pairKey(0, C4), 0.0, 64);
    c.openNote(NoteCollector::pairKey(0, E4), 0.3, 64);
    c.closeNote(NoteCollector::pairKey(0, E4), 0.6);
    c.closeNote(NoteCollector::pairKey(0, C4), 1.2);
    // Notes are appended when they close, so E4, closed first, becomes note 0 with id 0. C4 lasts
    // 1.2 s, which at 100 BPM is 1.2 × 100 / 60 = 2 beats.
    ASSERT_EQ(p.notes.size(), 2u);
    EXPECT_EQ(p.notes[0].pitch, E4);
    EXPECT_EQ(p.notes[0].id, 0u);
    EXPECT_EQ(p.notes[1].pitch, C4);
    EXPECT_EQ(p.notes[1].id, 1u);
    EXPECT_DOUBLE_EQ(p.notes[1].length, 2.0);
}

TEST(NoteCollector, ClosesPendingNotesByKeyThenAgeWithAMinimumLength) {
    Phrase p;
    auto c = NoteCollector::forTicks(p, kPpq);
    c.openNote(NoteCollector::pairKey(1, C4), 0, 50);
    c.openNote(NoteCollector::pairKey(0, G4), 0, 60);
    c.openNote(NoteCollector::pairKey(0, G4), 4 * kPpq, 70);
    // Everything pending closes at tick 1920 with a minimum of 241 ticks: the G4 opened at 0 lasts
    // 4 beats, while the G4 opened at 1920 would be empty and gets the minimum, 241/480 beats.
    c.closeAllPending(4 * kPpq, kPpq / 4 + 1);
    ASSERT_EQ(p.notes.size(), 3u);
    EXPECT_EQ(p.notes[0].pitch, G4); // channel 0 sorts before channel 1
    EXPECT_EQ(p.notes[0].length, 4.0);
    EXPECT_EQ(p.notes[1].pitch, G4);
    EXPECT_EQ(p.notes[1].length, (kPpq / 4 + 1) / double(kPpq)); // hanging at the very end
    EXPECT_EQ(p.notes[2].channel, 1);
    // After closing all pending notes nothing is left open for that key.
    EXPECT_EQ(c.pendingCount(NoteCollector::pairKey(0, G4)), 0u);
}

TEST(NoteCollector, ImportLimitsOn256BeatsAnd8192Notes) {
    {
        Phrase p;
        auto c = NoteCollector::forTicks(p, kPpq);
        // Beat 255 plus one beat ends exactly on the limit and is accepted; ending at 256.5 throws
        // the UserError checked below.
        EXPECT_NO_THROW(holdNote(c, C4, 255, 1)); // ends exactly on beat 256
        try {
            holdNote(c, C4, 255, 1.5);
            FAIL() << "a note ending after beat 256 must stop the import";
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "Trabaja por frases de hasta 256 pulsos.");
        }
    }
    {
        Phrase p;
        auto c = NoteCollector::forTicks(p, kPpq);
        for (int i = 0; i < 8192; ++i)
            holdNote(c, 40 + i % 40, (i / 40) * 0.5, 0.25);
        EXPECT_EQ(p.notes.size(), 8192u);
        try {
            // Only the note count can trigger this throw, since beat 200.25 is inside the limit.
            holdNote(c, C4, 200, 0.25);
            FAIL() << "an 8193rd note must stop the import";
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "Maximo 8192 notas por frase.");
        }
    }
}

TEST(PlaybackEvents, NoteOffBeforeNoteOnAtTheSameTimeAndTiesKeepInsertionOrder) {
    // Two repeated Cs that touch, and a chord that starts with the second one.
    const Phrase p = phraseOf({
        {0.0, 1.0, C4, 90},
        {1.0, 1.0, C4, 80},
        {1.0, 0.5, E4, 70},
    });
    // At beat 1 the first C's note-off comes before the second C's note-on, and the two note-ons
    // at that time keep note order, C4 before E4. Note-offs carry velocity 0.
    const auto ev = buildPlaybackEvents(p);
    ASSERT_EQ(ev.size(), 6u);
    const std::vector<PlaybackEvent> expected = {
        {0.0, C4, 90, 0, true}, {1.0, C4, 0, 0, false}, {1.0, C4, 80, 0, true},
        {1.0, E4, 70, 0, true}, {1.5, E4, 0, 0, false}, {2.0, C4, 0, 0, false},
    };
    EXPECT_EQ(ev, expected);
}

TEST(Phrase, EndIsTheLatestNoteEnd) {
    // An empty phrase ends at 0; otherwise the largest start plus length wins, here 0 + 4 over 1 +
    // 0.5.
    EXPECT_EQ(Phrase{}.end(), 0.0);
    EXPECT_EQ(phraseOf({{0, 4, C4}, {1, 0.5, E4}}).end(), 4.0);
}

TEST(PlaybackEvents, MatchTheLiteralStableSortOnPhrasesFullOfTies) {
    // Coarse random times make many equal starts, ends and start-equals-end pairs; some phrases are
    // in start order like proposals, others in the order notes ended, like a recording.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Phrase p;
        const int count = 1 + int(random() % 60);
        for (int i = 0; i < count; ++i) {
            Note n;
            // Starts on a quarter-beat grid below beat 4 and lengths of 0.25 to 1.5 beats over
            // five pitches and two channels make equal starts and ends frequent.
            n.start = 0.25 * double(random() % 16);
            n.length = 0.25 * double(1 + random() % 6);
            n.pitch = 60 + int(random() % 5);
            n.velocity = 1 + int(random() % 127);
            n.channel = int(random() % 2);
            n.id = uint32_t(i);
            p.notes.push_back(n);
        }
        // Even rounds are stably sorted by start; odd rounds keep the order the notes were made
        // in.
        if (round % 2 == 0)
            std::stable_sort(p.notes.begin(), p.notes.end(),
                             [](const Note& a, const Note& b) { return a.start < b.start; });
        ASSERT_EQ(buildPlaybackEvents(p), literalPlaybackEvents(p)) << "round " << round;
    }
    // An empty phrase yields no events.
    EXPECT_TRUE(buildPlaybackEvents(Phrase{}).empty());
}

TEST(PlaybackEvents, LongPhrasesMatchTheLiteralSortWhateverTheirTimes) {
    // Long phrases take the note-offs through a radix sort of the end times' bits, which holds
    // only for times that are neither negative nor NaN; the others go the comparison way.
    struct Case {
        const char* what;
        int count;
        double step;  // times are multiples of this (0: any double)
        double shift; // added to every start
    };
    const Case cases[] = {
        {"ties on a quarter-beat grid", 3000, 0.25, 0.0}, {"any double", 5000, 0.0, 0.0},
        {"on a fine grid", 8192, 1.0 / 960.0, 0.0},       {"starting before zero", 1000, 0.0, -3.0},
        {"just under the radix length", 255, 0.0, 0.0},
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool inStartOrder : {true, false}) {
            Phrase p;
            for (int i = 0; i < c.count; ++i) {
                Note n;
                const double start = 200.0 * unit(random), length = 0.001 + 20.0 * unit(random);
                // On a grid the start is floored to a multiple of step; with step 0 the raw value
                // stays.
                n.start = (c.step > 0.0 ? c.step * std::floor(start / c.step) : start) + c.shift;
                // Length rounds up to a whole, nonzero number of steps: with step 0.25 a raw 0.6
                // becomes 0.25 × (1 + 2) = 0.75.
                n.length = c.step > 0.0 ? c.step * (1.0 + std::floor(length / c.step)) : length;
                n.pitch = 40 + int(random() % 40);
                n.velocity = 1 + int(random() % 127);
                n.id = uint32_t(i);
                p.notes.push_back(n);
            }
            // Only the shifted case has negative starts, so only it can produce negative end
            // times.
            if (c.shift < 0.0) {
                p.notes[7].start = -1.0; // ends exactly at 0
                p.notes[7].length = 1.0;
            }
            // Each case runs once sorted by start and once in the order the notes were made.
            if (inStartOrder)
                std::stable_sort(p.notes.begin(), p.notes.end(),
                                 [](const Note& a, const Note& b) { return a.start < b.start; });
            ASSERT_EQ(buildPlaybackEvents(p), literalPlaybackEvents(p)) << "in start order: " << inStartOrder;
        }
    }
}
