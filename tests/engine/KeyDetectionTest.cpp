// SPDX-License-Identifier: ISC
#include "KeyDetection.h"
#include "Music.h"
#include "Scale.h"

#include <gtest/gtest.h>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

constexpr int32_t A3 = 57, Bb4 = 70, Eb4 = 63, Ab4 = 68;

struct KeyCase {
    const char* what;
    Phrase phrase;
    int32_t tonic;
    int32_t scale;
};

} // namespace

TEST(KeyDetection, ChoosesTheBestKeyAndBreaksTiesTowardMajorThenTheLowerTonic) {
    const KeyCase cases[] = {
        {"only C: C major and C minor tie, major comes first", phraseOf({{0, 1, C4}, {1, 1, C4}, {2, 2, C5}}),
         0, kMajor},
        {"white keys with equal weight on C and A: Do Mayor, not La menor",
         phraseOf({{0, 1, C4}, {1, 1, D4}, {2, 1, E4}, {3, 1, F4}, {4, 1, G4}, {5, 1, A4}, {6, 1, B4}}), 0,
         kMajor},
        {"white keys leaning on A: La menor",
         phraseOf({{0, 2, A3},
                   {2, 1, C4},
                   {3, 1, D4},
                   {4, 1, E4},
                   {5, 1, F4},
                   {6, 1, G4},
                   {7, 1, B4},
                   {8, 2, A4}}),
         9, kNaturalMinor},
        {"C minor triad and scale",
         phraseOf({{0, 2, C4}, {2, 1, Eb4}, {3, 1, G4}, {4, 1, Ab4}, {5, 1, Bb4}, {6, 1, D4}, {7, 2, C4}}), 0,
         kNaturalMinor},
        {"G major: F sharp instead of F",
         phraseOf({{0, 2, G4},
                   {2, 1, A4},
                   {3, 1, B4},
                   {4, 1, C5},
                   {5, 1, D4},
                   {6, 1, E4},
                   {7, 1, 66},
                   {8, 2, G4}}),
         7, kMajor},
        {"an empty phrase scores zero everywhere: the first candidate", Phrase{}, 0, kMajor},
    };
    for (const KeyCase& c : cases) {
        const DetectedKey k = detectKey(c.phrase);
        EXPECT_EQ(k.tonic, c.tonic) << c.what;
        EXPECT_EQ(k.scale, c.scale) << c.what;
    }
}

TEST(KeyDetection, NotesLongerThanTwoBeatsWeighAsTwoBeats) {
    // White keys where A is held for 8 beats and C for 2: capped at 2 beats, both weigh the same, so
    // the tie goes to C major; were the whole length counted, A minor would win.
    const Phrase heldA =
        phraseOf({{0, 8, A4}, {8, 2, C4}, {10, 1, D4}, {11, 1, E4}, {12, 1, F4}, {13, 1, G4}, {14, 1, B4}});
    const DetectedKey k = detectKey(heldA);
    EXPECT_EQ(k.tonic, 0);
    EXPECT_EQ(k.scale, kMajor);

    // A step shorter than two beats does count: A held 1.9 beats against C 1.5 beats gives A minor.
    const Phrase longerA =
        phraseOf({{0, 1.9, A4}, {2, 1.5, C4}, {4, 1, D4}, {5, 1, E4}, {6, 1, F4}, {7, 1, G4}, {8, 1, B4}});
    const DetectedKey m = detectKey(longerA);
    EXPECT_EQ(m.tonic, 9);
    EXPECT_EQ(m.scale, kNaturalMinor);
}

TEST(KeyDetection, LouderNotesWeighMore) {
    // E minor and G major share their notes; the louder of E and G takes the tonic bonus.
    const Phrase loudE = phraseOf({{0, 1, E4, 127},
                                   {1, 1, 66, 40},
                                   {2, 1, G4, 40},
                                   {3, 1, A4, 40},
                                   {4, 1, B4, 40},
                                   {5, 1, C5, 40},
                                   {6, 1, D4, 40}});
    const DetectedKey k = detectKey(loudE);
    EXPECT_EQ(k.tonic, 4);
    EXPECT_EQ(k.scale, kNaturalMinor);
    const Phrase loudG = phraseOf({{0, 1, E4, 40},
                                   {1, 1, 66, 40},
                                   {2, 1, G4, 127},
                                   {3, 1, A4, 40},
                                   {4, 1, B4, 40},
                                   {5, 1, C5, 40},
                                   {6, 1, D4, 40}});
    const DetectedKey g = detectKey(loudG);
    EXPECT_EQ(g.tonic, 7);
    EXPECT_EQ(g.scale, kMajor);
}
