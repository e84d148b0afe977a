// SPDX-License-Identifier: ISC
#pragma once

#include "Limits.h"
#include "Note.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brinmoor {

struct Phrase {
    std::vector<Note> notes;
    double tempo = kDefaultTempo; // BPM
    int32_t meterNumerator = 4;
    int32_t meterDenominator = 4;
    std::string notice; // whole sentences, each ending in one space

    // Latest start + length over the notes; 0 for an empty phrase.
    double end() const;
};

bool operator==(const Phrase& a, const Phrase& b);
inline bool operator!=(const Phrase& a, const Phrase& b) {
    return !(a == b);
}

} // namespace brinmoor
