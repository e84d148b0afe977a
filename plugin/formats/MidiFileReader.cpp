// SPDX-License-Identifier: ISC
#include "MidiFileReader.h"

#include "FileSystem.h"
#include "Limits.h"
#include "MidiByteReader.h"
#include "NoteCollector.h"
#include "UserError.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace brinmoor {

namespace {

constexpr std::size_t kReadBlock = 4096;
// Checked together with the header fields; more tracks reject the file.
constexpr uint32_t kMaxTracks = 64;
// Multiplied by the file's division to give the track's tick limit.
constexpr uint32_t kMaxTrackQuarters = 512;
constexpr std::size_t kMaxOverlappingNotes = 128;
// Used only to size the note reservation.
constexpr std::size_t kSmallestNoteOnBytes = 3;

const char* const kMidiTooLargeText = "MIDI demasiado grande (maximo 4 MB).";
// A file of the largest phrase takes about 64 KiB; a file buffer up to this size is kept for the
// next import.
constexpr std::size_t kMostKeptFileBytes = 1024 * 1024;
// Each notice ends with a space so several can be appended one after another.
const char* const kOtherEventsNotice = "Solo notas: se omiten pedal, CC, bend, programas y SysEx. ";
const char* const kTempoMapNotice = "Mapa de tempo reducido al primer tempo. ";
const char* const kDrumsNotice = "Bateria del canal 10 omitida. ";

// Lets the unique_ptr close the file on every exit, including each throw.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Everything one call of parseMidiFile keeps between tracks.
struct ImportState {
    // `phrase` is declared before `notes`, so it already exists when forTicks receives it;
    // swapping the two members would hand forTicks an unconstructed phrase.
    ImportState(uint32_t division, NoteCollector::Storage& pending)
        : division(division), notes(NoteCollector::forTicks(phrase, division, pending)) {}

    uint32_t division;
    Phrase phrase;
    NoteCollector notes;
    // The largest value means the first tempo event seen is always earlier.
    uint64_t earliestTempoTick = std::numeric_limits<uint64_t>::max();
    int tempoEvents = 0;
    bool otherEventsSkipped = false;
    bool tempoMapReduced = false;
};

void readMetaEvent(MidiByteReader& in, ImportState& s, uint64_t tick, bool& endOfTrack) {
    const MidiByteReader::MetaEvent e = in.readMetaEvent();
    if (e.kind == MidiByteReader::MetaEvent::Tempo) {
        // The tempo in force at the earliest tick wins; at equal ticks the first one met.
        if (tick < s.earliestTempoTick) {
            // Microseconds per quarter become beats per minute: 500000 gives 120.
            s.phrase.tempo = 60000000.0 / static_cast<double>(e.microsPerQuarter);
            s.earliestTempoTick = tick;
        }
        // Set at the second tempo event of the file, whatever its tick or track.
        if (++s.tempoEvents == 2) s.tempoMapReduced = true;
    } else if (e.kind == MidiByteReader::MetaEvent::Meter) {
        // Unlike the tempo, the last meter read wins.
        s.phrase.meterNumerator = e.numerator;
        s.phrase.meterDenominator = e.denominator;
    } else if (e.kind == MidiByteReader::MetaEvent::EndOfTrack) {
        endOfTrack = true;
    }
}

void readChannelMessage(MidiByteReader& in, ImportState& s, uint8_t status, int firstData, uint64_t tick) {
    const uint8_t kind = status & 0xF0;
    const int channel = status & 0x0F;
    const uint8_t data1 = firstData >= 0 ? static_cast<uint8_t>(firstData) : in.readByte();
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, so no second byte is
    // read.
    const uint8_t data2 = (kind == 0xC0 || kind == 0xD0) ? 0 : in.readByte();
    // Data bytes must have bit 7 clear; a status byte in a data position throws.
    if (data1 >= 0x80 || data2 >= 0x80) throw UserError("Datos MIDI invalidos.");
    const int key = NoteCollector::pairKey(channel, data1);
    // A note-on with velocity 0 falls to the next branch and closes the note like a note-off.
    if (kind == 0x90 && data2 > 0) {
        // openNote's result is checked against kMaxOverlappingNotes; a result above it throws.
        if (s.notes.openNote(key, static_cast<double>(tick), data2) > kMaxOverlappingNotes)
            throw UserError("Demasiadas notas superpuestas.");
    } else if (kind == 0x80 || kind == 0x90) {
        s.notes.closeNote(key, static_cast<double>(tick));
    } else {
        // Control changes, pitch bend, aftertouch and program changes are read and dropped; only
        // the notice records them.
        s.otherEventsSkipped = true;
    }
}

// One track chunk; the reader's end is the end of the chunk.
void readTrack(MidiByteReader& in, ImportState& s) {
    // Example: division 480 allows 512 * 480 = 245760 ticks per track.
    const uint64_t maxTick = uint64_t{kMaxTrackQuarters} * s.division;
    uint64_t tick = 0;
    int runningStatus = -1;
    bool endOfTrack = false;
    // Reading stops at the end-of-track event even if chunk bytes remain; the caller seeks past
    // them.
    while (!endOfTrack && !in.atEnd()) {
        // The tick is 64 bits, and the limit is checked after every delta, so the sum cannot
        // overflow.
        tick += in.readVarLength();
        if (tick > maxTick) throw UserError("Pista demasiado larga.");
        uint8_t status = 0;
        int firstData = -1;
        const MidiByteReader::EventKind kind = in.readEventStart(runningStatus, status, firstData);
        if (kind == MidiByteReader::EventKind::Channel)
            readChannelMessage(in, s, status, firstData, tick);
        else if (kind == MidiByteReader::EventKind::Meta)
            readMetaEvent(in, s, tick, endOfTrack);
        else
            s.otherEventsSkipped = true; // SysEx
    }
    // A note never released lasts to the end of its track, but at least a sixteenth plus a tick.
    s.notes.closeAllPending(static_cast<double>(tick), static_cast<double>(s.division / 4 + 1));
}

} // namespace

std::vector<uint8_t> readFileBytes(const std::string& path, std::size_t maxBytes, const char* tooLargeText) {
    std::vector<uint8_t> bytes;
    readFileBytes(path, maxBytes, tooLargeText, bytes);
    return bytes;
}

void readFileBytes(const std::string& path, std::size_t maxBytes, const char* tooLargeText,
                   std::vector<uint8_t>& bytes) {
    // Clearing keeps the vector's capacity, so a reused buffer does not allocate again.
    bytes.clear();
    std::unique_ptr<std::FILE, FileCloser> file(openFileForReading(path));
    if (!file) throw UserError("No se pudo abrir el MIDI.");
    uint8_t block[kReadBlock];
    for (;;) {
        // fread returns 0 at end of file and on an error alike; ferror after the loop tells them
        // apart.
        const std::size_t n = std::fread(block, 1, sizeof block, file.get());
        if (n == 0) break;
        bytes.insert(bytes.end(), block, block + n);
        // The size is checked after each block, so at most maxBytes plus one block is read before
        // the throw.
        if (bytes.size() > maxBytes) throw UserError(tooLargeText);
    }
    if (std::ferror(file.get())) throw UserError("No se pudo leer todo el MIDI.");
}

std::vector<uint8_t> readMidiFileBytes(const std::string& path) {
    return readFileBytes(path, kMaxMidiFileBytes, kMidiTooLargeText);
}

Phrase parseMidiFile(const uint8_t* data, std::size_t size) {
    NoteCollector::Storage pending;
    return parseMidiFile(data, size, pending);
}

// `pending` is caller-owned, so repeated imports can reuse it.
Phrase parseMidiFile(const uint8_t* data, std::size_t size, NoteCollector::Storage& pending) {
    MidiByteReader in(data, size);
    const uint32_t headerLength = in.readFileHeaderStart();
    const uint32_t format = in.readUint16();
    const uint32_t trackCount = in.readUint16();
    const uint32_t division = in.readUint16();
    // Only format 0 or 1, 1 to 64 tracks, and a nonzero ticks-per-quarter division (bit 15 clear)
    // pass.
    if (format > 1 || (division & 0x8000u) != 0 || trackCount == 0 || trackCount > kMaxTracks ||
        division == 0)
        throw UserError("Admite MIDI tipo 0/1, hasta 64 pistas y tiempo PPQ (no SMPTE).");
    // seek does not check its offset, so the header length is checked against the buffer here
    // first.
    if (size < 8 + std::size_t{headerLength}) throw UserError("Evento MIDI incompleto.");
    in.seek(8 + std::size_t{headerLength});

    ImportState s(division, pending);
    // Room for every note the file can hold, taken once: a note needs at least a three-byte
    // note-on (a delta time and two data bytes under running status). Growing step by step would
    // leave a trail of freed blocks behind for every import.
    s.phrase.notes.reserve(std::min(kMaxSourceNotes, size / kSmallestNoteOnBytes));
    for (uint32_t t = 0; t < trackCount; ++t) {
        // The eight bytes of chunk id and length must be present, because memcmp reads `data`
        // directly, bypassing the reader's checks.
        if (in.remaining() < 8) MidiByteReader::failIncomplete();
        const std::size_t chunkStart = in.position();
        if (std::memcmp(data + chunkStart, "MTrk", 4) != 0) throw UserError("Falta una pista MIDI.");
        in.skip(4);
        const uint32_t length = in.readUint32();
        // The length is checked against the remaining bytes, so limitTo never reaches past the
        // buffer.
        if (length > in.remaining()) throw UserError("Longitud MIDI incorrecta.");
        const std::size_t chunkEnd = in.position() + length;
        in.limitTo(length);
        readTrack(in, s);
        in.clearLimit();
        // Seeking to the stored chunk end resumes at the next chunk wherever the track reading
        // stopped.
        in.seek(chunkEnd);
    }

    Phrase phrase = std::move(s.phrase);
    if (phrase.notes.empty()) throw UserError("No hay notas melodicas. El canal 10 de bateria se omite.");
    // A stable sort keeps notes with equal starts in the order they were collected; ids then
    // follow the sorted order.
    std::stable_sort(phrase.notes.begin(), phrase.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < phrase.notes.size(); ++i)
        phrase.notes[i].id = static_cast<uint32_t>(i);
    if (s.otherEventsSkipped) phrase.notice += kOtherEventsNotice;
    if (s.tempoMapReduced) phrase.notice += kTempoMapNotice;
    // Asked of the collector after all tracks, so a single notice covers drums from any track.
    if (s.notes.drumsDropped()) phrase.notice += kDrumsNotice;
    return phrase;
}

Phrase importMidiPhrase(const std::string& path) {
    MidiImportScratch scratch;
    return importMidiPhrase(path, scratch);
}

Phrase importMidiPhrase(const std::string& path, MidiImportScratch& scratch) {
    // A buffer that grew for an unusually large file, accepted or not, is not kept for the rest of
    // the session.
    struct ReleaseLargeBuffer {
        std::vector<uint8_t>& bytes;
        ~ReleaseLargeBuffer() {
            if (bytes.capacity() > kMostKeptFileBytes) std::vector<uint8_t>().swap(bytes);
        }
    } release{scratch.bytes};
    readFileBytes(path, kMaxMidiFileBytes, kMidiTooLargeText, scratch.bytes);
    Phrase phrase = parseMidiFile(scratch.bytes.data(), scratch.bytes.size(), scratch.pending);
    // The tempo is clamped only on this file path; parseMidiFile returns it unclamped.
    phrase.tempo = clampTempo(phrase.tempo);
    return phrase;
}

} // namespace brinmoor
