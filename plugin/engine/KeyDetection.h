// SPDX-License-Identifier: ISC
#pragma once

#include "Phrase.h"

#include <cstdint>

namespace brinmoor {

struct DetectedKey {
    int32_t tonic = 0; // pitch class 0..11, 0 = C
    int32_t scale = 0; // kMajor or kNaturalMinor
};

// The major or natural-minor key that best explains the phrase's notes, weighting each note by
// velocity and (up to two beats of) length. Ties go to major, then to the lower tonic.
DetectedKey detectKey(const Phrase& phrase);

} // namespace brinmoor
