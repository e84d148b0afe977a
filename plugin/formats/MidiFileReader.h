// SPDX-License-Identifier: ISC
#pragma once

#include "NoteCollector.h"
#include "Phrase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brinmoor {

constexpr std::size_t kMaxMidiFileBytes = 4194304; // 4 MiB

// Loads a whole file (UTF-8 path) of at most `maxBytes`. Throws UserError with the user's message,
// `tooLargeText` for a larger file.
std::vector<uint8_t> readFileBytes(const std::string& path, std::size_t maxBytes, const char* tooLargeText);
// The same into `bytes`, replacing what it held and reusing its storage.
void readFileBytes(const std::string& path, std::size_t maxBytes, const char* tooLargeText,
                   std::vector<uint8_t>& bytes);
// The same for a .mid to import: at most 4 MiB.
std::vector<uint8_t> readMidiFileBytes(const std::string& path);

// Turns a Standard MIDI File (format 0 or 1, ticks per quarter note) into a phrase of its notes,
// measured in beats, sorted by start and numbered in that order. Structural faults throw UserError
// with the user's message; skipped content is reported in the phrase's notice.
Phrase parseMidiFile(const uint8_t* data, std::size_t size);
// The same, pairing notes in storage the caller keeps between parses.
Phrase parseMidiFile(const uint8_t* data, std::size_t size, NoteCollector::Storage& pending);
inline Phrase parseMidiFile(const std::vector<uint8_t>& bytes) {
    return parseMidiFile(bytes.data(), bytes.size());
}

// The working memory of an import. Whoever imports again and again (the plug-in's worker) keeps
// one: once it has grown to a file, importing another of that size allocates only the phrase.
struct MidiImportScratch {
    std::vector<uint8_t> bytes;     // the file
    NoteCollector::Storage pending; // note-ons waiting for their note-offs
};

// A .mid file as an import takes it in: read, parsed, and its tempo clamped to the tempo range.
// The worker's import job and the command-line tool both start here.
Phrase importMidiPhrase(const std::string& path);
Phrase importMidiPhrase(const std::string& path, MidiImportScratch& scratch);

} // namespace brinmoor
