// SPDX-License-Identifier: ISC
#pragma once

#include <cstddef>
#include <cstdint>

namespace brinmoor {

// Forward reader over a byte buffer with a movable end (the file while chunk headers are read, the
// current track chunk while its events are read). Every read past the end throws UserError with
// "MIDI incompleto o mal formado.". Multi-byte values are big-endian.
class MidiByteReader {
  public:
    MidiByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size), end_(size) {}

    std::size_t position() const { return pos_; }
    std::size_t end() const { return end_; }
    std::size_t remaining() const { return end_ - pos_; }
    bool atEnd() const { return pos_ >= end_; }

    // Limits reads to [position, position + length); `length` must fit in the buffer.
    void limitTo(std::size_t length) { end_ = pos_ + length; }
    void clearLimit() { end_ = size_; }
    // Moves to an absolute offset at or before the buffer's end.
    void seek(std::size_t offset) { pos_ = offset; }

    uint8_t readByte() {
        if (pos_ >= end_) failIncomplete();
        return data_[pos_++];
    }
    uint32_t readUint16();
    uint32_t readUint24();
    uint32_t readUint32();
    // Skips `count` bytes, which the caller has checked against remaining().
    void skip(std::size_t count) { pos_ += count; }

    // One MIDI variable-length quantity: at most four bytes, 7 bits each, most significant first.
    // A fourth byte with bit 7 set throws "Delta MIDI no valido.".
    uint32_t readVarLength();

    [[noreturn]] static void failIncomplete();

    // The start of a track event after its delta time, for every reader of track chunks. Applies
    // running status (kept in `runningStatus`, -1 for none); skips a SysEx event whole; throws on
    // a data byte without running status and on system messages other than meta events. For a
    // channel message, `status` is its status and `firstData` the data byte already read (-1 for
    // none); for a meta event the reader stands on its type byte.
    enum class EventKind { SysEx, Meta, Channel };
    EventKind readEventStart(int& runningStatus, uint8_t& status, int& firstData);

    // The start of a Standard MIDI File, read from the buffer's beginning: "MThd" (anything else
    // is not a MIDI file) and the header chunk's length, 6 to 1024. Returns that length; the reader
    // then stands on the format field.
    uint32_t readFileHeaderStart();

    // A meta event after its 0xFF status, for every reader of track chunks: a tempo (microseconds
    // per quarter note, 0 throws), a meter (numerator 1..32, else 4; denominator 2^n up to 32,
    // else 4), the end of the track, or another meta event, which is skipped.
    struct MetaEvent {
        enum Kind { Tempo, Meter, EndOfTrack, Other } kind = Other;
        uint32_t microsPerQuarter = 0;
        int32_t numerator = 0;
        int32_t denominator = 0;
    };
    MetaEvent readMetaEvent();

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::size_t end_;
};

} // namespace brinmoor
