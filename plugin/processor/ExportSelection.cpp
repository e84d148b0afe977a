// SPDX-License-Identifier: ISC
#include "ExportSelection.h"

#include "Limits.h"
#include "MidiFileWriter.h"
#include "UserError.h"

#include <algorithm>
#include <utility>

namespace brinmoor {

const Phrase& phraseToExport(const ProposalSet* set, int variant, bool settingsDirty) {
    // Out-of-range variants are clamped: -1 exports entry 0, and anything past kLastVariant
    // exports the last entry.
    const int entry = std::clamp(variant, 0, kLastVariant);
    // Entry 0 stays exportable while the settings are dirty; only the other entries need a fresh
    // generate first.
    if (set == nullptr || (entry != 0 && settingsDirty)) throw UserError(kGenerateFirstText);
    return set->phrases[static_cast<std::size_t>(entry)];
}

std::vector<uint8_t> exportFileBytes(Phrase chosen, float tempo, int mode) {
    // chosen is a by-value copy, so this tempo override never reaches the published set's phrase.
    chosen.tempo = tempo;
    return buildMidiFileBytes(chosen, mode);
}

} // namespace brinmoor
