// SPDX-License-Identifier: ISC
#include "GeneratedPhrases.h"
#include "LiteralReference.h"
#include "Music.h"
#include "NoteHash.h"
#include "ProposalScratch.h"
#include "ProposalSet.h"
#include "Scale.h"
#include "Style.h"
#include "Timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Tests proposal generation: generateProposal builds one proposal, numbered 1 to 3, from a source
// phrase and GenerationSettings, and buildProposalSet fills a ProposalSet with the source in slot
// 0, the three proposals, their playback events and their lengths. Per-note decisions come from
// noteHash of the note's id, proposal index and seed; a note mutates when noteChance of that hash
// exceeds preserve × 0.01. The tests pin down velocity and pitch moves per style, repeatability,
// equality with literalProposalSet when a set and scratch are reused, output limits, locks, and
// the effect of preserve, correction, seed, quantize and float precision. kProposals lists the
// three proposal indices.
constexpr int kProposals[] = {1, 2, 3};

// Takes the settings by value and returns the changed copy, so calls can be nested to change
// several parameters.
GenerationSettings with(GenerationSettings s, ParameterIndex index, float value) {
    s.values[static_cast<std::size_t>(index)] = value;
    return s;
}

// Chord notes are left out; keying by id lets a proposal be matched note for note against its
// source whatever order sorting left it in.
std::map<uint32_t, Note> melodyById(const Phrase& p) {
    std::map<uint32_t, Note> byId;
    for (const Note& n : p.notes)
        if (n.isChord == 0) byId[n.id] = n;
    return byId;
}

std::vector<Note> chordNotes(const Phrase& p) {
    std::vector<Note> chords;
    for (const Note& n : p.notes)
        if (n.isChord != 0) chords.push_back(n);
    return chords;
}

// Signed count of scale tones passed going from `from` to `to`.
int degreesBetween(int32_t from, int32_t to, int32_t key, int32_t scale) {
    // Counts scale tones in (min, max], so the start pitch is never counted and the end pitch is:
    // if 62 and 64 are in the scale and 61 and 63 are not, 60 to 64 gives 2 and 64 to 60 gives −2.
    int degrees = 0;
    for (int32_t p = std::min(from, to) + 1; p <= std::max(from, to); ++p)
        degrees += isInScale(p, key, scale) ? 1 : 0;
    return to >= from ? degrees : -degrees;
}

// A set of many generated phrases with their settings, the same on every run.
struct Case {
    Phrase source;
    GenerationSettings settings;
};

// Kinds cycle Melody, Melody, Crowded, ChordDense; each phrase asks for 1 to 300 notes, and the
// locked share cycles 0, 0.15, 0.3, so every third case locks nothing.
std::vector<Case> generatedCases(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::vector<Case> cases;
    const PhraseKind kinds[] = {PhraseKind::Melody, PhraseKind::Melody, PhraseKind::Crowded,
                                PhraseKind::ChordDense};
    for (int i = 0; i < count; ++i) {
        Case c;
        c.source = generatedPhrase(rng, 1 + rng() % 300, kinds[i % 4]);
        c.settings = generatedSettings(rng);
        c.settings.lockedIds = someIds(rng, c.source, (i % 3) * 0.15);
        cases.push_back(std::move(c));
    }
    return cases;
}

} // namespace

TEST(ProposalGenerator, MutatedNotesTakeTheStylesVelocity) {
    const Phrase melody = phraseOf({{0, 1, C4, 127}, {1, 1, E4, 20}, {2, 1, G4, 90}});
    // Preserve 0 makes every note mutate, so only style and proposal index decide the velocity:
    // kTensa turns 127, 20, 90 into 120, 25, 95 in proposals 2 and 3, while kRitmica and kSencilla
    // keep the velocities.
    const struct {
        int32_t style;
        int index;
        std::array<int32_t, 3> velocities;
    } cases[] = {
        {kTensa, 3, {120, 25, 95}}, {kTensa, 2, {120, 25, 95}},   {kSuave, 3, {119, 25, 82}},
        {kSuave, 2, {119, 25, 82}}, {kRitmica, 3, {127, 20, 90}}, {kSencilla, 2, {127, 20, 90}},
        {kTensa, 1, {127, 20, 90}}, // proposal 1 never mutates
    };
    for (const auto& c : cases) {
        GenerationSettings s =
            with(with(defaultSettings(), kPreserve, 0.0f), kStyle, static_cast<float>(c.style));
        for (const Note& n : melody.notes)
            ASSERT_GT(noteChance(noteHash(n.id, c.index, 1)), 0.0) << "every note must mutate at preserve 0";
        const std::map<uint32_t, Note> out = melodyById(generateProposal(melody, s, c.index));
        for (uint32_t id = 0; id < 3; ++id)
            EXPECT_EQ(out.at(id).velocity, c.velocities[id])
                << "style " << c.style << " proposal " << c.index;
    }
}

TEST(ProposalGenerator, MutatedNotesMoveByTheScaleDegreesTheirHashGives) {
    std::mt19937 rng(11);
    const Phrase source = generatedPhrase(rng, 400);
    for (const int32_t style : {kSencilla, kRitmica, kSuave, kTensa})
        for (const int index : {2, 3}) {
            GenerationSettings s = defaultSettings();
            s.values[kStyle] = static_cast<float>(style);
            // The major scale and zero correction leave the pitch move to mutation alone.
            s.values[kScale] = kMajor;
            s.values[kPreserve] = 0.0f;
            s.values[kCorrect] = 0.0f;
            const std::map<uint32_t, Note> out = melodyById(generateProposal(source, s, index));
            for (const Note& n : source.notes) {
                const uint32_t h = noteHash(n.id, index, 1);
                // Notes with chance 0 do not mutate at preserve 0, so they have no expected move.
                if (noteChance(h) == 0.0) continue;
                // Proposal 2 moves one degree, up when kDirectionBit is set; proposal 3 takes the
                // hash from bit 18 up modulo 5, minus 2, giving −2 to 2. kSencilla clamps to ±1
                // and kTensa doubles proposal 3's move, so a remainder of 4 becomes 2 and then 4
                // degrees.
                int steps = index == 2 ? ((h & kDirectionBit) ? 1 : -1) : static_cast<int>((h >> 18) % 5) - 2;
                if (style == kSencilla) steps = std::clamp(steps, -1, 1);
                if (style == kTensa && index == 3) steps *= 2;
                // The move is counted from the source pitch snapped onto the scale, not from the
                // raw pitch.
                const int32_t home = snapToScale(n.pitch, 0, kMajor, false);
                const int32_t pitch = out.at(n.id).pitch;
                EXPECT_TRUE(isInScale(pitch, 0, kMajor));
                EXPECT_EQ(degreesBetween(home, pitch, 0, kMajor), steps)
                    << "id " << n.id << " style " << style << " proposal " << index;
            }
        }
}

TEST(ProposalGenerator, EveryDecisionIsRepeatableAndIndependentOfBuildOrder) {
    for (const Case& c : generatedCases(1, 60)) {
        const ProposalSet a = buildProposalSet(c.source, c.settings);
        const ProposalSet b = buildProposalSet(c.source, c.settings);
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(a.phrases[i], b.phrases[i]);
            ASSERT_EQ(a.events[i], b.events[i]);
            ASSERT_EQ(a.lengths[i], b.lengths[i]);
        }
        // Building proposals 3, 1 and 2 one at a time must match the set, so no proposal depends
        // on another being built first.
        for (const int index : {3, 1, 2})
            ASSERT_EQ(generateProposal(c.source, c.settings, index),
                      a.phrases[static_cast<std::size_t>(index)]);
    }
}

// The processor rebuilds sets over retired ones with the same working memory every time: whatever
// the set and the scratch held before (larger or smaller phrases, other settings, chords or not),
// the result is exactly the literal algorithm's.
TEST(ProposalGenerator, ASetRebuiltOverAnEarlierOneIsExactlyTheLiteralBuild) {
    std::vector<Case> cases = generatedCases(5, 80);
    std::mt19937 rng(5);
    for (const PhraseKind kind : {PhraseKind::Melody, PhraseKind::OnePitch, PhraseKind::ChordDense}) {
        Case large;
        large.source = generatedPhrase(rng, 4000, kind);
        large.settings = generatedSettings(rng);
        large.settings.lockedIds = someIds(rng, large.source, 0.1);
        // The 4000-note cases go into the middle, so small cases run both before and after a large
        // one while the same set and scratch are reused.
        cases.insert(cases.begin() + static_cast<std::ptrdiff_t>(cases.size() / 2), large);
    }
    // The set and scratch carry over from round to round; only the literal build starts fresh each
    // time.
    ProposalSet reused;
    ProposalScratch scratch;
    for (std::size_t round = 0; round < cases.size(); ++round) {
        const Case& c = cases[round];
        buildProposalSet(reused, c.source, c.settings, scratch);
        const ProposalSet literal = literalProposalSet(c.source, c.settings);
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(reused.phrases[i], literal.phrases[i]) << "round " << round << ", phrase " << i;
            ASSERT_EQ(reused.events[i], literal.events[i]) << "round " << round << ", phrase " << i;
            ASSERT_EQ(reused.lengths[i], literal.lengths[i]) << "round " << round << ", phrase " << i;
        }
    }
}

TEST(ProposalGenerator, TheSetHoldsTheSourceThreeProposalsTheirEventsAndLengths) {
    for (const Case& c : generatedCases(2, 40)) {
        const ProposalSet set = buildProposalSet(c.source, c.settings);
        // Every slot, the source included, takes its tempo from the kTempo setting and its meter
        // from the source.
        const double tempo = static_cast<double>(c.settings.value(kTempo));
        EXPECT_EQ(set.phrases[0].notes, c.source.notes);
        EXPECT_EQ(set.phrases[0].notice, c.source.notice);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(set.phrases[i].tempo, tempo);
            EXPECT_EQ(set.phrases[i].meterNumerator, c.source.meterNumerator);
            EXPECT_EQ(set.phrases[i].meterDenominator, c.source.meterDenominator);
            EXPECT_EQ(set.events[i], buildPlaybackEvents(set.phrases[i]));
            // A set length is the phrase end, but never less than a quarter beat.
            EXPECT_EQ(set.lengths[i], std::max(set.phrases[i].end(), 0.25));
        }
    }
    // A single 0.1-beat note ends before 0.25, so every slot gets length 0.25.
    const ProposalSet tiny = buildProposalSet(phraseOf({{0, 0.1, C4}}), defaultSettings());
    for (const double length : tiny.lengths)
        EXPECT_EQ(length, 0.25);
}

TEST(ProposalGenerator, OnlyIndicesOneToThreeAreProposals) {
    // The off-grid start, pitch C4 + 1 and tempo 90 show that indices outside 1 to 3 return the
    // source untouched except for the tempo, which the test expects to be 100 under the default
    // settings.
    const Phrase source = phraseOf({{0.3, 1, C4 + 1}}, 90.0);
    for (const int index : {0, 4, -1}) {
        Phrase expected = source;
        expected.tempo = 100.0;
        EXPECT_EQ(generateProposal(source, defaultSettings(), index), expected);
    }
}

TEST(ProposalGenerator, LockedNotesAreIdenticalEverywhereAndChangeNoOtherDecision) {
    for (const Case& c : generatedCases(3, 60)) {
        // Seeding from the note count gives each case its own repeatable locked set, separate from
        // the case's own lockedIds.
        std::mt19937 rng(c.source.notes.size());
        const std::set<uint32_t> locked = someIds(rng, c.source, 0.3);
        GenerationSettings lockedSettings = c.settings;
        lockedSettings.lockedIds = locked;
        GenerationSettings freeSettings = c.settings;
        freeSettings.lockedIds.clear();
        const ProposalSet withLocks = buildProposalSet(c.source, lockedSettings);
        const ProposalSet withoutLocks = buildProposalSet(c.source, freeSettings);
        const std::map<uint32_t, Note> source = melodyById(c.source);
        for (const int index : kProposals) {
            const std::map<uint32_t, Note> lockedOut =
                melodyById(withLocks.phrases[static_cast<std::size_t>(index)]);
            const std::map<uint32_t, Note> freeOut =
                melodyById(withoutLocks.phrases[static_cast<std::size_t>(index)]);
            for (const auto& [id, original] : source) {
                const Note& n = lockedOut.at(id);
                if (locked.count(id) != 0) {
                    // A locked note keeps every field, length included.
                    ASSERT_EQ(n, original) << "locked id " << id << " proposal " << index;
                    continue;
                }
                // Pitch, velocity and placement come from the note's own hash; only the overlap
                // cut depends on its neighbours.
                const Note& free = freeOut.at(id);
                ASSERT_EQ(n.pitch, free.pitch) << "id " << id;
                ASSERT_EQ(n.velocity, free.velocity) << "id " << id;
                ASSERT_EQ(n.start, free.start) << "id " << id;
                ASSERT_EQ(n.channel, free.channel) << "id " << id;
            }
        }
    }
}

TEST(ProposalGenerator, EveryNoteStaysInsideTheLimits) {
    for (const Case& c : generatedCases(4, 120)) {
        const ProposalSet set = buildProposalSet(c.source, c.settings);
        const std::map<uint32_t, Note> source = melodyById(c.source);
        const int32_t style = c.settings.integer(kStyle);
        for (const int index : kProposals) {
            const Phrase& p = set.phrases[static_cast<std::size_t>(index)];
            const std::map<uint32_t, Note> out = melodyById(p);
            // Every source melody note survives under its id.
            ASSERT_EQ(out.size(), source.size());
            for (const auto& [id, n] : out) {
                const Note& original = source.at(id);
                // Channel holds for locked notes too; the remaining checks skip them.
                EXPECT_EQ(n.channel, original.channel);
                if (c.settings.lockedIds.count(id) != 0) continue;
                EXPECT_GE(n.start, 0.0);
                EXPECT_LE(n.start, kLatestStart);
                EXPECT_GT(n.length, 0.001); // the overlap cut may go below the finest step, never to zero
                EXPECT_LE(n.length, kLongestNote);
                EXPECT_LE(n.start + n.length, kTimeLimit);
                EXPECT_GE(n.pitch, 0);
                EXPECT_LE(n.pitch, 127);
                // An unlocked note moves at most an octave from its source pitch.
                EXPECT_LE(std::abs(n.pitch - original.pitch), 12);
                EXPECT_GE(n.velocity, 1);
                EXPECT_LE(n.velocity, 127);
            }
            const std::vector<Note> chords = chordNotes(p);
            // Chord notes come in threes, capped at kMaxChordNotes, and none appear when kChords
            // is 0.5 or less.
            EXPECT_LE(chords.size(), kMaxChordNotes);
            EXPECT_EQ(chords.size() % 3, 0u);
            if (c.settings.value(kChords) <= 0.5f) {
                EXPECT_TRUE(chords.empty());
            }
            std::set<uint32_t> chordIds;
            for (const Note& n : chords) {
                EXPECT_GE(n.pitch, 36);
                EXPECT_LE(n.pitch, 79);
                EXPECT_EQ(n.channel, 1);
                EXPECT_EQ(n.velocity, style == kSuave ? 50 : 60);
                EXPECT_GE(n.length, 0.125);
                EXPECT_GE(n.id, kFirstChordId);
                EXPECT_LT(n.id, kFirstChordId + chords.size());
                chordIds.insert(n.id);
            }
            // Distinct ids that all fall in [kFirstChordId, kFirstChordId + count) must be exactly
            // that run of consecutive ids.
            EXPECT_EQ(chordIds.size(), chords.size());
            // Notes are ordered by start, and by pitch among equal starts.
            for (std::size_t i = 1; i < p.notes.size(); ++i) {
                const Note& a = p.notes[i - 1];
                const Note& b = p.notes[i];
                ASSERT_TRUE(a.start < b.start || (a.start == b.start && a.pitch <= b.pitch))
                    << "order at " << i;
            }
        }
    }
}

TEST(ProposalGenerator, NoProposalGetsMoreThan768ChordNotes) {
    // One short note on every beat up to 256 with one-beat bars: every bar asks for a chord.
    Phrase everyBeat;
    // 256 one-beat bars asking for three chord notes each would give 768, so the cap must hold
    // exactly.
    for (uint32_t beat = 0; beat < 256; ++beat)
        everyBeat.notes.push_back(
            Note{static_cast<double>(beat), 0.5, C4 + static_cast<int32_t>(beat % 7), 90, 0, beat, 0});
    everyBeat.meterNumerator = 1;
    everyBeat.meterDenominator = 4;
    // Full preserve stops mutation from moving the melody notes.
    const GenerationSettings s = with(with(defaultSettings(), kChords, 1.0f), kPreserve, 100.0f);
    const ProposalSet set = buildProposalSet(everyBeat, s);
    for (const int index : kProposals)
        EXPECT_EQ(chordNotes(set.phrases[static_cast<std::size_t>(index)]).size(), kMaxChordNotes);
}

TEST(ProposalGenerator, PreserveAtFullMutatesNothing) {
    for (const Case& c : generatedCases(5, 60)) {
        GenerationSettings s = with(with(c.settings, kPreserve, 100.0f), kChords, 0.0f);
        const int32_t key = s.integer(kKey);
        const int32_t scale = s.integer(kScale);
        const std::map<uint32_t, Note> source = melodyById(c.source);
        std::array<ProposalSet, 4> byStyle;
        for (int32_t style = 0; style < 4; ++style)
            byStyle[static_cast<std::size_t>(style)] =
                buildProposalSet(c.source, with(s, kStyle, static_cast<float>(style)));
        for (const int index : kProposals)
            for (const auto& [id, n] : melodyById(byStyle[0].phrases[static_cast<std::size_t>(index)])) {
                const Note& original = source.at(id);
                EXPECT_EQ(n.velocity, original.velocity);
                // A pitch either stays or is snapped, with the last snapToScale argument set only
                // for proposal 3.
                EXPECT_TRUE(n.pitch == original.pitch ||
                            n.pitch == snapToScale(original.pitch, key, scale, index == 3));
            }
        // Without mutation the style only chooses proposal 3's grid (quarter beats for "Ritmica").
        for (int32_t style = 1; style < 4; ++style) {
            const ProposalSet& other = byStyle[static_cast<std::size_t>(style)];
            EXPECT_EQ(other.phrases[1], byStyle[0].phrases[1]);
            EXPECT_EQ(other.phrases[2], byStyle[0].phrases[2]);
            // kRitmica is left out of the proposal 3 check because it picks a different grid for
            // proposal 3.
            if (style != kRitmica) {
                EXPECT_EQ(other.phrases[3], byStyle[0].phrases[3]);
            }
        }
    }
}

TEST(ProposalGenerator, NoCorrectionAndFullPreserveKeepEveryPitch) {
    for (const Case& c : generatedCases(6, 60)) {
        const GenerationSettings s = with(with(c.settings, kPreserve, 100.0f), kCorrect, 0.0f);
        const ProposalSet set = buildProposalSet(c.source, s);
        const std::map<uint32_t, Note> source = melodyById(c.source);
        for (const int index : kProposals)
            for (const auto& [id, n] : melodyById(set.phrases[static_cast<std::size_t>(index)]))
                ASSERT_EQ(n.pitch, source.at(id).pitch) << "id " << id << " proposal " << index;
    }
}

TEST(ProposalGenerator, FullCorrectionPutsEveryUnlockedNoteOnTheScale) {
    for (const Case& c : generatedCases(7, 40)) {
        const GenerationSettings s = with(with(c.settings, kCorrect, 100.0f), kChords, 0.0f);
        const ProposalSet set = buildProposalSet(c.source, s);
        for (const int index : kProposals)
            for (const auto& [id, n] : melodyById(set.phrases[static_cast<std::size_t>(index)])) {
                // Locked notes and notes whose chance is exactly 1.0 are left out of the check;
                // the hash here uses the case's own kSeed.
                if (s.lockedIds.count(id) != 0 || noteChance(noteHash(id, index, s.integer(kSeed))) == 1.0)
                    continue;
                ASSERT_TRUE(isInScale(n.pitch, s.integer(kKey), s.integer(kScale))) << "id " << id;
            }
    }
}

TEST(ProposalGenerator, AnotherSeedGivesOtherProposals) {
    std::mt19937 rng(8);
    const Phrase source = generatedPhrase(rng, 64);
    const GenerationSettings s = with(with(defaultSettings(), kPreserve, 40.0f), kCorrect, 50.0f);
    const ProposalSet first = buildProposalSet(source, s);
    // Only kSeed differs, from its default to 2, so every proposal must change with it.
    const ProposalSet second = buildProposalSet(source, with(s, kSeed, 2.0f));
    for (const int index : kProposals)
        EXPECT_NE(first.phrases[static_cast<std::size_t>(index)],
                  second.phrases[static_cast<std::size_t>(index)]);
}

TEST(ProposalGenerator, RepeatedPitchesAreCutAfterPlacementButLockedOnesAreNot) {
    // Two Cs at 0 (2 beats) and 1 (1 beat), kept in place by a zero quantize.
    const Phrase repeated = phraseOf({{0, 2, C4}, {1, 1, C4}});
    // Zero quantize keeps both Cs in place and full preserve keeps their pitches, so only the
    // overlap cut changes the first C, from 2 beats to 1.
    const GenerationSettings s = with(with(defaultSettings(), kQuantize, 0.0f), kPreserve, 100.0f);
    for (const int index : kProposals) {
        EXPECT_EQ(melodyById(generateProposal(repeated, s, index)).at(0).length, 1.0);
        GenerationSettings locked = s;
        locked.lockedIds = {0};
        // Locking id 0 keeps its full two beats.
        EXPECT_EQ(melodyById(generateProposal(repeated, locked, index)).at(0).length, 2.0);
    }
}

TEST(ProposalGenerator, PreserveIsScaledInSinglePrecision) {
    // Where a note's chance falls between preserve × 0.01 taken in single and in double precision,
    // the single-precision product decides, as the stored parameter is single precision.
    int disagreements = 0;
    for (uint32_t id = 0; id < 4000 && disagreements < 20; ++id) {
        const double chance = noteChance(noteHash(id, 3, 1));
        // preserve starts one float step below chance × 100 and rises by one float step per pass,
        // crossing the point where the comparison flips.
        float preserve = std::nextafter(static_cast<float>(chance * 100.0), 0.0f);
        for (int step = 0; step < 3; ++step, preserve = std::nextafter(preserve, 101.0f)) {
            const bool single = chance > static_cast<double>(preserve * 0.01f);
            const bool wide = chance > static_cast<double>(preserve) * 0.01;
            if (single == wide) continue;
            ++disagreements;
            Phrase loud = phraseOf({{0, 1, C4, 127}});
            loud.notes[0].id = id;
            GenerationSettings s = with(defaultSettings(), kStyle, static_cast<float>(kTensa));
            s.values[kPreserve] = preserve;
            // In proposal 3 kTensa turns velocity 127 into 120 only when the note mutates, so the
            // velocity shows which product decided.
            EXPECT_EQ(generateProposal(loud, s, 3).notes[0].velocity, single ? 120 : 127)
                << "id " << id << " preserve " << preserve;
        }
    }
    // The loop stops after 20 disagreements; at least 5 must turn up for the test to prove
    // anything.
    EXPECT_GE(disagreements, 5);
}

TEST(ProposalGenerator, NotesThatEndUpTogetherKeepTheirSourceOrder) {
    // Ids are given in table order. After a full quantize all land on beat 0 or 0.5 with the same
    // pitch, and only the channel shows their order.
    const Phrase together = phraseOf({{0.6, 1, C4, 90, 3},
                                      {0.1, 1, C4, 90, 1},
                                      {0.0, 1, C4, 90, 2},
                                      {0.4, 1, C4, 90, 4},
                                      {0.2, 1, C4, 90, 5},
                                      {0.05, 1, C4, 90, 6}});
    const GenerationSettings s =
        with(with(with(defaultSettings(), kQuantize, 100.0f), kPreserve, 100.0f), kCorrect, 0.0f);
    for (const int index : kProposals) {
        std::vector<int32_t> channels;
        for (const Note& n : generateProposal(together, s, index).notes)
            channels.push_back(n.channel);
        // Full quantize puts the notes with ids 1, 2, 4 and 5 on beat 0 and ids 0 and 3 on beat
        // 0.5, so source order within each start gives channels 1, 2, 5, 6, then 3, 4.
        EXPECT_EQ(channels, (std::vector<int32_t>{1, 2, 5, 6, 3, 4})) << "proposal " << index;
    }
}
