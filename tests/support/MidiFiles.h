// SPDX-License-Identifier: ISC
#pragma once

// A phrase written as a Standard MIDI File, as a musician's file to import.

#include "MidiFileWriter.h"
#include "Phrase.h"

#include <fstream>
#include <string>
#include <vector>

namespace brinmoor::test {

// All notes of `phrase` in a file at `path`; false when it could not be written.
inline bool writeMidiFile(const std::string& path, const Phrase& phrase) {
    const std::vector<uint8_t> bytes = buildMidiFileBytes(phrase, kExportAll);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace brinmoor::test
