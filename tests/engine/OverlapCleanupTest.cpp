// SPDX-License-Identifier: ISC
#include "OverlapCleanup.h"
#include "GeneratedPhrases.h"
#include "LiteralReference.h"
#include "Music.h"

#include <gtest/gtest.h>

#include <random>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Checks cleanUpOverlaps, which shortens a note so it ends where a later note of the same pitch
// and channel begins, unless the note's id is in the locked set. The helper runs cleanup on a copy
// of a phrase's notes and returns the lengths in note order, so a table test can trace the rule
// case by case. A second test runs the routine and literalCleanUpOverlaps side by side on random
// phrases and demands identical notes. A third checks 2000 notes that share one start.
std::vector<double> lengthsAfterCleanup(const Phrase& p, const std::set<uint32_t>& locked = {}) {
    std::vector<Note> notes = p.notes;
    cleanUpOverlaps(notes, locked);
    std::vector<double> lengths;
    for (const Note& n : notes)
        lengths.push_back(n.length);
    return lengths;
}

// One table row: a label printed on failure, the input phrase, the ids to lock and the expected
// lengths in note order.
struct CleanupCase {
    const char* what;
    Phrase phrase;
    std::set<uint32_t> locked;
    std::vector<double> expected;
};

} // namespace

// A later repeat counts only if it starts more than 0.001 beat after the note, so a gap of exactly
// 0.001 still cuts nothing. In the tie row the notes at 0 and 0.0004 lie within that tolerance of
// each other, so each is cut at the repeat on beat 3: the first two become 3 long and the third 3
// − 0.0004 = 2.9996.
TEST(OverlapCleanup, CutsARepeatedPitchWhereItsNextNoteBegins) {
    const CleanupCase cases[] = {
        {"the first note is cut where the second begins", phraseOf({{0, 2, C4}, {1, 1, C4}}), {}, {1, 1}},
        {"a repeat within 0.001 beat cuts nothing", phraseOf({{0, 2, C4}, {0.0005, 1, C4}}), {}, {2, 1}},
        {"a repeat exactly 0.001 beat later cuts nothing",
         phraseOf({{0, 2, C4}, {0.001, 1, C4}}),
         {},
         {2, 1}},
        {"a repeat starting where the note ends cuts nothing",
         phraseOf({{0, 1, C4}, {1, 1, C4}}),
         {},
         {1, 1}},
        {"another channel cuts nothing", phraseOf({{0, 2, C4, 100, 0}, {1, 1, C4, 100, 1}}), {}, {2, 1}},
        {"another pitch cuts nothing", phraseOf({{0, 2, C4}, {1, 1, D4}}), {}, {2, 1}},
        {"a locked note is never cut", phraseOf({{0, 2, C4}, {1, 1, C4}}), {0}, {2, 1}},
        {"a locked note still cuts an earlier one", phraseOf({{0, 2, C4}, {1, 1, C4}}), {1}, {1, 1}},
        {"the first later repeat cuts, not the nearest",
         phraseOf({{0, 4, C4}, {1, 2, C4}, {2, 1, C4}}),
         {},
         {1, 1, 1}},
        {"ties skip to the first repeat beyond the tolerance",
         phraseOf({{0, 4, C4}, {0, 4, C4}, {0.0004, 4, C4}, {3, 1, C4}}),
         {},
         {3, 3, 2.9996, 1}},
        {"other notes in between do not stop the scan",
         phraseOf({{0, 4, C4}, {0.5, 0.1, E4}, {1, 0.1, G4}, {2, 1, C4}}),
         {},
         {2, 0.1, 0.1, 1}},
    };
    // The size assertion stops the test before it indexes past a short result.
    for (const CleanupCase& c : cases) {
        const std::vector<double> lengths = lengthsAfterCleanup(c.phrase, c.locked);
        ASSERT_EQ(lengths.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < lengths.size(); ++i)
            EXPECT_DOUBLE_EQ(lengths[i], c.expected[i]) << c.what << ", note " << i;
    }
}

TEST(OverlapCleanup, GivesExactlyWhatTheLiteralScanGivesOnAdversarialPhrases) {
    // A fixed seed makes every round, and any failure it reports, repeat on the next run.
    std::mt19937 rng(20261213);
    const PhraseKind kinds[] = {PhraseKind::Melody, PhraseKind::Crowded, PhraseKind::OnePitch};
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        const PhraseKind kind = kinds[round % 3];
        // Kinds rotate by round; one-pitch phrases ask for up to 600 notes, the others up to 300,
        // and never fewer than one.
        const std::size_t count = 1 + rng() % (kind == PhraseKind::OnePitch ? 600 : 300);
        Phrase p = generatedPhrase(rng, count, kind);
        // Odd values the fast path must not trip over: empty and negative lengths, pitches and
        // channels outside the MIDI ranges.
        if (round % 7 == 0 && !p.notes.empty()) {
            p.notes[rng() % p.notes.size()].length = 0.0;
            p.notes[rng() % p.notes.size()].length = -0.5;
        }
        if (round % 11 == 0 && !p.notes.empty()) {
            p.notes[rng() % p.notes.size()].pitch = 300;
            p.notes[rng() % p.notes.size()].channel = -2;
        }
        // The share argument cycles through 0, 0.2, 0.4 and 0.6, so a quarter of the rounds lock
        // nothing.
        const std::set<uint32_t> locked = someIds(rng, p, (round % 4) * 0.2);
        std::vector<Note> fast = p.notes;
        std::vector<Note> literal = p.notes;
        cleanUpOverlaps(fast, locked);
        literalCleanUpOverlaps(literal, locked);
        ASSERT_EQ(fast.size(), literal.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            // Whole notes are compared, not just lengths, so the fast routine may not change any
            // other field either.
            ASSERT_EQ(fast[i], literal[i]) << "round " << round << ", note " << i;
            ++compared;
        }
    }
    // Guards against the rounds comparing too few notes for the match to mean much.
    EXPECT_GT(compared, 30000);
}

TEST(OverlapCleanup, AllNotesOfOnePitchStartingTogetherCutOnlyAtTheFirstLaterStart) {
    // 2000 notes at beat 0 and one at beat 3: every note at 0 ends at 3, the last keeps its length.
    Phrase p;
    for (uint32_t i = 0; i < 2000; ++i)
        p.notes.push_back(Note{0.0, 16.0, C4, 100, 0, i, 0});
    p.notes.push_back(Note{3.0, 16.0, C4, 100, 0, 2000, 0});
    std::vector<Note> notes = p.notes;
    // The notes on beat 0 lie within the tolerance of each other, so each skips the other 1999 and
    // is cut at beat 3, giving length 3.
    cleanUpOverlaps(notes, {});
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(notes[i].length, 3.0) << i;
    EXPECT_EQ(notes[2000].length, 16.0);
}
