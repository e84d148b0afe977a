// SPDX-License-Identifier: ISC
#include "MidiInput.h"

#include <gtest/gtest.h>

using namespace brinmoor;

namespace {

// Sets the declared size and only the first three inline bytes, so a case can claim more bytes
// than it fills in.
HostMidiEvent bytesOf(uint32_t size, uint8_t b0, uint8_t b1, uint8_t b2) {
    HostMidiEvent e;
    e.size = size;
    e.data[0] = b0;
    e.data[1] = b1;
    e.data[2] = b2;
    return e;
}

} // namespace

TEST(MidiInput, EachMessageMeansWhatTheKeyboardMeant) {
    struct Case {
        const char* what;
        HostMidiEvent event;
        MidiAction action;
        int32_t pitch, velocity, channel;
    };
    // The low nibble of the status byte is the channel (0x9F gives 15). A note-on with velocity 0
    // counts as a note-off. Controllers 123 and 120 both clear notes, and other controllers and
    // statuses are ignored. So is a size below 3 or a data byte above 127. A size of 4 still
    // parses from the inline bytes, but a size of 5 with no dataExt is ignored.
    const Case cases[] = {
        {"note-on", bytesOf(3, 0x90, 60, 100), MidiAction::NoteOn, 60, 100, 0},
        {"note-on channel 16", bytesOf(3, 0x9F, 127, 1), MidiAction::NoteOn, 127, 1, 15},
        {"note-off", bytesOf(3, 0x83, 61, 64), MidiAction::NoteOff, 61, 64, 3},
        {"note-on with velocity 0", bytesOf(3, 0x92, 62, 0), MidiAction::NoteOff, 62, 0, 2},
        {"all notes off", bytesOf(3, 0xB0, 123, 0), MidiAction::AllNotesOff, 0, 0, 0},
        {"all sound off on channel 5", bytesOf(3, 0xB4, 120, 0), MidiAction::AllNotesOff, 0, 0, 0},
        {"sustain pedal", bytesOf(3, 0xB0, 64, 127), MidiAction::Ignored, 0, 0, 0},
        {"pitch bend", bytesOf(3, 0xE0, 0, 64), MidiAction::Ignored, 0, 0, 0},
        {"poly aftertouch", bytesOf(3, 0xA0, 60, 10), MidiAction::Ignored, 0, 0, 0},
        {"two bytes", bytesOf(2, 0x90, 60, 100), MidiAction::Ignored, 0, 0, 0},
        {"pitch byte 128", bytesOf(3, 0x90, 128, 100), MidiAction::Ignored, 0, 0, 0},
        {"velocity byte 200", bytesOf(3, 0x80, 60, 200), MidiAction::Ignored, 0, 0, 0},
        {"four bytes", bytesOf(4, 0x90, 64, 90), MidiAction::NoteOn, 64, 90, 0},
        {"long without its bytes", bytesOf(5, 0x90, 64, 90), MidiAction::Ignored, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MidiMessage m = parseMidiEvent(c.event);
        EXPECT_EQ(m.action, c.action);
        // Pitch, velocity and channel are compared only for note actions. The zeros in the other
        // rows are never checked.
        if (c.action == MidiAction::NoteOn || c.action == MidiAction::NoteOff) {
            EXPECT_EQ(m.pitch, c.pitch);
            EXPECT_EQ(m.velocity, c.velocity);
            EXPECT_EQ(m.channel, c.channel);
        }
    }
}

// With a size of 8, the status 0x95 behind dataExt wins over the inline 0x80. The result is a
// note-on on channel 5 with pitch 72 and velocity 33.
TEST(MidiInput, LongEventsAreReadBehindTheirPointer) {
    const uint8_t bytes[8] = {0x95, 72, 33, 0, 0, 0, 0, 0};
    HostMidiEvent e = bytesOf(8, 0x80, 1, 1); // inline bytes are not looked at
    e.dataExt = bytes;
    const MidiMessage m = parseMidiEvent(e);
    EXPECT_EQ(m.action, MidiAction::NoteOn);
    EXPECT_EQ(m.pitch, 72);
    EXPECT_EQ(m.velocity, 33);
    EXPECT_EQ(m.channel, 5);
}
