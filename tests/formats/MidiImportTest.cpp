// SPDX-License-Identifier: ISC
#include "MidiByteReader.h"
#include "MidiFileReader.h"
#include "Music.h"
#include "SmfFixture.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

const std::string kIncomplete = "MIDI incompleto o mal formado.";
const std::string kUnsupported = "Admite MIDI tipo 0/1, hasta 64 pistas y tiempo PPQ (no SMPTE).";
const std::string kRunningStatus = "Running status MIDI invalido.";
// These three are notices rather than refusals. Each ends in a space so several can be joined into
// one notice string, as the "all three" case below expects.
const std::string kOtherEvents = "Solo notas: se omiten pedal, CC, bend, programas y SysEx. ";
const std::string kTempoMap = "Mapa de tempo reducido al primer tempo. ";
const std::string kDrums = "Bateria del canal 10 omitida. ";

// The message parseMidiFile refuses the bytes with, or "" when it accepts them.
std::string refusalOf(const Bytes& bytes) {
    // Any exception other than UserError propagates and fails the test.
    try {
        parseMidiFile(bytes);
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

// Expects the imported notes, in order, to be the rows of the table with ids 0, 1, 2, ...
void expectNotes(const Phrase& p, std::initializer_list<NoteRow> rows) {
    // ASSERT stops the check on a count mismatch, before the loop could index past the imported
    // notes.
    ASSERT_EQ(p.notes.size(), rows.size());
    std::size_t i = 0;
    for (const NoteRow& r : rows) {
        const Note& n = p.notes[i];
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_DOUBLE_EQ(n.start, r.start);
        EXPECT_DOUBLE_EQ(n.length, r.length);
        EXPECT_EQ(n.pitch, r.pitch);
        EXPECT_EQ(n.velocity, r.velocity);
        EXPECT_EQ(n.channel, r.channel);
        EXPECT_EQ(n.id, i);
        // Imported notes are never marked as chord notes.
        EXPECT_EQ(n.isChord, 0);
        ++i;
    }
}

// A melody of `count` short notes (one tick each, one tick apart) cycling over the keys.
Bytes manyNotes(int count, uint32_t division) {
    // Note i goes on at tick 2i and lasts one tick, on keys 48 to 71, so its start is 2i/division
    // beats.
    Events e;
    for (int i = 0; i < count; ++i)
        e.on(48 + i % 24, 80).wait(1).off(48 + i % 24).wait(1);
    return header(0, 1, division) + e.chunk();
}

// One malformed file and the exact message it must be refused with. The file is built by the
// lambda only when the test runs.
struct Refusal {
    const char* what;
    std::function<Bytes()> file;
    std::string message;
};

// A header length of 5 or 1025 is refused as invalid, while 10 is accepted below. Divisions 0xE728
// and 0x8000 have the top bit set. A header announcing 10 bytes with only 7 behind it is refused
// as an incomplete event, not as a bad header.
const Refusal kRefusals[] = {
    // Header
    {"empty file", [] { return Bytes{}; }, kIncomplete},
    {"three bytes", [] { return ascii("MTh"); }, kIncomplete},
    {"a WAV file", [] { return ascii("RIFF") + hex("24000000") + ascii("WAVEfmt "); },
     "Selecciona un archivo MIDI .mid, no WAV ni un proyecto del DAW."},
    {"header length cut short", [] { return ascii("MThd") + hex("000000"); }, kIncomplete},
    {"header length 5", [] { return header(0, 1, 96, 5) + hex("00"); }, "Cabecera MIDI no valida."},
    {"header length 1025", [] { return ascii("MThd") + hex("00000401 0000 0001 0060"); },
     "Cabecera MIDI no valida."},
    {"header fields cut short", [] { return ascii("MThd") + hex("00000006 0000 0001"); }, kIncomplete},
    {"format 2", [] { return header(2, 1, 96) + track("00 FF 2F 00"); }, kUnsupported},
    {"SMPTE division", [] { return header(0, 1, 0xE728) + track("00 FF 2F 00"); }, kUnsupported},
    {"division 0x8000", [] { return header(0, 1, 0x8000) + track("00 FF 2F 00"); }, kUnsupported},
    {"no tracks", [] { return header(1, 0, 96); }, kUnsupported},
    {"65 tracks", [] { return header(1, 65, 96); }, kUnsupported},
    {"division 0", [] { return header(0, 1, 0) + track("00 FF 2F 00"); }, kUnsupported},
    {"header chunk longer than the file", [] { return ascii("MThd") + hex("0000000A 0000 0001 0060 00"); },
     "Evento MIDI incompleto."},
    // Chunk walk
    {"two tracks announced, one present", [] { return header(1, 2, 96) + track("00 90 3C 40 60 80 3C 00"); },
     kIncomplete},
    {"track chunk header cut short", [] { return header(0, 1, 96) + ascii("MTrk") + hex("000000"); },
     kIncomplete},
    {"another chunk before the track", [] { return header(0, 1, 96) + ascii("XFIH") + hex("00000000"); },
     "Falta una pista MIDI."},
    {"track length beyond the file",
     [] { return header(0, 1, 96) + ascii("MTrk") + hex("00000005 00FF2F00"); }, "Longitud MIDI incorrecta."},
    // Track events
    {"delta of five bytes", [] { return oneTrackFile("FF FF FF FF 00"); }, "Delta MIDI no valido."},
    {"delta cut by the chunk end", [] { return oneTrackFile("81"); }, kIncomplete},
    {"status missing after the delta", [] { return oneTrackFile("00"); }, kIncomplete},
    {"track of 512 quarters and one tick", [] { return oneTrackFile("84 01 FF 2F 00", 1); },
     "Pista demasiado larga."},
    {"data byte at the start of a track", [] { return oneTrackFile("00 3C 40"); }, kRunningStatus},
    {"data byte right after a meta event", [] { return oneTrackFile("00 90 3C 40  00 FF 01 00  00 3C 00"); },
     kRunningStatus},
    {"data byte right after a SysEx", [] { return oneTrackFile("00 90 3C 40  00 F0 01 F7  00 3C 00"); },
     kRunningStatus},
    {"running status does not cross tracks",
     [] { return header(1, 2, 96) + track("00 90 3C 40") + track("60 3C 00"); }, kRunningStatus},
    {"SysEx longer than the track", [] { return oneTrackFile("00 F0 05 7E F7"); }, "Evento MIDI incompleto."},
    {"SysEx escape longer than the track", [] { return oneTrackFile("00 F7 02 7E"); },
     "Evento MIDI incompleto."},
    {"meta type cut short", [] { return oneTrackFile("00 FF"); }, kIncomplete},
    {"meta length cut short", [] { return oneTrackFile("00 FF 01"); }, kIncomplete},
    {"meta longer than the track", [] { return oneTrackFile("00 FF 01 05 41 42"); },
     "Meta evento incompleto."},
    {"tempo of zero microseconds", [] { return oneTrackFile("00 FF 51 03 00 00 00"); },
     "Tempo MIDI invalido."},
    {"song position (F2)", [] { return oneTrackFile("00 F2 00 00"); },
     "Evento de sistema no compatible en MIDI."},
    {"timing clock (F8)", [] { return oneTrackFile("00 F8"); }, "Evento de sistema no compatible en MIDI."},
    {"reset status (FE)", [] { return oneTrackFile("00 FE"); }, "Evento de sistema no compatible en MIDI."},
    {"note-on missing its velocity", [] { return oneTrackFile("00 90 3C"); }, kIncomplete},
    {"note-on velocity 0x80", [] { return oneTrackFile("00 90 3C 80"); }, "Datos MIDI invalidos."},
    {"program number 0x80", [] { return oneTrackFile("00 C0 80"); }, "Datos MIDI invalidos."},
    {"controller value 0xFF", [] { return oneTrackFile("00 B0 40 FF"); }, "Datos MIDI invalidos."},
    // Notes and limits
    {"129 open note-ons on one key",
     [] {
         // C4 goes on 129 times, one tick apart, and is never released, so 129 notes are pending
         // on one key at once.
         Events e;
         for (int i = 0; i < 129; ++i)
             e.on(C4, 90).wait(1);
         return header(0, 1, 96) + e.chunk();
     },
     "Demasiadas notas superpuestas."},
    {"a note ending a tick after beat 256",
     [] { return header(0, 1, 96) + Events().wait(255 * 96).on(C4).wait(96 + 1).off(C4).chunk(); },
     "Trabaja por frases de hasta 256 pulsos."},
    {"a note never released past beat 256",
     [] { return header(0, 1, 96) + Events().wait(256 * 96).on(C4).chunk(); },
     "Trabaja por frases de hasta 256 pulsos."},
    {"8193 notes", [] { return manyNotes(8193, 96); }, "Maximo 8192 notas por frase."},
    {"only a tempo", [] { return oneTrackFile("00 FF 51 03 07 A1 20 00 FF 2F 00"); },
     "No hay notas melodicas. El canal 10 de bateria se omite."},
    {"drums only", [] { return header(0, 1, 96) + Events().on(36, 100, 9).wait(48).off(36, 9).chunk(); },
     "No hay notas melodicas. El canal 10 de bateria se omite."},
    {"note-offs only", [] { return header(0, 1, 96) + Events().off(C4).wait(48).off(E4).chunk(); },
     "No hay notas melodicas. El canal 10 de bateria se omite."},
};

} // namespace

// Worked limits in the table: 84 01 is 4·128 + 1 = 513 ticks, which at division 1 is one past the
// 512 quarters a track may span. The note from beat 255 lasts 97 ticks at 96 per quarter, ending
// one tick after beat 256. A note left on at beat 256 gets at least a sixteenth and a tick, so it
// ends past that beat.
TEST(MidiImport, RefusesEachFaultWithItsMessage) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(refusalOf(r.file()), r.message);
    }
}

TEST(MidiImport, ReadsAMelodyInBeatsWhateverTheDivision) {
    // 0x7FFF is the largest division without the top bit. At that value q/2 is 16 383, so the E4
    // lasts 16 383/32 767 of a beat rather than 0.5, and the expected length is computed the same
    // way.
    for (uint32_t division : {96u, 480u, 960u, 0x7FFFu}) {
        SCOPED_TRACE(division);
        const uint32_t q = division;
        const Phrase p = parseMidiFile(header(0, 1, division) + Events()
                                                                    .on(C4, 64)
                                                                    .wait(q)
                                                                    .off(C4)
                                                                    .on(E4, 80)
                                                                    .wait(q / 2)
                                                                    .off(E4)
                                                                    .on(G4, 127, 3)
                                                                    .wait(2 * q)
                                                                    .off(G4, 3)
                                                                    .endOfTrack()
                                                                    .chunk());
        expectNotes(p,
                    {{0, 1, C4, 64}, {1, double(q / 2) / q, E4, 80}, {1 + double(q / 2) / q, 2, G4, 127, 3}});
        // With no tempo or time-signature events the phrase gets 100 BPM and 4/4.
        EXPECT_EQ(p.tempo, 100.0);
        EXPECT_EQ(p.meterNumerator, 4);
        EXPECT_EQ(p.meterDenominator, 4);
        EXPECT_EQ(p.notice, "");
    }
}

TEST(MidiImport, RunningStatusCarriesNoteOnsAndVelocityZeroEndsANote) {
    // C-E-G, each a quarter at division 96 (0x60), all after one 90 status byte.
    const Phrase p =
        parseMidiFile(oneTrackFile("00 90 3C 50  60 3C 00  00 40 50  60 40 00  00 43 50  60 43 00"));
    // 0x60 = 96 ticks is one beat. Each later pair such as 3C 00 is, under running status 90, a
    // note-on of velocity zero, and it ends the pending note on that key.
    expectNotes(p, {{0, 1, C4, 0x50}, {1, 1, E4, 0x50}, {2, 1, G4, 0x50}});
    EXPECT_EQ(p.notice, "");
}

TEST(MidiImport, OverlappingNotesOfOneKeyPairFirstInFirstOut) {
    const Phrase p =
        parseMidiFile(header(0, 1, 96) +
                      Events().on(E4, 40).wait(96).on(E4, 90).wait(96).off(E4).wait(96).onZero(E4).chunk());
    // The first note-off ends the first note-on (beats 0-2), the second the second (beats 1-3).
    expectNotes(p, {{0, 2, E4, 40}, {1, 2, E4, 90}});
}

TEST(MidiImport, NotesAreSortedByStartAndKeepTheirCompletionOrderOnTies) {
    // A chord whose top note is released first, then a note that started earlier in another track.
    const Phrase p = parseMidiFile(
        header(1, 2, 96) +
        Events().wait(96).on(C4).on(E4).on(G4).wait(48).off(G4).wait(48).off(C4).off(E4).chunk() +
        Events().on(C5).wait(384).off(C5).chunk());
    // The C5 from the second track starts at beat 0 and lasts 384/96 = 4 beats, so it comes first.
    // The three chord notes start together at beat 1 and are listed by when they ended: G at 1.5,
    // then C and E at beat 2 in the order of their note-offs.
    expectNotes(p, {{0, 4, C5}, {1, 0.5, G4}, {1, 1, C4}, {1, 1, E4}});
}

TEST(MidiImport, ANoteOffWithoutNoteOnIsIgnoredAndNotesNeverPairAcrossTracks) {
    // Track 1 opens with a D4 note-off that has no note-on and is ignored. Track 2's D4 hangs
    // until that track ends at tick 48, half a beat.
    const Phrase p =
        parseMidiFile(header(1, 3, 96) + Events().wait(96).off(D4).on(C4).wait(96).off(C4).chunk() +
                      Events().on(D4).wait(48).endOfTrack().chunk() + Events().wait(192).off(D4).chunk());
    // Track 2's D is released by nothing in its own track; track 3's note-off is dropped.
    expectNotes(p, {{0, 0.5, D4}, {1, 1, C4}});
}

TEST(MidiImport, HangingNotesLastToTheTrackEndButAtLeastASixteenthAndATick) {
    // Division 480: the G starts on the last tick of its track and gets 480/4 + 1 = 121 ticks;
    // the C, held from beat 0, ends where the track ends (beat 3).
    const Phrase p =
        parseMidiFile(header(0, 1, 480) + Events().on(C4).wait(3 * 480).on(G4).endOfTrack().chunk());
    // Without the minimum length the G would last zero ticks, since it starts on tick 1440, where
    // its track ends.
    expectNotes(p, {{0, 3, C4}, {3, 121.0 / 480, G4}});
}

TEST(MidiImport, HangingNotesCloseInKeyOrderAfterTheReleasedOnes) {
    // Three notes at beat 0: B and D hang, E is released at beat 2; the track ends at beat 2.
    const Phrase p = parseMidiFile(header(0, 1, 96) +
                                   Events().on(B4).on(D4).on(E4).wait(192).off(E4).endOfTrack().chunk());
    // E closes first because it is released. The two hanging notes close at the track end in
    // ascending key order, D4 before B4, and the sort keeps that order because all three start at
    // 0.
    expectNotes(p, {{0, 2, E4}, {0, 2, D4}, {0, 2, B4}});
}

TEST(MidiImport, ANoteOfZeroTicksLastsOneTick) {
    // The note-on and note-off share one tick, and one tick at 480 per quarter is 1/480 of a beat.
    const Phrase p = parseMidiFile(header(0, 1, 480) + Events().wait(480).on(A4).off(A4).chunk());
    expectNotes(p, {{1, 1.0 / 480, A4}});
}

TEST(MidiImport, KeepsNotesUpToBeat256AndDropsDrumsBeyondIt) {
    // The C runs from tick 24 528 to 24 576 and ends exactly on beat 256, which is kept. The drum
    // note on channel index 9, from beat 256 to 257, would pass the limit, yet it is only dropped
    // with the drum notice.
    const Phrase p = parseMidiFile(
        header(0, 1, 96) +
        Events().wait(255 * 96 + 48).on(C4).wait(48).off(C4).on(42, 100, 9).wait(96).off(42, 9).chunk());
    expectNotes(p, {{255.5, 0.5, C4}});
    EXPECT_EQ(p.notice, kDrums);
}

TEST(MidiImport, AcceptsExactly8192Notes) {
    // 8192 notes are accepted where the 8193 in the refusal table are not. The last note has id
    // 8191 and starts at tick 2·8191.
    const Phrase p = parseMidiFile(manyNotes(8192, 96));
    ASSERT_EQ(p.notes.size(), 8192u);
    EXPECT_EQ(p.notes.back().id, 8191u);
    EXPECT_DOUBLE_EQ(p.notes.back().start, 2.0 * 8191 / 96);
}

TEST(MidiImport, ATrackMaySpanExactly512Quarters) {
    // At division 1 a tick is a quarter. One tick of note plus 511 of rest ends the track on tick
    // 512, the longest span accepted; 513 is refused in the table.
    const Phrase p =
        parseMidiFile(header(0, 1, 1) + Events().on(C4).wait(1).off(C4).wait(511).endOfTrack().chunk());
    expectNotes(p, {{0, 1, C4}});
}

TEST(MidiImport, TheTempoInForceAtTheEarliestTickWins) {
    struct Case {
        const char* what;
        Bytes file;
        double tempo;
        std::string notice;
    };
    const Bytes melody = Events().on(C4).wait(96).off(C4).chunk();
    // Tempos are in microseconds per quarter: 400 000 is 150 BPM, 750 000 is 80, 600 000 is 100
    // and 3 000 000 is 20. Any second tempo event adds the tempo-map notice, even one that repeats
    // the same value. A tempo event of length 4 is not used, leaving the 100 BPM default.
    const Case cases[] = {
        {"one tempo", header(0, 1, 96) + Events().tempo(500000).on(C4).wait(96).off(C4).chunk(), 120.0, ""},
        {"tick 0 in both tracks: the first track met wins",
         header(1, 2, 96) + Events().tempo(400000).on(C4).wait(96).off(C4).chunk() +
             Events().tempo(500000).chunk(),
         150.0, kTempoMap},
        {"a later tick never wins",
         header(0, 1, 96) + Events().tempo(500000).on(C4).wait(480).tempo(600000).off(C4).chunk(), 120.0,
         kTempoMap},
        {"an earlier tick in a later track wins",
         header(1, 2, 96) + Events().wait(96).tempo(500000).chunk() +
             Events().tempo(750000).on(C4).wait(96).off(C4).chunk(),
         80.0, kTempoMap},
        {"the same tempo twice still reduces the map",
         header(0, 1, 96) + Events().tempo(600000).on(C4).wait(96).off(C4).tempo(600000).chunk(), 100.0,
         kTempoMap},
        {"a tempo event of length 4 is skipped",
         oneTrackFile("00 FF 51 04 00 07 A1 20  00 90 3C 40  60 80 3C 00"), 100.0, ""},
        {"no tempo", header(0, 1, 96) + melody, 100.0, ""},
        {"a slow tempo is kept unclamped",
         header(0, 1, 96) + Events().tempo(3000000).on(C4).wait(96).off(C4).chunk(), 20.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Phrase p = parseMidiFile(c.file);
        EXPECT_DOUBLE_EQ(p.tempo, c.tempo);
        EXPECT_EQ(p.notice, c.notice);
    }
}

TEST(MidiImport, TheLastTimeSignatureInFileOrderSetsTheMeter) {
    struct Case {
        const char* what;
        Bytes events; // before the melody
        int numerator, denominator;
    };
    // meter takes a numerator and a power of two for the denominator. A numerator of 0 or above 32
    // becomes 4, and a power of 6 or 7 becomes a quarter, while powers up to 5 are kept. A
    // length-3 event leaves the 4/4 default.
    const Case cases[] = {
        {"6/8", Events().meter(6, 3).bytes(), 6, 8},
        {"numerator 0 becomes 4", Events().meter(0, 2).bytes(), 4, 4},
        {"denominator power 7 becomes a quarter", Events().meter(3, 7).bytes(), 3, 4},
        {"denominator power 5 is a 32nd", Events().meter(5, 5).bytes(), 5, 32},
        {"denominator power 6 becomes a quarter", Events().meter(5, 6).bytes(), 5, 4},
        {"numerator 32 is kept", Events().meter(32, 1).bytes(), 32, 2},
        {"numerator 33 becomes 4", Events().meter(33, 1).bytes(), 4, 2},
        {"the later of two wins", Events().meter(3, 2).wait(96).meter(7, 3).bytes(), 7, 8},
        {"a time signature of length 3 is skipped", hex("00 FF 58 03 03 02 18"), 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Phrase p =
            parseMidiFile(header(0, 1, 96) + track(c.events + Events().on(C4).wait(96).off(C4).bytes()));
        EXPECT_EQ(p.meterNumerator, c.numerator);
        EXPECT_EQ(p.meterDenominator, c.denominator);
        EXPECT_EQ(p.notice, "");
    }
    // Across tracks, file order decides, not time.
    const Phrase p =
        parseMidiFile(header(1, 2, 96) + Events().wait(480).meter(3, 2).on(C4).wait(96).off(C4).chunk() +
                      Events().meter(6, 3).chunk());
    // Track 1's 3/4 at tick 480 is later in time than track 2's 6/8 at tick 0, yet 6/8 wins
    // because track 2 comes later in the file.
    EXPECT_EQ(p.meterNumerator, 6);
    EXPECT_EQ(p.meterDenominator, 8);
}

TEST(MidiImport, NoticesComeInTheirOwnOrder) {
    struct Case {
        const char* what;
        Bytes events; // played beside a one-beat C
        std::string notice;
    };
    // Each event kind from pedal to SysEx escape gives the same single notice. The F8 inside the
    // SysEx escape is its data, so it is not refused as a timing clock. In "all three" the drum
    // note comes first and the pitch bend last, yet the notice joins its parts as other events,
    // then tempo map, then drums.
    const Case cases[] = {
        {"sustain pedal", Events().controller(64, 127).bytes(), kOtherEvents},
        {"program change", hex("00 C0 05"), kOtherEvents},
        {"channel pressure", hex("00 D0 40"), kOtherEvents},
        {"poly pressure", hex("00 A0 3C 40"), kOtherEvents},
        {"pitch bend", hex("00 E0 00 50"), kOtherEvents},
        {"SysEx", hex("00 F0 03 7E 7F F7"), kOtherEvents},
        {"SysEx escape", hex("00 F7 01 F8"), kOtherEvents},
        {"text and marker metas say nothing", hex("00 FF 01 02 68 69  00 FF 06 00  00 FF 7F 01 00"), ""},
        {"drums", Events().on(38, 100, 9).wait(12).off(38, 9).bytes(), kDrums},
        {"a drum note never released", Events().on(38, 100, 9).bytes(), kDrums},
        {"all three",
         Events().on(38, 100, 9).tempo(500000).wait(12).off(38, 9).tempo(400000).raw("E0 00 40").bytes(),
         kOtherEvents + kTempoMap + kDrums},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The events go in track 1 and the C in track 2. Drum notes are dropped, so the C is the
        // only note imported in every case.
        const Phrase p =
            parseMidiFile(header(1, 2, 96) + track(c.events) + Events().on(C4).wait(96).off(C4).chunk());
        expectNotes(p, {{0, 1, C4}});
        EXPECT_EQ(p.notice, c.notice);
    }
}

TEST(MidiImport, FollowsTheChunkLengthsRatherThanTheEvents) {
    // End of track first, then bytes that would be faults if they were read.
    const Bytes stopsEarly =
        track(Events().on(C4).wait(96).off(C4).endOfTrack().bytes() + hex("00 F1 FF FF"));
    // A track without an end-of-track event.
    const Bytes noEnd = Events().wait(96).on(E4).wait(96).off(E4).chunk();
    // Anything after the announced tracks.
    const Bytes trailer = ascii("RIFF") + hex("FF FF FF");
    // Track 1 holds bytes after its end-of-track event, including F1, that are never read. Track 2
    // has no end-of-track event and stops where its chunk does. The RIFF bytes after the two
    // announced tracks are ignored, though at the start of a file they are refused as WAV.
    const Phrase p = parseMidiFile(header(1, 2, 96) + stopsEarly + noEnd + trailer);
    // The E4 from the second track starts after a one-beat rest.
    expectNotes(p, {{0, 1, C4}, {1, 1, E4}});
}

TEST(MidiImport, HeaderVariantsThatAreAccepted) {
    const Bytes melody = Events().on(C4).wait(96).off(C4).chunk();
    // A ten-byte header: the extra four bytes are skipped.
    expectNotes(parseMidiFile(header(1, 1, 96, 10) + melody), {{0, 1, C4}});
    // Format 0 with two tracks.
    expectNotes(parseMidiFile(header(0, 2, 96) + melody + Events().on(D4).wait(48).off(D4).chunk()),
                {{0, 1, C4}, {0, 0.5, D4}});
    // 64 tracks, one note in the last.
    Bytes file = header(1, 64, 96);
    // 63 empty tracks plus the melody make up the 64 tracks the header announces; 65 tracks are
    // refused in the table.
    for (int t = 0; t < 63; ++t)
        file = file + track("00 FF 2F 00");
    expectNotes(parseMidiFile(file + melody), {{0, 1, C4}});
}

TEST(MidiImport, ReadVarLengthReadsUpToFourBytes) {
    struct Case {
        const char* bytes;
        uint32_t value;
        std::size_t length;
    };
    // Each byte carries seven bits, with the high bit set on all but the last. So 81 00 is 1·128 +
    // 0 = 128, and 81 80 80 00 is 1·2^21 = 2 097 152.
    const Case cases[] = {{"00", 0, 1},
                          {"7F", 127, 1},
                          {"81 00", 128, 2},
                          {"C0 00", 8192, 2},
                          {"FF 7F", 16383, 2},
                          {"81 80 00", 16384, 3},
                          {"FF FF 7F", 2097151, 3},
                          {"81 80 80 00", 2097152, 4},
                          {"FF FF FF 7F", 268435455, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The trailing 0x55 checks that reading stops at the byte without the high bit. position()
        // then gives the length of the quantity.
        const Bytes b = hex(c.bytes) + hex("55");
        MidiByteReader in(b.data(), b.size());
        EXPECT_EQ(in.readVarLength(), c.value);
        EXPECT_EQ(in.position(), c.length);
    }
}

TEST(MidiImport, TheBoundedReaderStopsAtItsEnd) {
    const Bytes b = hex("81 80 80 00");
    MidiByteReader in(b.data(), b.size());
    in.limitTo(2); // a quantity that runs into the end of its chunk
    EXPECT_THROW(
        {
            try {
                in.readVarLength();
            } catch (const UserError& e) {
                EXPECT_STREQ(e.what(), "MIDI incompleto o mal formado.");
                // Rethrows so that EXPECT_THROW still sees the UserError after its message has
                // been checked.
                throw;
            }
        },
        UserError);
    // With the limit cleared and the position back at 0, the same four bytes read as 2 097 152.
    // That leaves the reader at its end, where one more byte is refused.
    in.clearLimit();
    in.seek(0);
    EXPECT_EQ(in.readVarLength(), 2097152u);
    EXPECT_TRUE(in.atEnd());
    EXPECT_THROW(in.readByte(), UserError);
}

TEST(MidiImport, AChainOfOverlappingNotesOnOneKeyStaysFirstInFirstOut) {
    // A chain on one E at 480 per quarter: a new E every fifth of a beat, each held for three
    // tenths, so the key always has a note pending, for 300 notes.
    Events e;
    // At 480 per quarter, 96 ticks is 0.2 beat and 48 ticks is 0.1. E0 starts at 0, and E1 starts
    // at 96, so the off at 144 ends E0 after 0.3 beat. Each later E starts 96 after the one
    // before, and the off 48 ticks later ends its predecessor.
    e.on(E4, 1);
    for (int i = 1; i < 300; ++i)
        e.wait(i == 1 ? 96 : 48).on(E4, 1 + i % 127).wait(48).off(E4); // E i starts, E i-1 ends
    // The last E starts 48 ticks before this wait, so this off ends it 144 ticks, 0.3 beat, after
    // its start.
    e.wait(96).off(E4);
    const Phrase p = parseMidiFile(header(0, 1, 480) + e.chunk());
    ASSERT_EQ(p.notes.size(), 300u);
    for (std::size_t i = 0; i < p.notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(p.notes[i].start, i * 0.2);
        EXPECT_DOUBLE_EQ(p.notes[i].length, 0.3);
        // Velocities cycle through 1 to 127, so each note carries its own note-on's velocity only
        // if offs pair first in, first out.
        EXPECT_EQ(p.notes[i].velocity, 1 + static_cast<int>(i) % 127);
    }
}

// The plug-in parses file after file with the same note queues. Whatever a file leaves in them,
// even one refused with notes still held, the next file comes out exactly as from fresh queues.
TEST(MidiImport, KeptNoteQueuesGiveWhatFreshOnesGive) {
    struct Step {
        const char* what;
        Bytes file;
        std::string refusal; // "" when the file is accepted
    };
    // 129 note-ons on E4 at tick 0, never released, make a refusal that leaves notes pending.
    Events held;
    for (int i = 0; i < 129; ++i)
        held.on(E4);
    const Step steps[] = {
        {"a melody", header(0, 1, 96) + Events().on(C4).wait(96).off(C4).on(E4).wait(48).off(E4).chunk(), ""},
        {"refused with C4 and G4 held: the track runs past 512 quarters",
         header(0, 1, 96) + Events().on(C4).on(G4).wait(513 * 96).off(C4).chunk(), "Pista demasiado larga."},
        {"the same melody again",
         header(0, 1, 96) + Events().on(C4).wait(96).off(C4).on(E4).wait(48).off(E4).chunk(), ""},
        {"refused with 129 E4 held in the second track",
         header(1, 2, 96) + Events().on(D4).wait(96).off(D4).chunk() + held.chunk(),
         "Demasiadas notas superpuestas."},
        {"overlapping notes of one key, closed first in first out",
         header(0, 1, 96) + Events().on(E4, 60).wait(48).on(E4, 90).wait(48).off(E4).wait(48).off(E4).chunk(),
         ""},
        {"notes never released end with their track",
         header(0, 1, 96) + Events().on(G4).wait(192).endOfTrack().chunk(), ""},
        {"8192 notes", manyNotes(8192, 96), ""},
        {"one note after a large phrase", header(0, 1, 96) + Events().on(A4).wait(96).off(A4).chunk(), ""},
    };
    // One NoteCollector storage is carried across every step, refused steps included.
    NoteCollector::Storage kept;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The verdict on fresh queues is checked first, so each step is known to be accepted or
        // refused as labelled.
        ASSERT_EQ(refusalOf(step.file), step.refusal);
        if (!step.refusal.empty()) {
            // A refused step must also throw when parsed with the kept storage, and then passes
            // that storage on to the next step as it stands.
            EXPECT_THROW(parseMidiFile(step.file.data(), step.file.size(), kept), UserError);
            continue;
        }
        // Equality with a fresh parse shows that nothing left by an earlier step, such as the held
        // C4 and G4 or the 129 E4s, reaches this file's notes.
        EXPECT_EQ(parseMidiFile(step.file.data(), step.file.size(), kept), parseMidiFile(step.file));
    }
}
