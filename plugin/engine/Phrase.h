#pragma once

#include "Note.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brinmoor {

// Limits shared by import, capture, generation and the saved texts.
constexpr std::size_t kMaxSourceNotes = 8192;
constexpr std::size_t kMaxChordNotes = 768;
constexpr double kMaxImportBeats = 256.0;
constexpr double kMaxSavedBeats = 512.0;
constexpr double kFinestStep = 1.0 / 960.0;
constexpr uint32_t kFirstChordId = 10000;

struct Phrase {
    std::vector<Note> notes;
    double tempo = 100.0; // BPM
    int32_t meterNumerator = 4;
    int32_t meterDenominator = 4;
    std::string notice; // whole sentences, each ending in one space

    // Latest start + length over the notes; 0 for an empty phrase.
    double end() const;
};

bool operator==(const Phrase& a, const Phrase& b);
inline bool operator!=(const Phrase& a, const Phrase& b) { return !(a == b); }

} // namespace brinmoor
