// SPDX-License-Identifier: ISC
#pragma once

// Builders for Standard MIDI File fixtures: raw hex for the smallest faulty files, and an event
// writer that reads as music (on, wait, off) for files that should import.

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace brinmoor::test {

using Bytes = std::vector<uint8_t>;

// "4D 54 68 64" or "4D546864": pairs of hex digits, spaces ignored.
inline Bytes hex(const std::string& text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (v < 0 || v > 15) throw std::invalid_argument("not a hex digit in fixture: " + text);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd number of hex digits in fixture: " + text);
    return out;
}

inline Bytes ascii(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes bigEndian(uint32_t value, int bytes) {
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

inline Bytes varLength(uint32_t value) {
    Bytes groups;
    do {
        groups.insert(groups.begin(), static_cast<uint8_t>((value & 0x7F) | (groups.empty() ? 0 : 0x80)));
        value >>= 7;
    } while (value != 0);
    return groups;
}

// "MThd" chunk: format, track count, division (ticks per quarter note).
inline Bytes header(uint32_t format, uint32_t tracks, uint32_t division, uint32_t headerLength = 6) {
    Bytes out = ascii("MThd") + bigEndian(headerLength, 4) + bigEndian(format, 2) + bigEndian(tracks, 2) +
                bigEndian(division, 2);
    out.resize(8 + headerLength, 0); // a longer header carries extra zero bytes
    return out;
}

// "MTrk" chunk around the given event bytes.
inline Bytes track(const Bytes& events) {
    return ascii("MTrk") + bigEndian(static_cast<uint32_t>(events.size()), 4) + events;
}
inline Bytes track(const std::string& eventsHex) {
    return track(hex(eventsHex));
}

// A format 0 file with one track, the smallest frame for a fault inside a track.
inline Bytes oneTrackFile(const std::string& eventsHex, uint32_t division = 96) {
    return header(0, 1, division) + track(eventsHex);
}

// Track events written as music: wait(ticks) moves time on; every event takes the time waited
// since the previous one as its delta. Each event carries its status byte.
class Events {
  public:
    Events& wait(uint32_t ticks) {
        pending_ += ticks;
        return *this;
    }
    Events& on(int pitch, int velocity = 100, int channel = 0) {
        return event({uint8_t(0x90 | channel), uint8_t(pitch), uint8_t(velocity)});
    }
    Events& off(int pitch, int channel = 0) { return event({uint8_t(0x80 | channel), uint8_t(pitch), 0}); }
    // Note-on with velocity 0, the other way to end a note.
    Events& onZero(int pitch, int channel = 0) { return event({uint8_t(0x90 | channel), uint8_t(pitch), 0}); }
    Events& tempo(uint32_t microsPerQuarter) {
        return event(hex("FF 51 03") + bigEndian(microsPerQuarter, 3));
    }
    Events& meter(int numerator, int denominatorPower) {
        return event({0xFF, 0x58, 0x04, uint8_t(numerator), uint8_t(denominatorPower), 0x18, 0x08});
    }
    Events& controller(int number, int value, int channel = 0) {
        return event({uint8_t(0xB0 | channel), uint8_t(number), uint8_t(value)});
    }
    Events& endOfTrack() { return event(hex("FF 2F 00")); }
    // Any event body in hex, after its delta.
    Events& raw(const std::string& bodyHex) { return event(hex(bodyHex)); }

    const Bytes& bytes() const { return bytes_; }
    Bytes chunk() const { return track(bytes_); }

  private:
    Events& event(const Bytes& body) {
        const Bytes delta = varLength(pending_);
        bytes_.insert(bytes_.end(), delta.begin(), delta.end());
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        pending_ = 0;
        return *this;
    }
    Bytes bytes_;
    uint32_t pending_ = 0;
};

} // namespace brinmoor::test
