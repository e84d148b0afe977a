// SPDX-License-Identifier: ISC
#pragma once

#include "Phrase.h"

#include <cstdint>
#include <vector>

namespace brinmoor {

// Which notes an export writes. Any other value exports every note.
enum ExportMode : int {
    kExportAll = 0,
    kExportMelody = 1, // notes with isChord == 0
    kExportChords = 2, // notes with isChord != 0
};

constexpr uint32_t kExportTicksPerQuarter = 960;

// A format 0 Standard MIDI File of one track at 960 ticks per quarter note: tempo, time signature
// and the selected notes as note-on/note-off pairs. Throws UserError with the user's message.
std::vector<uint8_t> buildMidiFileBytes(const Phrase& phrase, int mode);

} // namespace brinmoor
