// SPDX-License-Identifier: ISC
#include "NoteHash.h"

namespace brinmoor {

uint32_t noteHash(uint32_t id, int32_t proposalIndex, int32_t seed) {
    // Multiplying by 7919, with unsigned wrap, gives each proposal index its own offset under the
    // same seed.
    const uint32_t variantSeed = static_cast<uint32_t>(proposalIndex) * 7919u + static_cast<uint32_t>(seed);
    uint32_t h = id * 0x9E3779B9u + 0x85EBCA6Bu;
    h ^= variantSeed;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h;
}

double noteChance(uint32_t hash) {
    // Folds the two 16-bit halves together, so the chance spans 0.0 to 1.0 inclusive.
    return static_cast<double>((hash & 0xFFFFu) ^ (hash >> 16)) / 65535.0;
}

} // namespace brinmoor
