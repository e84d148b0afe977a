// SPDX-License-Identifier: ISC
#pragma once

// The product's limits, in one place: the engine, the processor, the editor and the command-line
// tool all read them from here. User texts that spell a limit out check it with a static_assert
// where they are written.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace brinmoor {

// Tempo in BPM: the `tempo` parameter's range, and what imports, captures and exports clamp to.
constexpr double kMinTempo = 30.0, kMaxTempo = 240.0;
constexpr double kDefaultTempo = 100.0;

// NaN stays NaN, as with std::clamp: callers that can meet one check first.
constexpr double clampTempo(double bpm) {
    return std::clamp(bpm, kMinTempo, kMaxTempo);
}

// What the user compares: the source ("ORIGINAL") and the proposals, indexed 0..kLastVariant.
constexpr int kProposalCount = 3;
constexpr int kVariantCount = kProposalCount + 1;
constexpr int kLastVariant = kVariantCount - 1;

// Phrase size: notes of a source phrase, chord notes added to a proposal, beats of an import (and
// of every placed note), beats of a saved note list.
constexpr std::size_t kMaxSourceNotes = 8192;
constexpr std::size_t kMaxChordNotes = 768;
constexpr double kMaxImportBeats = 256.0;
constexpr double kMaxSavedBeats = 512.0;
// The finest step of musical time, also the resolution of exported files.
constexpr double kFinestStep = 1.0 / 960.0;
// Chord notes take ids from here on; source notes stay below.
constexpr uint32_t kFirstChordId = 10000;

// Keyboard capture: recorded note events and seconds.
constexpr uint32_t kMaxCaptureEvents = 8192;
constexpr double kCaptureSeconds = 60.0;

} // namespace brinmoor
