// SPDX-License-Identifier: ISC
#pragma once

#include "RealtimeHost.h"

#include <cstdint>

namespace brinmoor {

// What one MIDI input event means to the assistant.
enum class MidiAction { Ignored, NoteOn, NoteOff, AllNotesOff };

struct MidiMessage {
    MidiAction action = MidiAction::Ignored;
    int32_t pitch = 0;
    int32_t velocity = 0;
    int32_t channel = 0; // 0..15
};

// Note-on (0x9n with a velocity), note-off (0x8n, or 0x9n with velocity 0) and the all-notes-off and
// all-sound-off controllers (0xBn 123 / 120). Anything shorter than three bytes, a long event
// without its bytes, a note with a data byte of 128 or more, and every other message are ignored.
inline MidiMessage parseMidiEvent(const HostMidiEvent& event) {
    MidiMessage m;
    if (event.size < 3) return m;
    const uint8_t* bytes = event.size > 4 ? event.dataExt : event.data;
    if (bytes == nullptr) return m;
    const uint8_t status = bytes[0];
    const uint8_t kind = status & 0xF0;
    if (kind == 0xB0) {
        if (bytes[1] == 123 || bytes[1] == 120) m.action = MidiAction::AllNotesOff;
        return m;
    }
    if (kind != 0x90 && kind != 0x80) return m;
    if (bytes[1] >= 128 || bytes[2] >= 128) return m;
    m.action = kind == 0x90 && bytes[2] != 0 ? MidiAction::NoteOn : MidiAction::NoteOff;
    m.pitch = bytes[1];
    m.velocity = bytes[2];
    m.channel = status & 0x0F;
    return m;
}

} // namespace brinmoor
