// SPDX-License-Identifier: ISC
#include "SongFile.h"

#include "MidiByteReader.h"
#include "MidiFileReader.h"
#include "UserError.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

namespace brinmoor::cli {

namespace {

// A note-on still waiting for its release: the tick it started at and its velocity.
struct OpenNote {
    uint64_t tick;
    int32_t velocity;
};

// Reads one track chunk. Ticks add up from the delta times from the start of the track, and
// note-ons are paired with releases per channel and key, first in, first out. Notes reach the
// visitor only when paired or when the track ends.
class TrackWalker {
  public:
    TrackWalker(MidiByteReader& in, SongVisitor& visitor, uint32_t division, uint32_t track)
        : in(in), visitor(visitor), division(division), track(track) {}

    void walk() {
        // Kept across events so readEventStart can reuse the last status byte when an event leaves
        // it out.
        int runningStatus = -1;
        bool endOfTrack = false;
        while (!endOfTrack && !in.atEnd()) {
            tick += in.readVarLength();
            uint8_t status = 0;
            int firstData = -1;
            const MidiByteReader::EventKind kind = in.readEventStart(runningStatus, status, firstData);
            if (kind == MidiByteReader::EventKind::Channel) channelMessage(status, firstData);
            if (kind == MidiByteReader::EventKind::Meta) endOfTrack = metaEvent();
        }
        // As the importer does: a note never released lasts to the end of its track, but at least
        // a sixteenth plus a tick.
        for (auto& [key, queue] : open)
            for (const OpenNote& n : queue)
                emit(key, n, std::max(tick, n.tick + division / 4 + 1));
        open.clear();
    }

  private:
    bool metaEvent() {
        const MidiByteReader::MetaEvent e = in.readMetaEvent();
        if (e.kind == MidiByteReader::MetaEvent::Tempo) visitor.tempo({tick, e.microsPerQuarter});
        if (e.kind == MidiByteReader::MetaEvent::Meter) visitor.meter({tick, e.numerator, e.denominator});
        // True only for end-of-track, which stops walk; bytes after it in the chunk are passed
        // over by the seek in walkSongFile.
        return e.kind == MidiByteReader::MetaEvent::EndOfTrack;
    }

    void channelMessage(uint8_t status, int firstData) {
        const uint8_t kind = status & 0xF0;
        const int channel = status & 0x0F;
        // A value of 0 or more means readEventStart already read the first data byte, as happens
        // under running status.
        const uint8_t data1 = firstData >= 0 ? static_cast<uint8_t>(firstData) : in.readByte();
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the others read
        // two.
        const uint8_t data2 = (kind == 0xC0 || kind == 0xD0) ? 0 : in.readByte();
        if (data1 >= 0x80 || data2 >= 0x80) throw UserError("Datos MIDI invalidos.");
        // Channel and pitch in one key: channel 2, pitch 60 gives 316, which emit splits back into
        // 316 % 128 = 60 and 316 / 128 = 2.
        const int key = channel * 128 + data1;
        // A note-on with velocity 0 falls into the next branch and is treated as a release.
        if (kind == 0x90 && data2 > 0) {
            std::deque<OpenNote>& queue = open[key];
            queue.push_back({tick, data2});
            // The 129th overlapping note-on on the same channel and pitch refuses the file.
            if (queue.size() > kMaxOpenNotesPerKey) throw UserError("Demasiadas notas superpuestas.");
        } else if (kind == 0x80 || kind == 0x90) {
            auto it = open.find(key);
            if (it == open.end() || it->second.empty()) return; // a note-off without a note-on
            // The oldest open note of that key is the one released.
            const OpenNote n = it->second.front();
            it->second.pop_front();
            emit(key, n, tick);
        }
    }

    void emit(int key, const OpenNote& n, uint64_t offTick) {
        visitor.note({n.tick, offTick, key % 128, n.velocity, key / 128, track});
    }

    MidiByteReader& in;
    SongVisitor& visitor;
    uint32_t division;
    uint32_t track;
    uint64_t tick = 0;
    std::map<int, std::deque<OpenNote>> open;
};

} // namespace

std::vector<uint8_t> readSongFileBytes(const std::string& path) {
    return readFileBytes(path, kMaxSongFileBytes, "Cancion demasiado grande (maximo 32 MB).");
}

SongHeader walkSongFile(const uint8_t* data, std::size_t size, SongVisitor& visitor) {
    MidiByteReader in(data, size);
    const uint32_t headerLength = in.readFileHeaderStart();
    const uint32_t format = in.readUint16();
    SongHeader header;
    const uint32_t announced = in.readUint16();
    header.division = in.readUint16();
    // Only formats 0 and 1 are accepted, and a set high bit in the division means SMPTE timing. A
    // file with zero tracks or a zero division is refused.
    if (format > 1 || (header.division & 0x8000u) != 0 || announced == 0 || header.division == 0)
        throw UserError("Admite MIDI tipo 0/1 y tiempo PPQ (no SMPTE).");
    // 8 is the "MThd" tag plus its length field; a header longer than the usual 6 bytes is skipped
    // past.
    if (size < 8 + std::size_t{headerLength}) throw UserError("Evento MIDI incompleto.");
    in.seek(8 + std::size_t{headerLength});

    // Only MTrk chunks count toward the announced number. A file that ends early fails on the
    // remaining check instead of looping.
    while (header.tracks < announced) {
        if (in.remaining() < 8) MidiByteReader::failIncomplete();
        // Looks at the tag before skipping it, since the reader has no call to peek at it.
        const bool isTrack = std::memcmp(data + in.position(), "MTrk", 4) == 0;
        in.skip(4);
        const uint32_t length = in.readUint32();
        // Keeps chunkEnd within the buffer, so the seek below cannot pass the end of the data.
        if (length > in.remaining()) throw UserError("Longitud MIDI incorrecta.");
        const std::size_t chunkEnd = in.position() + length;
        if (isTrack) { // other chunk types are skipped, as the file format allows
            // Keeps a track's events from reading past its own chunk.
            in.limitTo(length);
            TrackWalker(in, visitor, header.division, header.tracks).walk();
            in.clearLimit();
            ++header.tracks;
        }
        // Continues after the chunk wherever walk stopped inside it, also after an early
        // end-of-track.
        in.seek(chunkEnd);
    }
    return header;
}

} // namespace brinmoor::cli
