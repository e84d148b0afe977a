// SPDX-License-Identifier: ISC
#pragma once

// BrinmoorPlugin driven in-process through DPF's own PluginExporter, the object every format
// wrapper talks to: what a wrapper would ask and hand over, without a host around it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brinmoor {
class AssistantProcessor;
}

namespace brinmoor::test {

struct HarnessOptions {
    double sampleRate = 48000.0;
    uint32_t bufferSize = 512;
    bool canRequestParameterValueChanges = true; // what the format wrapper would promise
};

struct ParameterDeclaration {
    uint32_t hints;
    std::string name;
    std::string symbol;
    std::string unit;
    float minimum;
    float maximum;
    float defaultValue;
};

struct StateDeclaration {
    std::string key;
    std::string label;
    uint32_t hints;
    std::string defaultValue;
};

// One short MIDI message at a frame of the block.
struct MidiMessage {
    uint32_t frame;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

inline MidiMessage noteOn(uint32_t frame, int pitch, int velocity = 100, int channel = 0) {
    return {frame, static_cast<uint8_t>(0x90 | (channel & 0x0F)), static_cast<uint8_t>(pitch),
            static_cast<uint8_t>(velocity)};
}
inline MidiMessage noteOff(uint32_t frame, int pitch, int channel = 0) {
    return {frame, static_cast<uint8_t>(0x80 | (channel & 0x0F)), static_cast<uint8_t>(pitch), 0};
}
inline MidiMessage controller(uint32_t frame, int number, int value, int channel = 0) {
    return {frame, static_cast<uint8_t>(0xB0 | (channel & 0x0F)), static_cast<uint8_t>(number),
            static_cast<uint8_t>(value)};
}

// The host's transport as DPF hands it to run().
struct HarnessTransport {
    bool playing = false;
    uint64_t frame = 0;
    bool bbtValid = false;
    double beatsPerMinute = 120.0;
    int32_t bar = 1;
    int32_t beat = 1;
    double tick = 0.0;
    float beatsPerBar = 4.0f;
    float beatType = 4.0f;
};

// A parameter change the processor asked the host for (requestParameterValueChange).
struct ParameterRequest {
    uint32_t index;
    float value;
};

struct RenderedBlock {
    std::vector<float> left;
    std::vector<float> right;
};

class PluginHarness {
  public:
    explicit PluginHarness(const HarnessOptions& options = HarnessOptions());
    ~PluginHarness();
    PluginHarness(const PluginHarness&) = delete;
    PluginHarness& operator=(const PluginHarness&) = delete;

    // Identity, as DPF reads it for every format.
    std::string name() const;
    std::string label() const;
    std::string description() const;
    std::string maker() const;
    std::string homePage() const;
    std::string license() const;
    uint32_t version() const;
    int64_t uniqueId() const;

    uint32_t parameterCount() const;
    ParameterDeclaration parameter(uint32_t index) const;
    uint32_t programCount() const;
    std::string programName(uint32_t index) const;
    uint32_t stateCount() const;
    StateDeclaration state(uint32_t index) const;

    // Host side of the parameters, programs and states.
    float parameterValue(uint32_t index) const;
    void setParameterValue(uint32_t index, float value);
    void loadProgram(uint32_t index);
    std::string stateValue(const std::string& key) const;
    void setState(const std::string& key, const std::string& value);

    void activate();
    void deactivate();
    bool active() const;
    void setSampleRate(double sampleRate);
    void setTransport(const HarnessTransport& transport);

    // One block of run() with these MIDI messages (sorted by frame by the caller); activates first
    // when needed, as DPF does.
    RenderedBlock run(uint32_t frames, const std::vector<MidiMessage>& midi = {});

    const std::vector<ParameterRequest>& parameterRequests() const { return requests; }
    void clearParameterRequests() { requests.clear(); }

    // The framework-free core behind the DPF class.
    AssistantProcessor& processor();

  private:
    struct Exporter;
    std::unique_ptr<Exporter> exporter;
    std::vector<ParameterRequest> requests;
};

} // namespace brinmoor::test
