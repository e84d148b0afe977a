// SPDX-License-Identifier: ISC
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "SmfFixture.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// The header chunk takes 14 bytes, the track chunk header 8, the tempo event 7 and the
// time-signature event 8, which adds up to 37. So the three tempo data bytes sit at 26 to 28 and
// the meter bytes at 33 to 36, where the tempo and meter tests below read them.
const std::size_t kEventsStart = 37; // after the header, track header, tempo and time signature

// Returns the UserError message that buildMidiFileBytes refuses the phrase with in this mode, or
// an empty string when the file builds. Any other exception passes through and fails the test.
std::string refusalOf(const Phrase& p, int mode) {
    try {
        buildMidiFileBytes(p, mode);
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

// The track events between the time signature and the end of track.
Bytes eventsOf(const Bytes& file) {
    // The last four bytes are the end-of-track event 00 FF 2F 00, so the range is valid only for
    // files of at least 41 bytes.
    return Bytes(file.begin() + kEventsStart, file.end() - 4);
}

// Works on a copy of the phrase taken by value and appends one chord note per row. The ids count
// up from kFirstChordId in row order, and isChord is set on each.
Phrase withChordNotes(Phrase p, std::initializer_list<NoteRow> chordRows) {
    uint32_t id = kFirstChordId;
    for (const NoteRow& r : chordRows) {
        Note n = noteOf(r, id++);
        n.isChord = 1;
        p.notes.push_back(n);
    }
    return p;
}

} // namespace

TEST(MidiExport, OneMiddleCIsExactlyFiftyBytes) {
    // The expected bytes show division 03 C0 = 960 ticks per quarter and tempo 07 A1 20 = 500 000
    // microseconds (120 BPM). They also show default velocity 0x64 = 100 and the one-beat length
    // as 87 40 = 7·128 + 64 = 960. The track length 0x1C = 28 is 7 + 8 + 4 + 5 + 4 event bytes,
    // and 14 + 8 + 28 = 50.
    Phrase p = phraseOf({{0, 1, C4, 100, 0}}, 120);
    const Bytes expected = ascii("MThd") + hex("00 00 00 06  00 00  00 01  03 C0") + ascii("MTrk") +
                           hex("00 00 00 1C"
                               "00 FF 51 03 07 A1 20"
                               "00 FF 58 04 04 02 18 08"
                               "00 90 3C 64"
                               "87 40 80 3C 00"
                               "00 FF 2F 00");
    ASSERT_EQ(expected.size(), 50u);
    EXPECT_EQ(buildMidiFileBytes(p, kExportAll), expected);
}

TEST(MidiExport, AtEqualTicksEveryNoteOffGoesFirst) {
    // A repeated G (loud then soft) and, on another channel, a soft E ending where a loud C starts:
    // both note-offs at beat 1 precede both note-ons, whatever velocity and channel say.
    const Phrase p =
        phraseOf({{0, 1, G4, 30, 2}, {1, 1, G4, 120, 2}, {0, 1, E4, 10, 5}, {1, 0.5, C4, 127, 0}});
    // At 960 per quarter, 87 40 is 960 ticks and 83 60 is 480. Within each group at one tick the
    // expected bytes keep the rows' order: G before E for the offs, G before C for the ons.
    const Bytes expected = hex("00 92 43 1E  00 95 40 0A"
                               "87 40 82 43 00  00 85 40 00"
                               "00 92 43 78  00 90 3C 7F"
                               "83 60 80 3C 00"
                               "83 60 82 43 00");
    EXPECT_EQ(eventsOf(buildMidiFileBytes(p, kExportAll)), expected);
}

TEST(MidiExport, ShortNotesLastOneTickAndTicksRoundHalvesAwayFromZero) {
    // Confirms the start lands exactly on half a tick in double arithmetic, so the rounding case
    // really is a tie.
    ASSERT_EQ(0.0015625 * 960, 1.5);
    // 0.0001 beats is under a tick; a note from tick 1.5 to 2.5 rounds to ticks 2 and 3.
    const Phrase p = phraseOf({{0, 0.0001, C4}, {0.0015625, 1.0 / 960, D4}});
    // The first note's 0.096 ticks round to zero length, so it is written as one tick: on at 0,
    // off at delta 1. The second goes on at tick 2, one tick after that off, and off at tick 3.
    EXPECT_EQ(eventsOf(buildMidiFileBytes(p, kExportAll)),
              hex("00 90 3C 64  01 80 3C 00  01 90 3E 64  01 80 3E 00"));
}

TEST(MidiExport, TempoIsClampedAndTruncatedToWholeMicroseconds) {
    struct Case {
        double tempo;
        const char* bytes;
    };
    // Each byte string is 60 000 000 divided by the clamped tempo, then truncated. The cases show
    // a clamp range of 30 to 240 BPM, and infinity lands on the upper bound.
    const Case cases[] = {
        {120, "07 A1 20"},  // 500 000
        {20, "1E 84 80"},   // 30 BPM: 2 000 000
        {300, "03 D0 90"},  // 240 BPM: 250 000
        {100, "09 27 C0"},  // 600 000
        {97.3, "09 68 C9"}, // 616 649.53... truncated to 616 649
        {std::numeric_limits<double>::infinity(), "03 D0 90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempo);
        const Bytes file = buildMidiFileBytes(phraseOf({{0, 1, C4}}, c.tempo), kExportAll);
        EXPECT_EQ(Bytes(file.begin() + 26, file.begin() + 29), hex(c.bytes));
    }
}

TEST(MidiExport, MeterIsWrittenAsNumeratorAndPowerOfTwo) {
    struct Case {
        int numerator, denominator;
        const char* bytes;
    };
    // The second byte is log2 of the denominator. 12/6 shows that a denominator which is not a
    // power of two is written as 02, a quarter. A numerator of 260 does not fit a byte and comes
    // out as 04.
    const Case cases[] = {{6, 8, "06 03"},  {3, 4, "03 02"}, {4, 4, "04 02"},  {2, 2, "02 01"},
                          {7, 16, "07 04"}, {5, 1, "05 00"}, {12, 6, "0C 02"}, {260, 4, "04 02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        Phrase p = phraseOf({{0, 1, C4}});
        p.meterNumerator = c.numerator;
        p.meterDenominator = c.denominator;
        const Bytes file = buildMidiFileBytes(p, kExportAll);
        EXPECT_EQ(Bytes(file.begin() + 33, file.begin() + 35), hex(c.bytes));
        // The clocks-per-click byte 0x18 and the 32nds-per-quarter byte 08 stay the same in every
        // case.
        EXPECT_EQ(Bytes(file.begin() + 35, file.begin() + 37), hex("18 08"));
    }
}

TEST(MidiExport, RefusesNotesOutOfRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row breaks one bound: a start below zero, a length of zero or less, or a NaN or
    // infinite start or length. Others give an end past beat 512 (511 + 1.01), a pitch outside
    // 0–127, a velocity outside 1–127, or a channel outside 0–15.
    const NoteRow bad[] = {
        {-0.001, 1, C4}, {0, 0, C4},      {0, -1, C4},     {nan, 1, C4},        {0, nan, C4},
        {inf, 1, C4},    {0, inf, C4},    {511, 1.01, C4}, {0, 1, 128},         {0, 1, -1},
        {0, 1, C4, 0},   {0, 1, C4, 128}, {0, 1, C4, -5},  {0, 1, C4, 100, 16}, {0, 1, C4, 100, -1},
    };
    for (const NoteRow& r : bad) {
        SCOPED_TRACE(::testing::Message() << r.start << " " << r.length << " " << r.pitch << " " << r.velocity
                                          << " " << r.channel);
        // A valid E4 comes first, so the phrase is never empty and the refusal can only come from
        // the bad row.
        const Phrase p = phraseOf({{0, 1, E4}, r});
        EXPECT_EQ(refusalOf(p, kExportAll), "Nota no valida al exportar.");
    }
    // The edges themselves are fine: a note ending on beat 512, pitch 0 and 127, channel 15.
    EXPECT_EQ(refusalOf(phraseOf({{511, 1, 0, 1, 15}, {0, 1, 127, 127, 0}}), kExportAll), "");
}

TEST(MidiExport, ModesSelectMelodyOrChordsAndOnlySelectedNotesAreChecked) {
    const Phrase melody = phraseOf({{0, 1, C4}, {1, 1, E4}});
    // Adds two chord notes an octave below C and G, on channel 1 and held for two beats, after the
    // melody.
    const Phrase both = withChordNotes(melody, {{0, 2, C4 - 12, 70, 1}, {0, 2, G4 - 12, 70, 1}});
    struct Case {
        const char* what;
        Phrase phrase;
        int mode;
        std::vector<int> pitches; // note-on pitches in file order
    };
    // Expected pitches are in import order: by start, with ties ordered by when the notes end. C4
    // ends at beat 1, so it comes before the two-beat chord notes that also start at 0. The bad
    // chord note in the last case breaks every bound, yet a melody export never looks at it.
    const Case cases[] = {
        {"all", both, kExportAll, {C4, C4 - 12, G4 - 12, E4}},
        {"melody only", both, kExportMelody, {C4, E4}},
        {"chords only", both, kExportChords, {C4 - 12, G4 - 12}},
        {"an unknown mode exports all", both, 7, {C4, C4 - 12, G4 - 12, E4}},
        {"a negative mode exports all", both, -1, {C4, C4 - 12, G4 - 12, E4}},
        {"a bad chord note does not stop a melody export",
         withChordNotes(melody, {{-1, 0, 300, 0, 40}}),
         kExportMelody,
         {C4, E4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading the file back through the importer checks which notes were written without
        // comparing bytes.
        const Phrase back = parseMidiFile(buildMidiFileBytes(c.phrase, c.mode));
        std::vector<int> pitches;
        for (const Note& n : back.notes)
            pitches.push_back(n.pitch);
        EXPECT_EQ(pitches, c.pitches);
    }
    // Each refusal below leaves nothing selected: chords only in a melody export, melody only in a
    // chord export, or no notes at all.
    EXPECT_EQ(refusalOf(withChordNotes(Phrase{}, {{0, 1, C4}}), kExportMelody),
              "Esta seleccion no tiene notas para exportar.");
    EXPECT_EQ(refusalOf(melody, kExportChords), "Esta seleccion no tiene notas para exportar.");
    EXPECT_EQ(refusalOf(Phrase{}, kExportAll), "Esta seleccion no tiene notas para exportar.");
}

TEST(MidiExport, LongGapsUseThreeByteDeltas) {
    // From beat 0.5 to beat 511.5 is 490 560 ticks: 9D F8 40 as a variable-length quantity.
    const Phrase p = phraseOf({{0, 0.5, C4}, {511.5, 0.5, D4}});
    // 490 560 = 29·16384 + 120·128 + 64, which gives 9D F8 40. The D also ends exactly on beat
    // 512, the latest end the export accepts.
    EXPECT_EQ(eventsOf(buildMidiFileBytes(p, kExportAll)),
              hex("00 90 3C 64  83 60 80 3C 00  9D F8 40 90 3E 64  83 60 80 3E 00"));
}

TEST(MidiExport, AnExportImportsBackToTheSamePhrase) {
    // A waltz phrase in D minor with a held bass, a repeated note and a three-note chord.
    // Notes that start together are listed in the order they end, as an import orders them.
    Phrase p = phraseOf({{0, 1, D4, 90},
                         {0, 3, 38, 60, 1},
                         {1, 0.5, F4, 80},
                         {1.5, 0.5, A4, 85},
                         {2, 0.25, A4, 70},
                         {2.25, 0.75, A4, 96},
                         {3, 1.5, C5, 100},
                         {3, 1.5, E4, 64},
                         {3, 1.5, G4, 64},
                         {4.5, 1.0 / 960, D4, 1},
                         {5, 250, 74, 127, 15}},
                        138);
    // The phrase covers edges: a one-tick note of velocity 1, and a 250-beat note on channel 15
    // ending at beat 255, inside the importer's 256-beat limit. Tempo 138 is 434 782.6
    // microseconds, which is truncated on export, hence the tolerance below.
    p.meterNumerator = 3;
    p.meterDenominator = 4;
    const Phrase back = parseMidiFile(buildMidiFileBytes(p, kExportAll));
    ASSERT_EQ(back.notes.size(), p.notes.size());
    for (std::size_t i = 0; i < p.notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(back.notes[i].start, p.notes[i].start);
        EXPECT_DOUBLE_EQ(back.notes[i].length, p.notes[i].length);
        EXPECT_EQ(back.notes[i].pitch, p.notes[i].pitch);
        EXPECT_EQ(back.notes[i].velocity, p.notes[i].velocity);
        EXPECT_EQ(back.notes[i].channel, p.notes[i].channel);
        // Imported ids run 0, 1, 2… in import order, so this also checks that the notes come back
        // in the order listed.
        EXPECT_EQ(back.notes[i].id, i);
    }
    EXPECT_NEAR(back.tempo, 138.0, 1e-3); // whole microseconds per quarter
    EXPECT_EQ(back.meterNumerator, 3);
    EXPECT_EQ(back.meterDenominator, 4);
    EXPECT_EQ(back.notice, "");
}
