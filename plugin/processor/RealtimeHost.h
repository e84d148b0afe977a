// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>

namespace brinmoor {

// One MIDI event as the host delivers it: a frame offset in the block, a size, and up to four
// bytes inline or, for a larger size, a pointer to the bytes.
struct HostMidiEvent {
    uint32_t frame = 0;
    uint32_t size = 0;
    uint8_t data[4] = {0, 0, 0, 0};
    const uint8_t* dataExt = nullptr;
};

// What the host's transport says at the start of a block.
struct HostTimePosition {
    bool bbtValid = false; // bar/beat information (and so the tempo) is meaningful
    double beatsPerMinute = 120.0;
};

// The host as the process loop sees it, without the framework: the plug-in class answers these
// from DPF, tests from a script. Every call happens on the audio thread and must not block.
class RealtimeHost {
  public:
    virtual ~RealtimeHost() = default;

    virtual double sampleRate() const = 0;
    virtual HostTimePosition timePosition() const = 0;
    virtual uint32_t midiEventCount() const = 0;
    virtual HostMidiEvent midiEvent(uint32_t index) const = 0;
    // Tells the host that the processor changed input parameter `index` itself; false when the
    // host cannot be told (an LV2 host without control-port change requests).
    virtual bool requestParameterValueChange(uint32_t index, float value) = 0;
};

} // namespace brinmoor
