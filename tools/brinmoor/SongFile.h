// SPDX-License-Identifier: ISC
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brinmoor::cli {

// A whole song as a Standard MIDI File, read with the limits of a general reader rather than those
// of a phrase: any length, any number of notes and tracks, but still bounded so that an absurd file
// is refused with a clear message instead of exhausting memory.
constexpr std::size_t kMaxSongFileBytes = 32u * 1024u * 1024u;
constexpr std::size_t kMaxSongMapEvents = 100000; // tempo or meter changes
constexpr std::size_t kMaxOpenNotesPerKey = 128;

struct SongNote {
    uint64_t onTick;
    uint64_t offTick;
    int32_t pitch;
    int32_t velocity;
    int32_t channel;
    uint32_t track; // 0 = the file's first track chunk
};

struct SongTempo {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

struct SongMeter {
    uint64_t tick;
    int32_t numerator;   // 1..32
    int32_t denominator; // 1..32, a power of two
};

// Receives a song's content in file order, track after track. Notes arrive when they end.
class SongVisitor {
  public:
    virtual ~SongVisitor() = default;
    virtual void note(const SongNote& note) = 0;
    virtual void tempo(const SongTempo& tempo) = 0;
    virtual void meter(const SongMeter& meter) = 0;
};

struct SongHeader {
    uint32_t division = 0; // ticks per quarter note
    uint32_t tracks = 0;
};

// Loads a file of at most kMaxSongFileBytes. Throws UserError with the user's message.
std::vector<uint8_t> readSongFileBytes(const std::string& path);

// Walks a format 0 or 1 file with ticks-per-quarter timing. Chunks of other types between the
// tracks are skipped; structural faults throw UserError with the importer's messages.
SongHeader walkSongFile(const uint8_t* data, std::size_t size, SongVisitor& visitor);

} // namespace brinmoor::cli
