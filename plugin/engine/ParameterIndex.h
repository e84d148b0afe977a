// SPDX-License-Identifier: ISC
#pragma once

namespace brinmoor {

// Index of each plug-in parameter; the order is what hosts store, so it never changes.
enum ParameterIndex : int {
    kKey = 0,
    kScale,
    kCorrect,
    kQuantize,
    kSwing,
    kLength,
    kPreserve,
    kStyle,
    kChords,
    kSeed,
    kTempo,
    kSound,
    kLevel,
    kVariation,
    kPlay,
    kLoop,
    kRecord,
    kBypass,
    kPosition,
    kStatus,
    kDirty,
    kOutPeak,
    kParameterCount
};

constexpr int kInputParameterCount = kBypass + 1;    // 0..17 are inputs, 18..21 outputs
constexpr int kGenerationParameterCount = kSeed + 1; // 0..9 shape the proposals

} // namespace brinmoor
