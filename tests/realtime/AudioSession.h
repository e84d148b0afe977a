// SPDX-License-Identifier: ISC
#pragma once

// A processor driven block by block the way a host drives it: MIDI from a keyboard, the transport's
// tempo, and a log of the parameter changes the processor reports back.

#include "AssistantProcessor.h"
#include "ParameterIndex.h"
#include "RealtimeHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brinmoor::test {

// The host side of one run call. Nothing here allocates while the processor runs: the event list
// and the request log are reserved up front.
class ScriptedHost final : public RealtimeHost {
  public:
    struct Request {
        uint32_t index;
        float value;
    };

    ScriptedHost() {
        events.reserve(20000);
        requests.reserve(200000);
    }

    double sampleRate() const override { return rate; }
    HostTimePosition timePosition() const override { return transport; }
    uint32_t midiEventCount() const override { return static_cast<uint32_t>(events.size()); }
    HostMidiEvent midiEvent(uint32_t index) const override { return events[index]; }
    bool requestParameterValueChange(uint32_t index, float value) override {
        if (requests.size() < requests.capacity()) requests.push_back({index, value});
        return takesRequests;
    }

    double rate = 48000.0;
    bool takesRequests = true; // false: an LV2 host without control-port change requests
    HostTimePosition transport;
    std::vector<HostMidiEvent> events;
    std::vector<Request> requests;
};

inline HostMidiEvent midiBytes(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
    HostMidiEvent e;
    e.frame = frame;
    e.size = 3;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return e;
}

class AudioSession {
  public:
    explicit AudioSession(double rate = 48000.0, uint32_t blockFrames = 256) : frames(blockFrames) {
        host.rate = rate;
        left.resize(8192);
        right.resize(8192);
        processor.activate(rate);
    }

    // Keyboard, at a frame of the next block.
    void press(int32_t pitch, int32_t velocity = 100, int32_t channel = 0, uint32_t frame = 0) {
        host.events.push_back(midiBytes(frame, static_cast<uint8_t>(0x90 | channel),
                                        static_cast<uint8_t>(pitch), static_cast<uint8_t>(velocity)));
    }
    void lift(int32_t pitch, int32_t channel = 0, uint32_t frame = 0) {
        host.events.push_back(
            midiBytes(frame, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(pitch), 64));
    }
    void controller(uint8_t number, uint32_t frame = 0) {
        host.events.push_back(midiBytes(frame, 0xB0, number, 0));
    }

    void set(ParameterIndex index, float value) {
        processor.setParameterValue(static_cast<uint32_t>(index), value);
    }
    float value(ParameterIndex index) const {
        return processor.getParameterValue(static_cast<uint32_t>(index));
    }

    // One block with the queued events; returns its peak.
    float block(uint32_t blockFrames) {
        host.requests.clear();
        float* outs[2] = {left.data(), right.data()};
        processor.run(outs, blockFrames, host);
        host.events.clear();
        samplesRun += blockFrames;
        float peak = 0.0f;
        for (uint32_t i = 0; i < blockFrames; ++i)
            peak = std::max(peak, std::fabs(left[i]));
        return peak;
    }
    float block() { return block(frames); }

    // Whole blocks covering at least this many seconds; returns the loudest sample heard.
    float playFor(double seconds) {
        const auto blocks = static_cast<long>(std::ceil(seconds * host.rate / frames));
        float peak = 0.0f;
        for (long b = 0; b < blocks; ++b)
            peak = std::max(peak, block());
        return peak;
    }

    // Runs blocks until the condition holds after one, at most maxSeconds; returns whether it did.
    template <class Condition> bool runUntil(Condition condition, double maxSeconds) {
        const auto blocks = static_cast<long>(std::ceil(maxSeconds * host.rate / frames));
        for (long b = 0; b < blocks; ++b) {
            block();
            if (condition()) return true;
        }
        return false;
    }

    bool reported(ParameterIndex index, float v) const {
        return std::any_of(host.requests.begin(), host.requests.end(), [&](const ScriptedHost::Request& r) {
            return r.index == uint32_t(index) && r.value == v;
        });
    }
    bool reportedAny(ParameterIndex index) const {
        return std::any_of(host.requests.begin(), host.requests.end(),
                           [&](const ScriptedHost::Request& r) { return r.index == uint32_t(index); });
    }

    AssistantProcessor processor;
    ScriptedHost host;
    std::vector<float> left, right;
    uint32_t frames;
    long samplesRun = 0;
};

} // namespace brinmoor::test
