// SPDX-License-Identifier: ISC
#include "StateTexts.h"

#include "Music.h"
#include "ScratchFolder.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <locale>
#include <random>
#include <string>

namespace brinmoor {
namespace {

using namespace test;

// Returns the UserError message, or "" when `f` returns normally. Exceptions of any other type
// pass through and fail the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

// snprintf follows the current C locale. The comma-locale test relies on this to prove the locale
// took effect.
std::string printfText(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// A phrase of `count` notes climbing a C major scale in eighth notes with odd lengths, so the
// doubles need all twelve digits.
Phrase longRun(std::size_t count, uint32_t firstId = 0, int32_t isChord = 0) {
    // Semitone steps of a major scale. For example, note 4 gets pitch 48 + 7 + 12 × 1 = 67, and
    // pitches stay within 48 to 83.
    static const int32_t steps[7] = {0, 2, 4, 5, 7, 9, 11};
    Phrase p;
    for (std::size_t i = 0; i < count; ++i) {
        Note n;
        // Starts repeat every 1000 notes, at (i % 1000) / 6 beats. For example, i = 3 gives 0.5,
        // and the highest start is 999 / 6 = 166.5.
        n.start = static_cast<double>(i % 1000) * 0.5 / 3.0;
        // Lengths are a third of a beat plus (i % 7) / 960. For example, i = 6 gives 1/3 +
        // 0.00625, so most values need every written digit.
        n.length = 1.0 / 3.0 + static_cast<double>(i % 7) / 960.0;
        n.pitch = 48 + steps[i % 7] + 12 * static_cast<int32_t>(i % 3);
        // Velocity runs from 1 to 127 and never reaches 0, which the note reader refuses.
        n.velocity = 1 + static_cast<int32_t>(i % 127);
        n.channel = static_cast<int32_t>(i % 16);
        // Ids are consecutive from `firstId`, so two runs with different first ids do not collide.
        n.id = firstId + static_cast<uint32_t>(i);
        n.isChord = isChord;
        p.notes.push_back(n);
    }
    return p;
}

// ---- Numbers -----------------------------------------------------------------------------------

TEST(StateTextNumbers, NotesTextWritesDoublesLikePrintfTwelveDigits) {
    // The list straddles the points where %.12g switches to exponent form. 1e11 is written out as
    // "100000000000", while 1e12 needs a thirteenth digit and becomes "1e+12". Likewise 1e-4 stays
    // "0.0001" and 1e-5 becomes "1e-05".
    const double values[] = {120.0,
                             0.5,
                             1.0 / 3.0,
                             1.0 / 32767.0,
                             0.0,
                             -0.0,
                             511.999999999999,
                             1e-5,
                             1e-4,
                             1e11,
                             1e12,
                             123456789012.0,
                             1234567890123.0,
                             2.5e-300,
                             0.1 + 0.2,
                             30.0,
                             240.0};
    for (double v : values) {
        Phrase p;
        p.tempo = v;
        const std::string text = formatNotesText(p);
        // A default phrase adds the 4/4 meter and a note count of zero after the tempo.
        EXPECT_EQ(text, printfText("%.12g", v) + " 4 4 0\n") << v;
    }
}

// The writer forms the twelve digits of ordinary values itself from the exact binary value: every
// kind of double it meets must still come out as printf writes it, ties and carries included.
TEST(StateTextNumbers, EveryKindOfDoubleIsWrittenLikePrintfTwelveDigits) {
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const struct {
        const char* what;
        std::function<double()> next;
    } kinds[] = {
        {"any bit pattern",
         [&] {
             // Raw bit patterns reach infinities, subnormals and negative values as well as NaNs.
             const uint64_t bits = random();
             double v;
             std::memcpy(&v, &bits, sizeof v);
             return v;
         }},
        {"beats on the 1/960 grid", [&] { return static_cast<double>(random() % 491520) / 960.0; }},
        {"placed beats", [&] { return 256.0 * unit(random) * (1.0 + 0.7 * unit(random)); }},
        {"across the written range", [&] { return std::pow(10.0, -6.0 + 19.0 * unit(random)); }},
        {"ties at the thirteenth digit",
         [&] {
             // k / 2^n with few enough bits that the exact value ends in ...5 right after digit 12.
             const int n = 1 + static_cast<int>(random() % 40);
             // A value below 2^52 scaled down by 2^-n, with n from 1 to 40. Its exact decimal form
             // ends soon after the point, so it often has a 5 right after the twelfth digit.
             return std::ldexp(static_cast<double>(random() % (uint64_t{1} << 52)), -n);
         }},
        {"next to powers of ten",
         [&] {
             // A power of ten from 1e-6 to 1e13. The value lands within 5e-13 of it, relatively,
             // or is the double just below it, where rounding can carry into a new digit.
             const double power = std::pow(10.0, static_cast<double>(static_cast<int>(random() % 20) - 6));
             double v = power * (1.0 - 5e-13 + 1e-12 * unit(random));
             return random() % 2 == 0 ? v : std::nextafter(power, 0.0);
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        for (int i = 0; i < 50000; ++i) {
            const double v = kind.next();
            // NaNs are skipped and their text is not compared.
            if (std::isnan(v)) continue;
            Phrase p;
            p.tempo = v;
            const std::string text = formatNotesText(p);
            // std::hexfloat prints the exact bits of a failing value.
            ASSERT_EQ(text, printfText("%.12g", v) + " 4 4 0\n") << std::hexfloat << v;
        }
    }
    // Fixed cases include 2^-13, whose exact value 0.0001220703125 has 13 significant digits, and
    // 999999999999.5, a tie whose upward rounding would carry past twelve digits into exponent
    // form.
    for (const double v : {std::ldexp(1.0, -13), 100000000000.5, 100000000001.5, 0.0001220703125,
                           999999999999.5, 99999999999.95, 0.00099999999999951, 9.99999999999951e-05}) {
        Phrase p;
        p.tempo = v;
        EXPECT_EQ(formatNotesText(p), printfText("%.12g", v) + " 4 4 0\n") << std::hexfloat << v;
    }
}

TEST(StateTextNumbers, DocumentedExamples) {
    // Trailing zeros are dropped from the twelve digits. 1/32767 keeps only 11 of them,
    // "3.0518509476e-05", and 1e-5/3 is written in exponent form.
    const std::pair<double, const char*> rows[] = {{120.0, "120"},
                                                   {0.5, "0.5"},
                                                   {1.0 / 3.0, "0.333333333333"},
                                                   {1.0 / 32767.0, "3.0518509476e-05"},
                                                   {1e-5 / 3.0, "3.33333333333e-06"}};
    for (const auto& [value, expected] : rows) {
        Phrase p;
        p.tempo = value;
        EXPECT_EQ(formatNotesText(p), std::string(expected) + " 4 4 0\n");
    }
}

TEST(StateTextNumbers, InfoTextWritesFloatsLikePrintfSixDigits) {
    // Info floats use six significant digits. For example, 33.333332f is written "33.3333" and
    // 1234567.0f becomes "1.23457e+06".
    const float values[] = {0.0f, 100.0f, 33.333332f, 1e-5f, 123456.7f, 1234567.0f, -12.0f, 97.65625f, 0.1f};
    for (float v : values) {
        InfoFields f;
        f.position = v;
        const std::string text = buildInfoText(f);
        // Position is the fourth of nine fields. Every field, including the defaults, is followed
        // by a space, and the message here is empty.
        EXPECT_EQ(text, "0 0 0 " + printfText("%.6g", static_cast<double>(v)) + " 0 0 0 0 0 ") << v;
    }
}

// Readers use stream extraction: these cases are where it differs from std::from_chars and strtod.
TEST(StateTextNumbers, ReadersKeepStreamExtractionRules) {
    struct Row {
        const char* text;
        const char* error; // "" = accepted
        double tempo;
    };
    const Row rows[] = {
        {"+120 4 4 0", "", 120.0},                     // a leading '+' is read
        {"120.5e0 4 4 0", "", 120.5},                  // exponent form
        {"1.2e2 +4 4 0", "", 120.0},                   // '+' on an integer too
        {"120abc 4 4 0", "Estado MIDI no valido.", 0}, // the number stops at 'a', the next field fails
        {"inf 4 4 0", "Estado MIDI no valido.", 0},
        {"nan 4 4 0", "Estado MIDI no valido.", 0},
        {"1e400 4 4 0", "Estado MIDI no valido.", 0}, // overflow is a read failure
        {"0x78 4 4 0", "Estado MIDI no valido.", 0},  // no hexadecimal: reads 0, then "x78" fails
        {"120 4 4 -1", "Estado MIDI no valido.", 0},  // an unsigned count takes no minus sign
        {"120 4 4 0", "", 120.0},
    };
    for (const Row& r : rows) {
        Phrase p;
        // `p` is assigned only when parsing returns, so the tempo is checked only for accepted
        // rows.
        const std::string error = errorOf([&] { p = parseNotesText(r.text); });
        EXPECT_EQ(error, r.error) << r.text;
        if (error.empty()) {
            EXPECT_EQ(p.tempo, r.tempo) << r.text;
        }
    }
    // Here the header reads, and a non-finite value in a note is refused with the note error
    // rather than the header error.
    EXPECT_EQ(errorOf([] { parseNotesText("120 4 4 1\n0 inf 60 100 0 0 0\n"); }),
              "Nota de estado no valida.");
    EXPECT_EQ(errorOf([] { parseNotesText("120 4 4 1\nnan 1 60 100 0 0 0\n"); }),
              "Nota de estado no valida.");
    // A '+' is accepted on every note field, including the unsigned id.
    EXPECT_EQ(parseNotesText("120 4 4 1\n+0 +1 +60 +100 +0 +5 +1\n").notes.at(0).id, 5u);
}

// The C library keeps a small allocation for every locale looked up through LOCPATH; it is not
// ours, so the leak checker (when linked in) looks away while locales are switched.
extern "C" void __lsan_disable() __attribute__((weak));
// The declarations are weak, so without the sanitizer runtime their addresses are null and the
// calls are skipped.
extern "C" void __lsan_enable() __attribute__((weak));
// Disables leak checking for the object's lifetime and enables it again on destruction.
struct LocaleSwitchWithoutLeakCheck {
    LocaleSwitchWithoutLeakCheck() {
        if (__lsan_disable != nullptr) __lsan_disable();
    }
    ~LocaleSwitchWithoutLeakCheck() {
        if (__lsan_enable != nullptr) __lsan_enable();
    }
};

// Under a locale whose decimal point is a comma, the texts still use and read '.'.
TEST(StateTextNumbers, CommaLocaleChangesNothing) {
    // Lives until the end of the test, so leak checking resumes only after the locale is restored.
    const LocaleSwitchWithoutLeakCheck quiet;
    const char* const candidates[] = {"de_DE.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8"};
    const char* chosen = nullptr;
    for (const char* name : candidates)
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    if (chosen == nullptr) {
        // Build one in the program's own folder when the system has none generated. It must exist
        // before the first lookup: the C library remembers names it failed to find.
        const std::string dir = brinmoor::test::programScratchFolder() / "brinmoor-locales";
        // localedef runs only when the built LC_NUMERIC file is missing, so the locale is built
        // once per scratch folder.
        if (!std::ifstream(dir + "/de_DE.UTF-8/LC_NUMERIC")) {
            // The folder is quoted so a path with spaces stays one shell argument. Output is
            // discarded, and the setlocale call below decides success.
            const std::string command = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                                        "/de_DE.UTF-8' >/dev/null 2>&1";
            (void)std::system(command.c_str()); // localedef may warn; the lookup below decides
        }
        // Points the C library's locale search at the built folder, replacing any earlier value.
        setenv("LOCPATH", dir.c_str(), 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) chosen = "de_DE.UTF-8";
    }
    ASSERT_NE(chosen, nullptr) << "no comma locale available (package locales)";
    // The C++ global locale is switched too, so C stdio and C++ streams both use the comma.
    std::locale::global(std::locale(chosen));
    // Proves the chosen locale really writes a comma before the texts are checked against it.
    ASSERT_EQ(printfText("%.1f", 0.5), "0,5"); // the locale really is a comma locale

    // The expected text shows velocity 100 and ids 0 and 1 as phraseOf gives them.
    const Phrase p = phraseOf({{0.5, 1.0 / 3.0, C4}, {1.25, 0.75, E4}}, 97.5);
    const std::string notes = formatNotesText(p);
    EXPECT_EQ(notes, "97.5 4 4 2\n0.5 0.333333333333 60 100 0 0 0\n1.25 0.75 64 100 0 1 0\n");
    const Phrase back = parseNotesText(notes);
    EXPECT_EQ(back.tempo, 97.5);
    EXPECT_EQ(back.notes.at(1).start, 1.25);

    InfoFields f;
    f.tempo = 97.5f;
    f.position = 12.25f;
    const std::string info = buildInfoText(f);
    EXPECT_EQ(info, "0 0 0 12.25 0 0 97.5 0 0 ");
    EXPECT_EQ(parseInfoText(info).fields.tempo, 97.5f);

    // Both locales are set back so later tests run with '.' again.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

// ---- Note-list text ----------------------------------------------------------------------------

TEST(NotesText, EmptyPhraseIsOneLineAndReadsBack) {
    // A default phrase is tempo 100, 4/4 and no notes, and that line alone reads back as an equal
    // phrase.
    EXPECT_EQ(formatNotesText(Phrase()), "100 4 4 0\n");
    EXPECT_EQ(parseNotesText("100 4 4 0\n"), Phrase());
}

TEST(NotesText, WritesTheDocumentedExample) {
    Phrase p = phraseOf({{0, 1, C4, 100}, {0, 1, E4, 90}}, 120.0);
    p.meterNumerator = 3;
    p.notes[1].id = 10000;
    p.notes[1].isChord = 1;
    // Note fields are written as start, length, pitch, velocity, channel, id and chord flag, one
    // note per line after the header line.
    EXPECT_EQ(formatNotesText(p), "120 3 4 2\n0 1 60 100 0 0 0\n0 1 64 90 0 10000 1\n");
}

TEST(NotesText, RoundTripKeepsOrderAndTwelveDigits) {
    Phrase p =
        phraseOf({{2.0, 0.5, G4, 80, 3}, {0.0, 1.0 / 3.0, C4, 127, 15}, {1.0 / 7.0, 3.0, A4, 1}}, 133.25);
    p.meterNumerator = 7;
    p.meterDenominator = 8;
    // Non-consecutive ids must survive the round trip unchanged.
    p.notes[0].id = 42; // ids are kept as they are, not renumbered
    const Phrase back = parseNotesText(formatNotesText(p));
    ASSERT_EQ(back.notes.size(), 3u);
    EXPECT_EQ(back.tempo, 133.25);
    EXPECT_EQ(back.meterNumerator, 7);
    EXPECT_EQ(back.meterDenominator, 8);
    for (std::size_t i = 0; i < 3; ++i) {
        // The tolerance allows for twelve significant digits. 1/7 and 1/3 do not survive exactly.
        EXPECT_NEAR(back.notes[i].start, p.notes[i].start, 1e-12);
        EXPECT_NEAR(back.notes[i].length, p.notes[i].length, 1e-12);
        EXPECT_EQ(back.notes[i].pitch, p.notes[i].pitch);
        EXPECT_EQ(back.notes[i].velocity, p.notes[i].velocity);
        EXPECT_EQ(back.notes[i].channel, p.notes[i].channel);
        EXPECT_EQ(back.notes[i].id, p.notes[i].id);
    }
    // A second write gives identical text, so the held values are exactly what the text says.
    EXPECT_EQ(formatNotesText(back), formatNotesText(p));
}

// A text whose note ends at 512 beats only at the 13th digit used to be read, then written with 12
// digits as a note ending past 512, which the reader refuses: a project that saved it could not be
// reopened. Values are held as the writer writes them (the note-list fuzzer's round trip).
TEST(NotesText, DigitsBeyondTheTwelfthAreReadAsTheWriterWouldWriteThem) {
    // Each value is read and then held as its twelve-digit form. 500.00000000049 becomes 500, and
    // 11.99999999949 becomes 11.9999999995, so the note ends just below 512.
    const struct {
        const char* note;
        double start;
        double length;
        bool ok;
    } rows[] = {
        {"500.00000000049 11.99999999949", 500.0, 11.9999999995, true},
        {"500.00000000051 11.99999999949", 0, 0, false}, // ends at 512.0000000005 as written
        {"0.1234567890123456 1", 0.123456789012, 1, true},
        {"0.333333333333 1", 0.333333333333, 1, true},
        {"3.05185094759e-05 0.5", 3.05185094759e-05, 0.5, true},
    };
    for (const auto& r : rows) {
        const std::string text = std::string("100 4 4 1\n") + r.note + " 60 100 0 0 0\n";
        std::string error;
        Phrase p;
        try {
            p = parseNotesText(text);
        } catch (const UserError& e) {
            error = e.what();
        }
        if (!r.ok) {
            EXPECT_EQ(error, "Nota de estado no valida.") << r.note;
            continue;
        }
        ASSERT_EQ(error, "") << r.note;
        EXPECT_EQ(p.notes[0].start, r.start) << r.note;
        EXPECT_EQ(p.notes[0].length, r.length) << r.note;
        // Whatever is held must write and read back as itself.
        EXPECT_EQ(parseNotesText(formatNotesText(p)), p) << r.note;
    }
    // Rounded to twelve digits, this tempo is exactly 240, the highest allowed.
    EXPECT_EQ(parseNotesText("239.9999999999996 4 4 0").tempo, 240.0);
}

TEST(NotesText, LineBreaksDoNotMatterAndTrailingBytesAreIgnored) {
    // A count of 1 reads just seven note fields, so the words after them are never looked at.
    const Phrase p = parseNotesText("120 4 4 1 0 1 60 100 0 0 0 and then anything");
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0].pitch, 60);
    EXPECT_EQ(parseNotesText("120\t4\n4\n\n1\t0 1 60 100 0 0 0").notes.size(), 1u);
}

TEST(NotesText, HeaderLimits) {
    // Tempo must lie in [30, 240] and the numerator in [1, 32]. Denominators 3 and 64 are refused
    // while 1 and 32 pass. A count of 8193 is refused. "4.5" reads 4 as the numerator and leaves
    // ".5", which fails as the denominator.
    const std::pair<const char*, bool> rows[] = {
        {"29.9 4 4 0", false}, {"30 4 4 0", true},     {"240 4 4 0", true},     {"240.5 4 4 0", false},
        {"120 4 3 0", false},  {"120 0 4 0", false},   {"120 33 4 0", false},   {"120 32 32 0", true},
        {"120 1 1 0", true},   {"120 4 64 0", false},  {"120 4 4 8193", false}, {"", false},
        {"120 4", false},      {"120 4.5 4 0", false},
    };
    for (const auto& [text, ok] : rows)
        EXPECT_EQ(errorOf([&] { parseNotesText(text); }), ok ? "" : "Estado MIDI no valido.") << text;
}

TEST(NotesText, NoteLimits) {
    // These rows test one limit each. A zero velocity or length is refused. 511 + 1 ends at 512
    // and passes, while 511.5 + 1 ends at 512.5 and fails. Ids above 65535, a chord flag of 2 and
    // truncated notes are refused.
    const std::pair<const char*, bool> rows[] = {
        {"0 1 60 100 0 0 0", true},     {"0 1 60 0 0 0 0", false},       {"0 0 60 100 0 0 0", false},
        {"0 1 60 100 16 0 0", false},   {"0 1 60 100 0 65536 0", false}, {"0 1 60 100 0 65535 1", true},
        {"0 1 60 100 0 0 2", false},    {"511.5 1 60 100 0 0 0", false}, {"511 1 60 100 0 0 0", true},
        {"-0.5 1 60 100 0 0 0", false}, {"0 -1 60 100 0 0 0", false},    {"0 1 128 100 0 0 0", false},
        {"0 1 -1 100 0 0 0", false},    {"0 1 0 127 15 0 0", true},      {"0 1 60 128 0 0 0", false},
        {"0 1 60 100 -1 0 0", false},   {"0 1 60 100 0", false},
    };
    for (const auto& [note, ok] : rows) {
        const std::string text = std::string("120 4 4 1\n") + note + "\n";
        EXPECT_EQ(errorOf([&] { parseNotesText(text); }), ok ? "" : "Nota de estado no valida.") << note;
    }
    // The header promises three notes and only two follow, so the missing note is a note error.
    EXPECT_EQ(errorOf([] { parseNotesText("120 4 4 3\n0 1 60 100 0 0 0\n1 1 62 100 0 1 0\n"); }),
              "Nota de estado no valida.");
}

TEST(NotesText, SizeIsCheckedBeforeParsing) {
    // Padding to exactly 2000000 bytes is accepted. One byte more is refused with the size
    // message, and so is a text of only 'x' characters, which shows the size check comes before
    // any field is read.
    std::string text = "120 4 4 0\n";
    text.resize(2000000, ' ');
    EXPECT_EQ(errorOf([&] { parseNotesText(text); }), "");
    text.push_back(' ');
    EXPECT_EQ(errorOf([&] { parseNotesText(text); }), "Estado demasiado grande.");
    EXPECT_EQ(errorOf([&] { parseNotesText(std::string(2000001, 'x')); }), "Estado demasiado grande.");
}

TEST(NotesText, SourceLimitIs8192NotesAndVariantLimit8960) {
    const std::string full = formatNotesText(longRun(8192));
    EXPECT_EQ(parseNotesText(full).notes.size(), 8192u);
    Phrase withChords = longRun(8192);
    // 8192 + 768 = 8960 notes. The default limit refuses them, and the variant limit accepts
    // exactly that many.
    const Phrase chords = longRun(768, kFirstChordId, 1);
    withChords.notes.insert(withChords.notes.end(), chords.notes.begin(), chords.notes.end());
    const std::string variant = formatNotesText(withChords);
    EXPECT_EQ(errorOf([&] { parseNotesText(variant); }), "Estado MIDI no valido.");
    EXPECT_EQ(parseNotesText(variant, kMaxVariantNotes).notes.size(), 8960u);
    // A single extra note, 8961 in all, goes past even the variant limit.
    withChords.notes.push_back(withChords.notes.back());
    EXPECT_EQ(errorOf([&] { parseNotesText(formatNotesText(withChords), kMaxVariantNotes); }),
              "Estado MIDI no valido.");
}

// ---- Locks text --------------------------------------------------------------------------------

TEST(LocksText, WritesAscendingIdsEachFollowedByASpace) {
    // Ids come out ascending, each with its own trailing space, and no ids gives an empty text.
    EXPECT_EQ(formatLocksText({}), "");
    EXPECT_EQ(formatLocksText({7, 0, 3}), "0 3 7 ");
    EXPECT_EQ(formatLocksText({7, 2}), "2 7 ");
}

TEST(LocksText, ReadsUntilTheFirstNonNumber) {
    struct Row {
        const char* text;
        std::set<uint32_t> ids;
    };
    // Reading stops at the first token that is not a number. Repeated ids collapse, "-0" reads as
    // 0, and "+6" reads as 6.
    const Row rows[] = {
        {"", {}},          {"5 5 2", {2, 5}},     {"1 2 x 3", {1, 2}},
        {"4 word 7", {4}}, {"0 3 7 ", {0, 3, 7}}, {"\n8191\t", {8191}},
        {"-0 4", {0, 4}},  {"+6", {6}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(parseLocksText(r.text), r.ids) << r.text;
}

TEST(LocksText, IdsAbove8191Fail) {
    // Stream extraction reads "-1" as an unsigned 4294967295, so it is refused like any large id.
    for (const char* text : {"8192", "2 9000", "-1 4"})
        EXPECT_EQ(errorOf([&] { parseLocksText(text); }), "Bloqueos no validos.") << text;
    // 99999999999 does not read as 32 bits, so the reading stops before it.
    EXPECT_EQ(parseLocksText("1 99999999999 9000"), (std::set<uint32_t>{1}));
}

// ---- View text ---------------------------------------------------------------------------------

TEST(ViewText, DocumentedExampleWithoutProposals) {
    // A view text is the notes text, then "LOCKS", the lock count and each id followed by a space,
    // then a "VIEW" line.
    Phrase p = phraseOf({{0, 0.5, C4, 90}});
    EXPECT_EQ(buildViewText(p, {0}, nullptr), "100 4 4 1\n0 0.5 60 90 0 0 0\nLOCKS 1 0 \nVIEW\n");
    EXPECT_EQ(buildViewText(Phrase(), {}, nullptr), "100 4 4 0\nLOCKS 0 \nVIEW\n");
}

TEST(ViewText, CarriesTheVariantAfterTheMarker) {
    const Phrase source = phraseOf({{0, 1, C4}, {1, 1, E4}});
    Phrase variant = phraseOf({{0, 1, D4}}, 90.0);
    const std::string text = buildViewText(source, {1}, &variant);
    // The variant's own notes text follows the VIEW marker.
    EXPECT_EQ(text, formatNotesText(source) + "LOCKS 1 1 \nVIEW\n" + formatNotesText(variant));

    ViewCopies copies;
    ASSERT_EQ(parseViewText(text, copies), ViewReadResult::Read);
    EXPECT_EQ(copies.sourceView, source);
    EXPECT_EQ(copies.lockedNoteIds, (std::set<uint32_t>{1}));
    EXPECT_EQ(copies.resultView, variant);
}

TEST(ViewText, WithoutProposalsTheResultBecomesEmpty) {
    ViewCopies copies;
    copies.resultView = phraseOf({{0, 1, C4}}, 140.0);
    ASSERT_EQ(parseViewText(buildViewText(phraseOf({{0, 1, G4}}), {}, nullptr), copies),
              ViewReadResult::Read);
    // When no variant follows the marker, the previous result is replaced by an empty phrase.
    EXPECT_EQ(copies.resultView, Phrase());
    EXPECT_EQ(copies.sourceView.notes.size(), 1u);
}

TEST(ViewText, ShortOrUnmarkedTextsAreIgnored) {
    ViewCopies copies;
    copies.sourceView = phraseOf({{0, 1, C4}});
    copies.lockedNoteIds = {0};
    // Texts without both markers leave every copy as it was.
    for (const char* text : {"", "LOCKS", "100 4 4 0\nLOCKS 0 \n", "100 4 4 0\n\nVIEW\n"})
        EXPECT_EQ(parseViewText(text, copies), ViewReadResult::Ignored) << text;
    EXPECT_EQ(copies.sourceView.notes.size(), 1u);
    EXPECT_EQ(copies.lockedNoteIds, (std::set<uint32_t>{0}));
}

TEST(ViewText, LockSectionReadsWhatIsThere) {
    struct Row {
        const char* locks;
        std::set<uint32_t> ids;
    };
    // Reads at most `count` ids and stops at the first non-number. "1 3 5 " keeps only 3, and a
    // count of 8193 keeps none. The old lock set is replaced in every row, and the result is still
    // Read.
    const Row rows[] = {{"2 4 ", {4}}, {"2 4 4 ", {4}}, {"1 3 5 ", {3}},
                        {"x 1 ", {}},  {"8193 1 ", {}}, {"", {}}};
    for (const Row& r : rows) {
        ViewCopies copies;
        copies.lockedNoteIds = {99};
        const std::string text = std::string("100 4 4 0\nLOCKS ") + r.locks + "\nVIEW\n";
        EXPECT_EQ(parseViewText(text, copies), ViewReadResult::Read) << r.locks;
        EXPECT_EQ(copies.lockedNoteIds, r.ids) << r.locks;
    }
}

TEST(ViewText, FailuresKeepWhatWasReadBefore) {
    const Phrase old = phraseOf({{0, 1, B4}});
    // Fields are given in order: source view, locked ids, result view.
    ViewCopies copies{old, {7}, old};
    // The source promises a note and has none. The view fails and nothing is replaced.
    EXPECT_EQ(parseViewText("100 4 4 1\nLOCKS 1 0 \nVIEW\n", copies), ViewReadResult::Failed);
    EXPECT_EQ(copies.sourceView, old);
    EXPECT_EQ(copies.lockedNoteIds, (std::set<uint32_t>{7}));

    // The source and locks read and are kept. The variant's header promises a note that is
    // missing, so the result keeps its old phrase.
    EXPECT_EQ(parseViewText("100 4 4 1\n0 1 60 90 0 0 0\nLOCKS 1 0 \nVIEW\n100 4 4 1\n", copies),
              ViewReadResult::Failed);
    EXPECT_EQ(copies.sourceView.notes.at(0).pitch, C4);
    EXPECT_EQ(copies.lockedNoteIds, (std::set<uint32_t>{0}));
    EXPECT_EQ(copies.resultView, old);
}

TEST(ViewText, VariantMayHoldEverySourceNoteAndEveryChordNote) {
    const Phrase source = longRun(8192);
    Phrase variant = longRun(8192);
    const Phrase chords = longRun(768, kFirstChordId, 1);
    variant.notes.insert(variant.notes.end(), chords.notes.begin(), chords.notes.end());
    ViewCopies copies;
    // Locks at the first and last source ids.
    ASSERT_EQ(parseViewText(buildViewText(source, {0, 8191}, &variant), copies), ViewReadResult::Read);
    EXPECT_EQ(copies.sourceView.notes.size(), 8192u);
    EXPECT_EQ(copies.resultView.notes.size(), 8960u);
    EXPECT_EQ(copies.resultView.notes.back().isChord, 1);
}

// ---- Info text ---------------------------------------------------------------------------------

TEST(InfoText, FieldsInOrderAndMessageToTheEnd) {
    InfoFields f;
    f.status = 1;
    f.dirty = 1;
    f.noteCount = 12;
    f.position = 0.0f;
    f.key = 9.0f;
    f.scale = 1.0f;
    f.tempo = 96.5f;
    f.record = 0.0f;
    f.play = 1.0f;
    f.message = "Tonalidad sugerida: revisala. ";
    // Nine numbers, each followed by a space, and then the message exactly as given. Floats are
    // written without trailing zeros.
    EXPECT_EQ(buildInfoText(f), "1 1 12 0 9 1 96.5 0 1 Tonalidad sugerida: revisala. ");
    f.message.clear();
    EXPECT_EQ(buildInfoText(f), "1 1 12 0 9 1 96.5 0 1 ");
}

TEST(InfoText, ReaderGivesTheMessageWithItsLeadingSpace) {
    // The message counts as the tenth field. It keeps the space that separates it from the ninth
    // number and ends at the newline.
    const InfoReading r = parseInfoText("6 0 3 12.5 2 0 120 0 0 Bloqueos no validos.\nignored");
    EXPECT_EQ(r.fieldsRead, 10);
    EXPECT_EQ(r.fields.status, 6);
    EXPECT_EQ(r.fields.noteCount, 3u);
    EXPECT_EQ(r.fields.position, 12.5f);
    EXPECT_EQ(r.fields.key, 2.0f);
    EXPECT_EQ(r.fields.tempo, 120.0f);
    EXPECT_EQ(r.fields.message, " Bloqueos no validos.");
    // A trailing space alone gives a one-space message. Without it, the message is empty.
    EXPECT_EQ(parseInfoText("0 1 0 0 0 1 100 0 0 ").fields.message, " ");
    EXPECT_EQ(parseInfoText("0 1 0 0 0 1 100 0 0").fields.message, "");
}

TEST(InfoText, IncompleteTextReportsHowFarItRead) {
    // Reading stops at "x" after four fields. Later fields keep their defaults and the message
    // stays empty.
    const InfoReading r = parseInfoText("3 0 5 1.5 x");
    EXPECT_EQ(r.fieldsRead, 4);
    EXPECT_EQ(r.fields.position, 1.5f);
    EXPECT_EQ(r.fields.key, 0.0f);
    EXPECT_EQ(r.fields.message, "");
    EXPECT_EQ(parseInfoText("").fieldsRead, 0);
}

TEST(InfoText, RoundTrip) {
    InfoFields f;
    f.status = 3;
    f.noteCount = 8192;
    // 33.3333f written with six digits is "33.3333", which reads back as the same float.
    f.position = 33.3333f;
    f.key = 11.0f;
    f.tempo = 240.0f;
    f.message = "Tres propuestas listas. Compara con Original. ";
    const InfoReading r = parseInfoText(buildInfoText(f));
    EXPECT_EQ(r.fieldsRead, 10);
    EXPECT_EQ(r.fields.position, 33.3333f);
    EXPECT_EQ(r.fields.noteCount, 8192u);
    // The message comes back with the leading space the reader keeps.
    EXPECT_EQ(r.fields.message, " " + f.message);
}

} // namespace
} // namespace brinmoor
