// SPDX-License-Identifier: ISC
#include "NoteHash.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace brinmoor;

namespace {

// The same mix in 64-bit arithmetic, cut back to 32 bits after every step.
uint32_t wideHash(uint64_t id, uint64_t index, uint64_t seed) {
    // Masking every sum and product to 32 bits mimics unsigned wrap-around, so matching noteHash
    // shows it wraps the same way at each step.
    constexpr uint64_t mask = 0xFFFFFFFFull;
    const uint64_t variantSeed = (index * 7919 + seed) & mask;
    uint64_t h = (id * 0x9E3779B9ull + 0x85EBCA6Bull) & mask;
    h ^= variantSeed;
    h ^= h >> 16;
    h = (h * 0x7FEB352Dull) & mask;
    h ^= h >> 15;
    h = (h * 0x846CA68Bull) & mask;
    return static_cast<uint32_t>(h);
}

} // namespace

// Edge ids come from both ends of the signed and unsigned ranges, followed by 100000 random
// triples with the index in 1..3 and the seed in 0..9999.
TEST(NoteHash, WrapsAroundIn32BitsForEveryIdIndexAndSeed) {
    std::mt19937 rng(3);
    const uint32_t edgeIds[] = {0u, 1u, 9999u, 10000u, 65535u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (const uint32_t id : edgeIds)
        for (int index = 1; index <= 3; ++index)
            for (const int seed : {0, 1, 9999})
                EXPECT_EQ(noteHash(id, index, seed),
                          wideHash(id, static_cast<uint64_t>(index), static_cast<uint64_t>(seed)));
    for (int i = 0; i < 100000; ++i) {
        const uint32_t id = rng();
        const int index = 1 + static_cast<int>(rng() % 3);
        const int seed = static_cast<int>(rng() % 10000);
        ASSERT_EQ(noteHash(id, index, seed),
                  wideHash(id, static_cast<uint64_t>(index), static_cast<uint64_t>(seed)));
    }
}

// Each expected chance equals the high 16 bits XOR the low 16 bits, divided by 65535. Equal halves
// give 0, and 0x00FF ^ 0x0F00 gives 0x0FFF.
TEST(NoteHash, ChanceFoldsBothHalvesIntoTheUnitInterval) {
    const struct {
        uint32_t hash;
        double chance;
    } cases[] = {{0x00000000u, 0.0},
                 {0xFFFFFFFFu, 0.0},
                 {0x0000FFFFu, 1.0},
                 {0xFFFF0000u, 1.0},
                 {0x00010000u, 1.0 / 65535.0},
                 {0x12341234u, 0.0},
                 {0x00FF0F00u, 0x0FFF / 65535.0}};
    for (const auto& c : cases)
        EXPECT_EQ(noteChance(c.hash), c.chance) << std::hex << c.hash;
}

TEST(NoteHash, EachProposalAndSeedDecidesAfresh) {
    // Over the ids of a full phrase, changing the proposal or the seed changes nearly every hash.
    int sameAcrossProposals = 0;
    int sameAcrossSeeds = 0;
    std::set<uint32_t> distinct;
    for (uint32_t id = 0; id < 8192; ++id) {
        sameAcrossProposals += noteHash(id, 1, 1) == noteHash(id, 2, 1);
        sameAcrossSeeds += noteHash(id, 3, 1) == noteHash(id, 3, 2);
        distinct.insert(noteHash(id, 1, 1));
    }
    // The test allows one chance match of each kind and two repeats among 8192 hashes. That is
    // loose enough for a 32-bit mix, yet still catches a hash that ignores the index or the seed.
    EXPECT_LE(sameAcrossProposals, 1);
    EXPECT_LE(sameAcrossSeeds, 1);
    EXPECT_GE(distinct.size(), 8190u);
}
