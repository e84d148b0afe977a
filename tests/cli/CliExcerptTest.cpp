// SPDX-License-Identifier: ISC
// `brinmoor excerpt`: bars of a song longer than a phrase, cut by the song's own meter map into a
// phrase that the plug-in's import accepts.

#include "CliFixture.h"
#include "MidiFileReader.h"
#include "SmfFixture.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Ticks per beat. kBeat equals it, so a beat count times kBeat gives a tick count.
constexpr uint32_t kDivision = 96;
constexpr uint32_t kBeat = kDivision;

// A format 1 song of 300 beats, too long for one phrase:
// - track 1, the conductor: 4/4 at 120 BPM; 3/4 from bar 3 (beat 8); 90 BPM from bar 5 (beat 14);
// - track 2, the melody: a note on every beat, pitch 60 + beat mod 12; the one on beat 13 (the last
//   of bar 4) is held two beats, into bar 5;
// - track 3, the bass on channel 2: a C2 at the start of each of the first five bars.
Bytes longSong() {
    // Tempo values are microseconds per quarter: 500000 is 120 BPM, and 666667 is just under 90
    // BPM. The meter's second number is a power of two, 2^2 = 4. Eight beats of 4/4 are bars 1 and
    // 2, and six beats of 3/4 are bars 3 and 4, so bar 5 starts at beat 14.
    Events conductor;
    conductor.tempo(500000)
        .meter(4, 2)
        .wait(8 * kBeat)
        .meter(3, 2)
        .wait(6 * kBeat)
        .tempo(666667)
        .endOfTrack();
    // Written from a list of timed events: the held note overlaps the next beat's note.
    Events melody;
    // Tick of the last written event. Waits are written as deltas from it.
    uint32_t now = 0;
    struct Timed {
        uint32_t tick;
        bool on;
        int pitch;
    };
    std::vector<Timed> events;
    for (uint32_t beat = 0; beat < 300; ++beat) {
        const int pitch = 60 + int(beat % 12);
        events.push_back({beat * kBeat, true, pitch});
        // The note on beat 13 (pitch 61) ends at beat 15 instead of 14, so it overlaps beat 14's
        // note (pitch 62).
        events.push_back({(beat + (beat == 13 ? 2 : 1)) * kBeat, false, pitch});
    }
    // Sorted by tick. At the same tick note-offs come before note-ons, so a note ending on a beat
    // is released before the next one starts. The stable sort keeps push order for anything else.
    std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
        return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on);
    });
    for (const Timed& e : events) {
        // Never negative, because the events are sorted by tick.
        melody.wait(e.tick - now);
        now = e.tick;
        if (e.on)
            melody.on(e.pitch, 90);
        else
            melody.off(e.pitch);
    }
    melody.endOfTrack();
    Events bass;
    // Start beats of bars 1 to 5: two 4-beat bars, then 3-beat bars.
    const uint32_t barStarts[] = {0, 4, 8, 11, 14};
    uint32_t at = 0;
    for (uint32_t start : barStarts) {
        // Each wait is measured from the end of the previous bass note. For bar 2 that is 4 × 96 −
        // 96 = 288 ticks.
        bass.wait(start * kBeat - at).on(36, 70, 2).wait(kBeat).off(36, 2);
        at = start * kBeat + kBeat;
    }
    bass.endOfTrack();
    // Format 1 header with three tracks, in the order conductor, melody, bass.
    return header(1, 3, kDivision) + conductor.chunk() + melody.chunk() + bass.chunk();
}

// Notes that start together keep the song's track order.
struct ExpectedNote {
    // Expected start and length are in beats from the excerpt's first bar.
    double start;
    double length;
    int pitch;
};

} // namespace

TEST_F(BrinmoorCli, ExcerptCutsBarsOfTheSongsOwnMeterMap) {
    const fs::path song = dir / "song.mid";
    writeBytes(song, longSong());
    // The whole 300-beat song is refused by analyze, which is why it needs excerpting.
    ASSERT_EQ(brinmoor("analyze '" + song.string() + "'").err, "Trabaja por frases de hasta 256 pulsos.\n");

    // Bars 3-4 start at beat 8 (pitch 68) and end at beat 14, so the note from beat 13 is cut to 1
    // beat. Bars 2-3 start at beat 4 in 4/4 and cross into 3/4 at beat 8. Bars 4-5 start at beat
    // 11 and cross the tempo change at beat 14, so the held note keeps its 2 beats.
    const struct {
        std::string options;
        double tempo;
        int numerator;
        std::vector<ExpectedNote> notes;
        // An empty notice means no warning is checked for that case.
        std::string notice;
    } cases[] = {
        {"--bars 1-2",
         120,
         4,
         {{0, 1, 60},
          {0, 1, 36},
          {1, 1, 61},
          {2, 1, 62},
          {3, 1, 63},
          {4, 1, 64},
          {4, 1, 36},
          {5, 1, 65},
          {6, 1, 66},
          {7, 1, 67}},
         ""},
        // Bars of 3/4: the note held into bar 5 is cut where the excerpt ends.
        {"--bars 3-4 --track 2",
         120,
         3,
         {{0, 1, 68}, {1, 1, 69}, {2, 1, 70}, {3, 1, 71}, {4, 1, 60}, {5, 1, 61}},
         ""},
        {"--bars 5 --track 3", 90, 3, {{0, 1, 36}}, ""},
        {"--bars 2-3 --track 3",
         120,
         4,
         {{0, 1, 36}, {4, 1, 36}},
         "Cambios de compas dentro del fragmento: se conserva el del inicio. "},
        {"--bars 4-5 --track 2",
         120,
         3,
         {{0, 1, 71}, {1, 1, 60}, {2, 2, 61}, {3, 1, 62}, {4, 1, 63}, {5, 1, 64}},
         "Cambios de tempo dentro del fragmento: se conserva el del inicio. "},
    };
    // Numbers each excerpt's output file so the cases never share a path.
    int n = 0;
    for (const auto& c : cases) {
        const fs::path phrase = dir / ("phrase" + std::to_string(n++) + ".mid");
        const CommandResult r =
            brinmoor("excerpt '" + song.string() + "' " + c.options + " --out '" + phrase.string() + "'");
        ASSERT_EQ(r.code, 0) << c.options << "\n" << r.err;
        // The report begins with the path of the written phrase.
        EXPECT_EQ(r.out.find("Frase: " + phrase.string()), 0u) << r.out;
        if (!c.notice.empty()) {
            EXPECT_NE(r.out.find("Avisos: " + c.notice), std::string::npos) << r.out;
        }

        // The plug-in's own import reads what was written.
        const Phrase p = parseMidiFile(readBytes(phrase));
        // The tolerance covers 666667 µs, which is slightly under 90 BPM.
        EXPECT_NEAR(p.tempo, c.tempo, 1e-3) << c.options;
        EXPECT_EQ(p.meterNumerator, c.numerator) << c.options;
        // Every case expects a denominator of 4, both in 4/4 and in 3/4.
        EXPECT_EQ(p.meterDenominator, 4) << c.options;
        ASSERT_EQ(p.notes.size(), c.notes.size()) << c.options;
        for (std::size_t i = 0; i < p.notes.size(); ++i) {
            // Exact comparison holds because every expected start and length is a whole beat.
            EXPECT_DOUBLE_EQ(p.notes[i].start, c.notes[i].start) << c.options << " note " << i;
            EXPECT_DOUBLE_EQ(p.notes[i].length, c.notes[i].length) << c.options << " note " << i;
            EXPECT_EQ(p.notes[i].pitch, c.notes[i].pitch) << c.options << " note " << i;
        }
        // The excerpt itself must pass analyze, unlike the song it came from.
        EXPECT_EQ(brinmoor("analyze '" + phrase.string() + "'").code, 0) << c.options;
    }
}

TEST_F(BrinmoorCli, ExcerptRefusesWithClearMessages) {
    const fs::path song = dir / "song.mid";
    writeBytes(song, longSong());
    const fs::path huge = dir / "huge.mid";
    writeBytes(huge, longSong());
    // One byte past 32 MB. resize_file pads with zero bytes, so only the size causes the refusal.
    fs::resize_file(huge, 32u * 1024u * 1024u + 1u);
    const fs::path wav = dir / "take.wav";
    // Begins with RIFF and WAVE, like a WAV file, which is refused with the message that names
    // WAV.
    writeBytes(wav, {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E'});
    const std::string out = " --out '" + (dir / "phrase.mid").string() + "'";
    const std::string s = "'" + song.string() + "'";
    // Malformed values exit 2: bar 0, a reversed range, a non-number, track 0. Content problems
    // exit 1. Bar n ≥ 5 starts at beat 14 + 3(n − 5), so bar 200 starts at beat 599, past the
    // song's 300 beats, and has no notes.
    const struct {
        std::string args;
        int code;
        std::string message;
    } cases[] = {
        {s + " --bars 0-3" + out, 2, "Valor no valido para --bars: 0-3"},
        {s + " --bars 5-2" + out, 2, "Valor no valido para --bars: 5-2"},
        {s + " --bars 1-x" + out, 2, "Valor no valido para --bars: 1-x"},
        {s + " --bars 1-2 --track 0" + out, 2, "Valor no valido para --track: 0"},
        {s + " --bars 1-2 --track 9" + out, 1, "La pista 9 no existe: la cancion tiene 3 pistas.\n"},
        {s + " --bars 1-100" + out, 1, "Los compases 1-100 duran mas de 256 pulsos: elige menos compases.\n"},
        {s + " --bars 200-201" + out, 1, "No hay notas melodicas en los compases 200-201.\n"},
        {s + " --bars 1-2 --out " + s, 1, "Elige otro nombre para conservar el MIDI original.\n"},
        {"'" + huge.string() + "' --bars 1-2" + out, 1, "Cancion demasiado grande (maximo 32 MB).\n"},
        {"'" + wav.string() + "' --bars 1-2" + out, 1,
         "Selecciona un archivo MIDI .mid, no WAV ni un proyecto del DAW.\n"},
    };
    for (const auto& c : cases) {
        const CommandResult r = brinmoor("excerpt " + c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        // Prefix comparison, so usage text printed after a message is allowed.
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << c.args;
        // No refusal may leave an output file behind.
        EXPECT_FALSE(fs::exists(dir / "phrase.mid")) << c.args;
    }
}

TEST_F(BrinmoorCli, ExcerptsOfTheLongCorpusFilesImport) {
    // Folder of the corpus files, given at build time.
    const std::string corpus = BRINMOOR_MIDI_CORPUS;
    const struct {
        const char* file;
        const char* refusal;
        const char* bars;
    } cases[] = {
        {"abc-long-tune.mid", "Trabaja por frases de hasta 256 pulsos.\n", "1-8"},
        {"abc-long-tune.mid", "Trabaja por frases de hasta 256 pulsos.\n", "33-64"},
        {"abc-long-tune.mid", "Trabaja por frases de hasta 256 pulsos.\n", "65-72"},
        {"mido-track-of-513-quarters.mid", "Pista demasiado larga.\n", "1-4"},
    };
    for (const auto& c : cases) {
        const std::string song = "'" + corpus + "/" + c.file + "'";
        // The whole file must be refused first, so it is the excerpt that makes the import
        // succeed.
        EXPECT_EQ(brinmoor("analyze " + song).err, c.refusal) << c.file;
        const fs::path phrase = dir / "phrase.mid";
        const CommandResult cut =
            brinmoor("excerpt " + song + " --bars " + c.bars + " --out '" + phrase.string() + "'");
        // The same phrase.mid is written on every pass; each excerpt must succeed even though the
        // file already exists.
        ASSERT_EQ(cut.code, 0) << c.file << " " << c.bars << "\n" << cut.err;
        const CommandResult analysis = brinmoor("analyze '" + phrase.string() + "'");
        EXPECT_EQ(analysis.code, 0) << c.file << " " << c.bars << "\n" << analysis.err;
        EXPECT_NE(analysis.out.find("Tonalidad sugerida: "), std::string::npos) << analysis.out;
    }
}
