#include "SongFile.h"

#include "FileSystem.h"
#include "MidiByteReader.h"
#include "UserError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

namespace brinmoor::cli {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct OpenNote {
    uint64_t tick;
    int32_t velocity;
};

class TrackWalker {
  public:
    TrackWalker(MidiByteReader& in, SongVisitor& visitor, uint32_t division, uint32_t track)
        : in(in), visitor(visitor), division(division), track(track) {}

    void walk() {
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
        const uint8_t type = in.readByte();
        const uint32_t length = in.readVarLength();
        if (length > in.remaining()) throw UserError("Meta evento incompleto.");
        if (type == 0x51 && length == 3) {
            const uint32_t micros = in.readUint24();
            if (micros == 0) throw UserError("Tempo MIDI invalido.");
            visitor.tempo({tick, micros});
        } else if (type == 0x58 && length == 4) {
            int32_t numerator = in.readByte();
            const uint8_t power = in.readByte();
            in.skip(2);
            if (numerator == 0 || numerator > 32) numerator = 4;
            visitor.meter({tick, numerator, power < 6 ? (1 << power) : 4});
        } else {
            in.skip(length);
            return type == 0x2F;
        }
        return false;
    }

    void channelMessage(uint8_t status, int firstData) {
        const uint8_t kind = status & 0xF0;
        const int channel = status & 0x0F;
        const uint8_t data1 = firstData >= 0 ? static_cast<uint8_t>(firstData) : in.readByte();
        const uint8_t data2 = (kind == 0xC0 || kind == 0xD0) ? 0 : in.readByte();
        if (data1 >= 0x80 || data2 >= 0x80) throw UserError("Datos MIDI invalidos.");
        const int key = channel * 128 + data1;
        if (kind == 0x90 && data2 > 0) {
            std::deque<OpenNote>& queue = open[key];
            queue.push_back({tick, data2});
            if (queue.size() > kMaxOpenNotesPerKey) throw UserError("Demasiadas notas superpuestas.");
        } else if (kind == 0x80 || kind == 0x90) {
            auto it = open.find(key);
            if (it == open.end() || it->second.empty()) return; // a note-off without a note-on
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
    std::unique_ptr<std::FILE, FileCloser> file(openFileForReading(path));
    if (!file) throw UserError("No se pudo abrir el MIDI.");
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, file.get());
        if (n == 0) break;
        bytes.insert(bytes.end(), block, block + n);
        if (bytes.size() > kMaxSongFileBytes) throw UserError("Cancion demasiado grande (maximo 32 MB).");
    }
    if (std::ferror(file.get())) throw UserError("No se pudo leer todo el MIDI.");
    return bytes;
}

SongHeader walkSongFile(const uint8_t* data, std::size_t size, SongVisitor& visitor) {
    MidiByteReader in(data, size);
    if (size < 4) MidiByteReader::failIncomplete();
    if (std::memcmp(data, "MThd", 4) != 0)
        throw UserError("Selecciona un archivo MIDI .mid, no WAV ni un proyecto del DAW.");
    in.seek(4);
    const uint32_t headerLength = in.readUint32();
    if (headerLength < 6 || headerLength > 1024) throw UserError("Cabecera MIDI no valida.");
    const uint32_t format = in.readUint16();
    SongHeader header;
    const uint32_t announced = in.readUint16();
    header.division = in.readUint16();
    if (format > 1 || (header.division & 0x8000u) != 0 || announced == 0 || header.division == 0)
        throw UserError("Admite MIDI tipo 0/1 y tiempo PPQ (no SMPTE).");
    if (size < 8 + std::size_t{headerLength}) throw UserError("Evento MIDI incompleto.");
    in.seek(8 + std::size_t{headerLength});

    while (header.tracks < announced) {
        if (in.remaining() < 8) MidiByteReader::failIncomplete();
        const bool isTrack = std::memcmp(data + in.position(), "MTrk", 4) == 0;
        in.skip(4);
        const uint32_t length = in.readUint32();
        if (length > in.remaining()) throw UserError("Longitud MIDI incorrecta.");
        const std::size_t chunkEnd = in.position() + length;
        if (isTrack) { // other chunk types are skipped, as the file format allows
            in.limitTo(length);
            TrackWalker(in, visitor, header.division, header.tracks).walk();
            in.clearLimit();
            ++header.tracks;
        }
        in.seek(chunkEnd);
    }
    return header;
}

} // namespace brinmoor::cli
