// SPDX-License-Identifier: ISC
#include "Chords.h"
#include "GeneratedPhrases.h"
#include "LiteralReference.h"
#include "Music.h"
#include "Scale.h"
#include "Style.h"

#include <gtest/gtest.h>

#include <random>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

constexpr int32_t Do = 0, La = 9;

GenerationSettings inKey(int32_t key, int32_t scale, int32_t style = kSencilla) {
    GenerationSettings s = defaultSettings();
    s.values[kKey] = static_cast<float>(key);
    s.values[kScale] = static_cast<float>(scale);
    s.values[kStyle] = static_cast<float>(style);
    s.values[kChords] = 1.0f;
    return s;
}

Phrase withMeter(Phrase p, int32_t numerator, int32_t denominator) {
    p.meterNumerator = numerator;
    p.meterDenominator = denominator;
    return p;
}

// The chord notes completeChords adds to `proposal` (itself the source), in creation order.
std::vector<Note> chordsFor(const Phrase& proposal, const GenerationSettings& s) {
    // The proposal is also the source, so lockedIds are matched against its own ids. The chord
    // notes are taken from past the original size, so this relies on completeChords appending them
    // after the existing notes.
    Phrase p = proposal;
    completeChords(p, proposal, s);
    return std::vector<Note>(p.notes.begin() + static_cast<std::ptrdiff_t>(proposal.notes.size()),
                             p.notes.end());
}

// Chords as (bar start, three pitches).
struct Chord {
    double start;
    std::array<int32_t, 3> pitches;
};

// Groups consecutive notes in threes and drops a trailing one or two notes, which is why
// expectChords first asserts a multiple of three.
std::vector<Chord> chordsOf(const std::vector<Note>& notes) {
    std::vector<Chord> chords;
    for (std::size_t i = 0; i + 2 < notes.size(); i += 3)
        chords.push_back({notes[i].start, {notes[i].pitch, notes[i + 1].pitch, notes[i + 2].pitch}});
    return chords;
}

void expectChords(const std::vector<Note>& notes, const std::vector<Chord>& expected, const char* what) {
    ASSERT_EQ(notes.size() % 3, 0u) << what;
    const std::vector<Chord> chords = chordsOf(notes);
    ASSERT_EQ(chords.size(), expected.size()) << what;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        EXPECT_EQ(chords[i].start, expected[i].start) << what << ", chord " << i;
        EXPECT_EQ(chords[i].pitches, expected[i].pitches) << what << ", chord " << i;
    }
}

struct ChordCase {
    const char* what;
    Phrase proposal;
    GenerationSettings settings;
    std::vector<Chord> expected;
};

} // namespace

// In the literal walk the previous chord starts as {48, 55, 60}, and each bar's triad is voiced by
// the lowest summed distance to it. In the first bar, C4 folds to root 48 with E 52 and G 55. The
// voicings {43, 48, 52}, {48, 52, 55} and {52, 55, 60} score 20, 8 and 4, so {52, 55, 60} wins. In
// La, root 57 gives {48, 52, 57} and {52, 57, 60}, both scoring 6, and the strict comparison keeps
// the first found.
TEST(Chords, VoicesEachBarsTriadCloseToThePreviousChord) {
    // Crowding counts start and end marks, with ends sorted first at equal times. C 0–2, E 0–2 and
    // G 1–2 reach three at beat 1. When C ends at 1, its end is counted before G starts. The
    // anchor window opens 0.001 beat early, so G at 3.9995 anchors bar 4.
    const ChordCase cases[] = {
        {"Do Mayor, bars on C, G, A and F",
         phraseOf({{0, 4, C4}, {4, 4, G4}, {8, 4, A4}, {12, 4, F4}}),
         inKey(Do, kMajor),
         {{0, {52, 55, 60}}, {4, {50, 55, 59}}, {8, {52, 57, 60}}, {12, {53, 57, 60}}}},
        {"La Pentatonica menor borrows the natural minor triad",
         phraseOf({{0, 2, 57}}),
         inKey(La, kMinorPentatonic),
         {{0, {48, 52, 57}}}},
        {"the root follows the nearest scale tone of the anchor",
         phraseOf({{0, 2, C4 + 1}}),
         inKey(Do, kMajor),
         {{0, {52, 55, 60}}}},
        {"a bar whose only note starts late still gets its chord on the first beat",
         phraseOf({{2.5, 1, C4}}),
         inKey(Do, kMajor),
         {{0, {52, 55, 60}}}},
        {"the tail of an earlier note does not anchor a bar",
         phraseOf({{0, 6, C4}}),
         inKey(Do, kMajor),
         {{0, {52, 55, 60}}}},
        {"the first note of the bar anchors it, not the lowest",
         phraseOf({{0, 1, G4}, {0.5, 1, C4}}),
         inKey(Do, kMajor),
         {{0, {50, 55, 59}}}},
        {"a note just before the bar line anchors the next bar",
         phraseOf({{0, 1, C4}, {3.9995, 1, G4}}),
         inKey(Do, kMajor),
         {{0, {52, 55, 60}}, {4, {50, 55, 59}}}},
        {"three notes sounding together: no chord",
         phraseOf({{0, 2, C4}, {0, 2, E4}, {1, 1, G4}}),
         inKey(Do, kMajor),
         {}},
        {"notes that only touch do not overlap",
         phraseOf({{0, 1, C4}, {0, 2, E4}, {1, 1, G4}}),
         inKey(Do, kMajor),
         {{0, {52, 55, 60}}}},
        {"an empty bar in the middle is skipped",
         phraseOf({{0, 1, C4}, {8, 1, A4}}),
         inKey(Do, kMajor),
         {{0, {52, 55, 60}}, {8, {52, 57, 60}}}},
    };
    for (const ChordCase& c : cases)
        expectChords(chordsFor(c.proposal, c.settings), c.expected, c.what);
}

// The anchor is snapped to the scale and moved by octaves into 36..59. For example, 127 (a G)
// drops to 55, 35 rises to 47, and 72 falls to 48. The half-step ties C4 + 1 and 66 both expect
// the lower scale tone.
TEST(Chords, RootsAreFoldedIntoTheLowMiddleRegister) {
    const struct {
        int32_t anchor, key, scale, root;
    } cases[] = {{0, Do, kMajor, 36},  {35, Do, kMajor, 47}, {72, Do, kMajor, 48},     {127, Do, kMajor, 55},
                 {59, Do, kMajor, 59}, {60, Do, kMajor, 48}, {C4 + 1, Do, kMajor, 48}, {66, Do, kMajor, 53}};
    for (const auto& c : cases)
        EXPECT_EQ(chordRoot(c.anchor, c.key, c.scale), c.root) << "anchor " << c.anchor;
}

// A bar is numerator * 4 / denominator beats, at least one. So 6/8 gives 3, and 1/16 gives 0.25,
// which is raised to 1. With one-beat bars, the empty bar at beat 2 is skipped, leaving starts 0,
// 1 and 3.
TEST(Chords, BarsFollowTheMeterOfTheSource) {
    const Phrase notes = phraseOf({{0, 1, C4}, {1, 1, G4}, {3, 1, A4}});
    const struct {
        int32_t numerator, denominator;
        std::vector<double> starts;
    } cases[] = {{4, 4, {0}},        {6, 8, {0, 3}}, {3, 4, {0, 3}},
                 {1, 16, {0, 1, 3}}, {2, 2, {0}},    {1, 4, {0, 1, 3}}};
    for (const auto& c : cases) {
        const std::vector<Chord> chords =
            chordsOf(chordsFor(withMeter(notes, c.numerator, c.denominator), inKey(Do, kMajor)));
        std::vector<double> starts;
        for (const Chord& chord : chords)
            starts.push_back(chord.start);
        EXPECT_EQ(starts, c.starts) << c.numerator << "/" << c.denominator;
    }
    EXPECT_EQ(barLengthOf(withMeter(notes, 6, 8)), 3.0);
    EXPECT_EQ(barLengthOf(withMeter(notes, 1, 16)), 1.0);
    EXPECT_EQ(barLengthOf(withMeter(notes, 7, 8)), 3.5);
}

// With four-beat bars and a proposal ending at beat 8, each length is the smaller of the remaining
// time and 0.92 bar, so both bars get 3.68. Channel 1 is the second channel counted from zero.
TEST(Chords, ChordNotesAreMarkedOnChannelTwoWithTheirOwnIds) {
    const Phrase eightBeats = phraseOf({{0, 1, C4}, {4, 4, G4}});
    const std::vector<Note> chords = chordsFor(eightBeats, inKey(Do, kMajor));
    ASSERT_EQ(chords.size(), 6u);
    for (std::size_t i = 0; i < chords.size(); ++i) {
        EXPECT_EQ(chords[i].id, kFirstChordId + i);
        EXPECT_EQ(chords[i].length, 0.92 * 4.0);
        EXPECT_EQ(chords[i].channel, 1);
        EXPECT_EQ(chords[i].velocity, 60);
        EXPECT_EQ(chords[i].isChord, 1);
    }
    for (const Note& n : chordsFor(eightBeats, inKey(Do, kMajor, kSuave)))
        EXPECT_EQ(n.velocity, 50);
    for (const Note& n : chordsFor(eightBeats, inKey(Do, kMajor, kTensa)))
        EXPECT_EQ(n.velocity, 60);
}

// Length runs from the bar start to the proposal's end, capped at 0.92 bar and floored at 0.125.
// For example, 0.05 is raised to 0.125, and 3.9 is capped at 3.68.
TEST(Chords, ChordsLastToTheEndOfTheProposalButAtLeastAnEighth) {
    const struct {
        Phrase proposal;
        double length;
    } cases[] = {
        {phraseOf({{0, 1, C4}}), 1.0}, {phraseOf({{0, 0.05, C4}}), 0.125}, {phraseOf({{0, 3.9, C4}}), 3.68}};
    for (const auto& c : cases)
        for (const Note& n : chordsFor(c.proposal, inKey(Do, kMajor)))
            EXPECT_EQ(n.length, c.length);
}

// A locked note blocks every bar it sounds in. G spanning beats 4 to 9 removes the chords at 4 and
// 8.
TEST(Chords, BarsHoldingALockedSourceNoteGetNoChord) {
    const Phrase p = phraseOf({{0, 1, C4}, {4, 5, G4}, {8, 1, A4}, {12, 1, F4}});
    GenerationSettings s = inKey(Do, kMajor);
    s.lockedIds = {1}; // G sounds in the second bar and into the third
    expectChords(chordsFor(p, s), {{0, {52, 55, 60}}, {12, {53, 57, 60}}}, "locked G");
}

// One-beat bars with a note on each of 400 beats would want 400 chords. The walk stops at
// kMaxChordNotes, so the last chord starts at beat 255.
TEST(Chords, NoProposalGetsMoreThan256Chords) {
    Phrase p;
    for (uint32_t beat = 0; beat < 400; ++beat)
        p.notes.push_back(
            Note{static_cast<double>(beat), 0.5, C4 + static_cast<int32_t>(beat % 12), 90, 0, beat, 0});
    p = withMeter(p, 1, 4);
    const std::vector<Note> chords = chordsFor(p, inKey(Do, kMajor));
    EXPECT_EQ(chords.size(), kMaxChordNotes);
    EXPECT_EQ(chords.back().start, 255.0);
    EXPECT_EQ(chords.back().id, kFirstChordId + kMaxChordNotes - 1);
}

// With 0/4 the bar length is zero and is raised to one beat, so the notes at 0 and 5 anchor two
// chords.
TEST(Chords, AMeterWithAZeroPartStillEnds) {
    const Phrase p = phraseOf({{0, 1, C4}, {5, 1, G4}});
    EXPECT_EQ(chordsFor(withMeter(p, 4, 0), inKey(Do, kMajor)).size(), 3u); // one endless bar
    EXPECT_EQ(chordsFor(withMeter(p, 0, 0), inKey(Do, kMajor)).size(), 6u); // one-beat bars
    EXPECT_EQ(chordsFor(withMeter(p, 0, 4), inKey(Do, kMajor)).size(), 6u);
}

// Over 240 seeded rounds, every note must match literalCompleteChords field for field and in
// order. Requiring over 2000 chords keeps the test from passing on rounds that make none.
TEST(Chords, GiveExactlyWhatTheLiteralBarWalkGives) {
    std::mt19937 rng(7);
    const PhraseKind kinds[] = {PhraseKind::Melody, PhraseKind::Crowded, PhraseKind::ChordDense};
    int chords = 0;
    for (int round = 0; round < 240; ++round) {
        Phrase source = generatedPhrase(rng, 1 + rng() % 400, kinds[round % 3]);
        GenerationSettings s = generatedSettings(rng);
        // The locked share cycles through 0, 0.02 and 0.04 with the round.
        s.lockedIds = someIds(rng, source, (round % 3) * 0.02);
        if (round % 5 == 0) {
            // Odd lengths in the proposal itself, which the mark walk must see exactly.
            source.notes[rng() % source.notes.size()].length = 0.0;
            source.notes[rng() % source.notes.size()].length = -0.75;
        }
        // Every other round works on a generated proposal rather than on the source itself.
        Phrase fast = source;
        if (round % 2 == 1) {
            // Chords are off for the generated proposal, so completeChords adds the only chord
            // notes, while the lock test still reads the source.
            GenerationSettings withoutChords = s;
            withoutChords.values[kChords] = 0.0f;
            fast = generateProposal(source, withoutChords, 1 + round % 3);
        }
        Phrase literal = fast;
        const std::size_t before = fast.notes.size();
        completeChords(fast, source, s);
        literalCompleteChords(literal, source, s);
        ASSERT_EQ(fast.notes.size(), literal.notes.size()) << "round " << round;
        for (std::size_t i = 0; i < fast.notes.size(); ++i)
            ASSERT_EQ(fast.notes[i], literal.notes[i]) << "round " << round << ", note " << i;
        chords += static_cast<int>(fast.notes.size() - before) / 3;
    }
    EXPECT_GT(chords, 2000);
}
