// SPDX-License-Identifier: ISC
#include "MidiFileWriter.h"

#include "Limits.h"
#include "UserError.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace brinmoor {

namespace {

// One note-on or note-off packed with its sort key and the three bytes to write:
// bits 0-31 tick, 32-39 status nibble, 40-47 channel, 48-55 pitch, 56-63 velocity.
using PackedEvent = uint64_t;

PackedEvent packEvent(uint32_t tick, uint32_t status, uint32_t channel, uint32_t pitch, uint32_t velocity) {
    return uint64_t{tick} | (uint64_t{status} << 32) | (uint64_t{channel} << 40) | (uint64_t{pitch} << 48) |
           (uint64_t{velocity} << 56);
}
uint32_t tickOf(PackedEvent e) {
    return static_cast<uint32_t>(e);
}
uint8_t statusOf(PackedEvent e) {
    return static_cast<uint8_t>(e >> 32);
}
uint8_t byteAt(PackedEvent e, int shift) {
    return static_cast<uint8_t>(e >> shift);
}

bool selected(const Note& n, int mode) {
    if (mode == kExportMelody) return n.isChord == 0;
    if (mode == kExportChords) return n.isChord != 0;
    return true;
}

bool valid(const Note& n) {
    return std::isfinite(n.start) && std::isfinite(n.length) && n.start >= 0.0 && n.length > 0.0 &&
           n.start + n.length <= kMaxSavedBeats && static_cast<uint32_t>(n.pitch) <= 127 &&
           static_cast<uint32_t>(n.channel) <= 15 && n.velocity >= 1 && n.velocity <= 127;
}

// Beats to ticks, halves away from zero. Valid notes end by beat 512, so this fits easily.
uint32_t toTick(double beats) {
    return static_cast<uint32_t>(std::llround(beats * kExportTicksPerQuarter));
}

// A variable-length quantity, most significant group first; ticks never need more than four bytes.
uint8_t* putVarLength(uint8_t* out, uint32_t value) {
    uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    while (count > 1)
        *out++ = static_cast<uint8_t>(groups[--count] | 0x80);
    *out++ = groups[0];
    return out;
}

uint32_t microsPerQuarter(double tempo) {
    // A tempo that is not a number cannot come from a phrase the system built; it falls back to
    // the phrase default rather than to an undefined conversion.
    if (std::isnan(tempo)) tempo = kDefaultTempo;
    tempo = clampTempo(tempo);
    return static_cast<uint32_t>(60000000.0 / tempo);
}

// Whole part of log2 of the denominator. A denominator below 1 has no logarithm; it is written as
// a quarter note, the default meter's.
uint8_t denominatorPower(int32_t denominator) {
    if (denominator < 1) return 2;
    uint8_t power = 0;
    while ((denominator >>= 1) != 0)
        ++power;
    return power;
}

} // namespace

std::vector<uint8_t> buildMidiFileBytes(const Phrase& phrase, int mode) {
    std::vector<PackedEvent> events;
    events.reserve(phrase.notes.size() * 2);
    for (const Note& n : phrase.notes) {
        if (!selected(n, mode)) continue;
        if (!valid(n)) throw UserError("Nota no valida al exportar.");
        const uint32_t onTick = toTick(n.start);
        const uint32_t endTick = std::max(toTick(n.start + n.length), onTick + 1);
        const auto channel = static_cast<uint32_t>(n.channel);
        const auto pitch = static_cast<uint32_t>(n.pitch);
        events.push_back(packEvent(onTick, 0x90, channel, pitch, static_cast<uint32_t>(n.velocity)));
        events.push_back(packEvent(endTick, 0x80, channel, pitch, 0));
    }
    if (events.empty()) throw UserError("Esta seleccion no tiene notas para exportar.");
    // By tick, then note-offs before note-ons, then insertion order: a stable sort on (tick, status),
    // done as a plain sort of unique keys. (The packed value itself would order by velocity first.)
    std::vector<uint64_t> order(events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        order[i] = (uint64_t{tickOf(events[i])} << 40) | (uint64_t{statusOf(events[i]) == 0x90} << 39) | i;
    std::sort(order.begin(), order.end());

    // Header, track header, tempo, time signature, at most 3 + 3 bytes per event, end of track.
    std::vector<uint8_t> file(37 + events.size() * 6 + 4);
    uint8_t* out = file.data();
    const auto put = [&out](std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            *out++ = b;
    };
    put({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k', 0, 0, 0, 0});
    const uint32_t micros = microsPerQuarter(phrase.tempo);
    put({0x00, 0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)});
    put({0x00, 0xFF, 0x58, 0x04, uint8_t(phrase.meterNumerator & 0xFF),
         denominatorPower(phrase.meterDenominator), 0x18, 0x08});
    uint32_t previousTick = 0;
    for (uint64_t key : order) {
        const PackedEvent e = events[key & ((uint64_t{1} << 39) - 1)];
        out = putVarLength(out, tickOf(e) - previousTick);
        previousTick = tickOf(e);
        put({uint8_t(statusOf(e) | byteAt(e, 40)), byteAt(e, 48), byteAt(e, 56)});
    }
    put({0x00, 0xFF, 0x2F, 0x00});
    file.resize(static_cast<std::size_t>(out - file.data()));
    const auto trackLength = static_cast<uint32_t>(file.size() - 22);
    for (int i = 0; i < 4; ++i)
        file[18 + i] = static_cast<uint8_t>(trackLength >> (8 * (3 - i)));
    return file;
}

} // namespace brinmoor
