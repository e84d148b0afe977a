// SPDX-License-Identifier: ISC
#pragma once

#include "Phrase.h"
#include "ProposalSet.h"

#include <cstdint>
#include <vector>

namespace brinmoor {

constexpr const char* kGenerateFirstText = "Genera de nuevo antes de exportar la propuesta.";

// The phrase an export of `variant` writes, from the published set: refused (UserError) when there
// is no set, or when a proposal is asked for while the settings changed since it was generated.
const Phrase& phraseToExport(const ProposalSet* set, int variant, bool settingsDirty);

// The file an export writes of that phrase: at the tempo the user set now, with the notes of
// `mode` (MidiFileWriter.h). Both the export job and a drag out of the editor write these bytes.
std::vector<uint8_t> exportFileBytes(Phrase chosen, float tempo, int mode);

} // namespace brinmoor
