// SPDX-License-Identifier: ISC
#include "MidiByteReader.h"

#include "UserError.h"

#include <cstring>

namespace brinmoor {

// Every short read in this reader ends here, so all truncated input gives the same user message.
void MidiByteReader::failIncomplete() {
    throw UserError("MIDI incompleto o mal formado.");
}

uint32_t MidiByteReader::readUint16() {
    if (remaining() < 2) failIncomplete();
    // Big-endian: the bytes 0x01 0xE0 give 480.
    const uint32_t v = (uint32_t{data_[pos_]} << 8) | data_[pos_ + 1];
    pos_ += 2;
    return v;
}

uint32_t MidiByteReader::readUint24() {
    if (remaining() < 3) failIncomplete();
    const uint32_t v = (uint32_t{data_[pos_]} << 16) | (uint32_t{data_[pos_ + 1]} << 8) | data_[pos_ + 2];
    pos_ += 3;
    return v;
}

uint32_t MidiByteReader::readUint32() {
    if (remaining() < 4) failIncomplete();
    const uint32_t v = (uint32_t{data_[pos_]} << 24) | (uint32_t{data_[pos_ + 1]} << 16) |
                       (uint32_t{data_[pos_ + 2]} << 8) | data_[pos_ + 3];
    pos_ += 4;
    return v;
}

// Seven bits per byte, most significant first: 0x81 0x00 gives (1 << 7) | 0 = 128. Four bytes
// allow at most 28 bits.
uint32_t MidiByteReader::readVarLength() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = readByte();
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80u) == 0) return value;
    }
    throw UserError("Delta MIDI no valido.");
}

MidiByteReader::EventKind MidiByteReader::readEventStart(int& runningStatus, uint8_t& status,
                                                         int& firstData) {
    status = readByte();
    firstData = -1;
    // A data byte where a status belongs reuses the running status: running 0x90 and the byte 0x3C
    // give status 0x90 with 0x3C as firstData.
    if ((status & 0x80) == 0) {
        if (runningStatus < 0) throw UserError("Running status MIDI invalido.");
        firstData = status;
        status = static_cast<uint8_t>(runningStatus);
    }
    // A SysEx event carries its own length and is skipped whole; running status is cleared, so a
    // bare data byte after it throws.
    if (status == 0xF0 || status == 0xF7) {
        const uint32_t length = readVarLength();
        if (length > remaining()) throw UserError("Evento MIDI incompleto.");
        skip(length);
        runningStatus = -1;
        return EventKind::SysEx;
    }
    // Meta events also cancel running status; the type byte is left for readMetaEvent.
    if (status == 0xFF) {
        runningStatus = -1;
        return EventKind::Meta;
    }
    // Status bytes 0xF1 to 0xFE, except 0xF7 and 0xFF, are rejected.
    if (status >= 0xF0) throw UserError("Evento de sistema no compatible en MIDI.");
    runningStatus = status;
    return EventKind::Channel;
}

uint32_t MidiByteReader::readFileHeaderStart() {
    // Checks the whole buffer's size, since the header is read from offset 0.
    if (size_ < 4) failIncomplete();
    if (std::memcmp(data_, "MThd", 4) != 0)
        throw UserError("Selecciona un archivo MIDI .mid, no WAV ni un proyecto del DAW.");
    seek(4);
    const uint32_t headerLength = readUint32();
    // The header must hold at least format, track count and division (6 bytes); a longer header is
    // allowed and skipped by the caller.
    if (headerLength < 6 || headerLength > 1024) throw UserError("Cabecera MIDI no valida.");
    return headerLength;
}

MidiByteReader::MetaEvent MidiByteReader::readMetaEvent() {
    MetaEvent e;
    const uint8_t type = readByte();
    const uint32_t length = readVarLength();
    if (length > remaining()) throw UserError("Meta evento incompleto.");
    // A tempo event of any length other than 3 is skipped and reported as Other.
    if (type == 0x51 && length == 3) {
        e.kind = MetaEvent::Tempo;
        e.microsPerQuarter = readUint24();
        if (e.microsPerQuarter == 0) throw UserError("Tempo MIDI invalido.");
    } else if (type == 0x58 && length == 4) {
        e.kind = MetaEvent::Meter;
        e.numerator = readByte();
        const uint8_t denominatorPower = readByte();
        skip(2); // MIDI clocks per click, 32nd notes per quarter
        // A numerator of 0 or above 32 falls back to 4.
        if (e.numerator == 0 || e.numerator > 32) e.numerator = 4;
        // The denominator is 2 raised to the stored power for powers 0 to 5: power 3 gives 8. Any
        // larger power gives 4.
        e.denominator = denominatorPower < 6 ? (1 << denominatorPower) : 4;
    } else {
        // The end of the track is skipped like any other event first, so the reader stands after
        // it.
        skip(length);
        if (type == 0x2F) e.kind = MetaEvent::EndOfTrack;
    }
    return e;
}

} // namespace brinmoor
