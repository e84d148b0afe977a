// SPDX-License-Identifier: ISC
#include "CaptureConversion.h"

#include "Music.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <vector>

namespace brinmoor {
namespace {

using namespace test;

// Passes the vector's size as the event count; the default 60 BPM makes one second one beat, and
// no overflow is reported.
Phrase convert(const std::vector<CaptureEvent>& events, double endTime, double tempo = 60.0,
               bool overflow = false) {
    return captureToPhrase(events.data(), static_cast<uint32_t>(events.size()), endTime, tempo, overflow);
}

// At 60 BPM one second is one beat, so the tables read in beats.
TEST(CaptureConversion, PairsNotesPerChannelAndKey) {
    // Trace: C4 on channel 0 runs 0.0 to 1.0 (length 1), C4 on channel 1 runs 0.5 to 2.0 (length
    // 1.5), E4 runs 1.5 to 2.5 (length 1); the G4 note-off finds no open note.
    const Phrase p = convert({{0.0, C4, 90, 0, true},
                              {0.5, C4, 80, 1, true}, // same key, other channel
                              {1.0, C4, 0, 0, false},
                              {1.5, E4, 70, 0, true},
                              {2.0, C4, 0, 1, false},
                              {2.5, E4, 0, 0, false},
                              {3.0, G4, 0, 0, false}}, // no open note: ignored
                             4.0);
    ASSERT_EQ(p.notes.size(), 3u);
    const NoteRow expected[] = {{0.0, 1.0, C4, 90, 0}, {0.5, 1.5, C4, 80, 1}, {1.5, 1.0, E4, 70, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.notes[i].start, expected[i].start) << i;
        EXPECT_EQ(p.notes[i].length, expected[i].length) << i;
        EXPECT_EQ(p.notes[i].pitch, expected[i].pitch) << i;
        EXPECT_EQ(p.notes[i].velocity, expected[i].velocity) << i;
        EXPECT_EQ(p.notes[i].channel, expected[i].channel) << i;
        // Ids follow the order of the resulting notes, starting at 0.
        EXPECT_EQ(p.notes[i].id, i);
        EXPECT_EQ(p.notes[i].isChord, 0);
    }
    EXPECT_EQ(p.tempo, 60.0);
    // With nothing else given, the meter comes out as 4/4.
    EXPECT_EQ(p.meterNumerator, 4);
    EXPECT_EQ(p.meterDenominator, 4);
    EXPECT_EQ(p.notice, "");
}

TEST(CaptureConversion, TempoTurnsSecondsIntoBeats) {
    // At 120 BPM seconds double into beats: the start at 1.0 s becomes beat 2.0, and the 0.5 s
    // duration becomes 1.0 beat.
    const Phrase p = convert({{1.0, A4, 100, 0, true}, {1.5, A4, 0, 0, false}}, 2.0, 120.0);
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0].start, 2.0);
    EXPECT_EQ(p.notes[0].length, 1.0);
}

// Same key and channel opened twice: the first note-off closes the note from 0.0 (to 2.0), the
// second closes the note from 1.0 (to 3.0), so both last 2 beats.
TEST(CaptureConversion, RepeatedKeyClosesTheOldestFirst) {
    const Phrase p = convert(
        {{0.0, D4, 50, 0, true}, {1.0, D4, 60, 0, true}, {2.0, D4, 0, 0, false}, {3.0, D4, 0, 0, false}},
        4.0);
    ASSERT_EQ(p.notes.size(), 2u);
    EXPECT_EQ(p.notes[0].velocity, 50);
    EXPECT_EQ(p.notes[0].length, 2.0);
    EXPECT_EQ(p.notes[1].velocity, 60);
    EXPECT_EQ(p.notes[1].length, 2.0);
}

// Trace: G4 on channel 2 opens at 0.0, E4 at 0.5, C4 at 1.0 (closed at 1.5), and E4 again at 2.0;
// all held notes end at 3.0.
TEST(CaptureConversion, HeldNotesEndWithTheCaptureInKeyOrderAfterClosedOnes) {
    const Phrase p = convert({{0.0, G4, 100, 2, true},
                              {0.5, E4, 100, 0, true},
                              {1.0, C4, 100, 0, true},
                              {1.5, C4, 0, 0, false},
                              {2.0, E4, 100, 0, true}},
                             3.0);
    // C4 closed first; then the held ones by channel and key: E4 (oldest first), then G4 on channel 2.
    ASSERT_EQ(p.notes.size(), 4u);
    const std::pair<int32_t, double> order[] = {{C4, 1.0}, {E4, 0.5}, {E4, 2.0}, {G4, 0.0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.notes[i].pitch, order[i].first) << i;
        EXPECT_EQ(p.notes[i].start, order[i].second) << i;
        // Only C4 was closed, at 1.5; every held note ends at the capture's end time.
        EXPECT_EQ(p.notes[i].start + p.notes[i].length, i == 0 ? 1.5 : 3.0) << i;
    }
}

TEST(CaptureConversion, VeryShortNotesLastOneStep) {
    // C4's note-on and note-off share one time, and E4 starts exactly at the end time 2.0: both
    // zero lengths become kFinestStep.
    const Phrase p = convert({{1.0, C4, 100, 0, true}, {1.0, C4, 0, 0, false}, {2.0, E4, 100, 0, true}}, 2.0);
    ASSERT_EQ(p.notes.size(), 2u);
    EXPECT_EQ(p.notes[0].length, kFinestStep);
    EXPECT_EQ(p.notes[1].length, kFinestStep); // held note that started at the very end
}

TEST(CaptureConversion, DrumsAreDroppedAndEmptyCapturesRefused) {
    // Notes on channel 9 are dropped; only C4 survives.
    const Phrase p = convert({{0.0, 36, 100, 9, true}, {0.2, C4, 100, 0, true}, {0.5, 36, 0, 9, false}}, 1.0);
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0].pitch, C4);
    for (const std::vector<CaptureEvent>& events :
         {std::vector<CaptureEvent>{}, {{0.0, 36, 100, 9, true}}, {{0.0, C4, 0, 0, false}}}) {
        try {
            convert(events, 1.0);
            ADD_FAILURE() << "accepted " << events.size() << " events";
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "No se recibieron notas MIDI. Usa un controlador o importa .mid.");
        }
    }
}

TEST(CaptureConversion, OverflowIsNotedAndOnlyTheArrayIsRead) {
    // Every event is a C4 note-on at 0.0 except one note-off at 0.5, so the first
    // kMaxCaptureEvents events make kMaxCaptureEvents - 1 notes even though the count passed is
    // two higher.
    std::vector<CaptureEvent> events(kMaxCaptureEvents + 2, CaptureEvent{0.0, C4, 100, 0, true});
    events[1] = {0.5, C4, 0, 0, false};
    const Phrase p = captureToPhrase(events.data(), kMaxCaptureEvents + 2, 1.0, 60.0, true);
    EXPECT_EQ(p.notes.size(), kMaxCaptureEvents - 1); // the two events past the array are ignored
    // The overflow flag adds this notice to the phrase.
    EXPECT_EQ(p.notice, "Grabacion limitada a 60 segundos / 8192 eventos. ");
}

} // namespace
} // namespace brinmoor
