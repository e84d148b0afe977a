// SPDX-License-Identifier: ISC
// Reports the wrapper's bar/beat/tick view of the host transport as output parameters.

#include "DistrhoPlugin.hpp"

#include <cstring>

START_NAMESPACE_DISTRHO

namespace {

// The enum order is the parameter index order, and kOutputCount sizes both kOutputs and values_.
enum Output { kValid, kBar, kBeat, kTick, kBeatsPerBar, kBeatType, kOutputCount };

struct OutputSpec {
    const char* symbol;
    float maximum;
};

// Each maximum bounds one output's range; tick runs up to 1920, the ticks per beat the wrapper
// reports.
constexpr OutputSpec kOutputs[kOutputCount] = {{"valid", 1.0f},         {"bar", 100000.0f},
                                               {"beat", 256.0f},        {"tick", 1920.0f},
                                               {"beatsperbar", 256.0f}, {"beattype", 256.0f}};

} // namespace

class TimeProbePlugin : public Plugin {
  public:
    // kOutputCount parameters, one program and no states.
    TimeProbePlugin() : Plugin(kOutputCount, 1, 0) {}

  protected:
    const char* getLabel() const override { return "BrinmoorTimeProbe"; }
    const char* getMaker() const override { return "Brinmoor"; }
    const char* getLicense() const override { return "Proprietary; DPF under ISC"; }
    uint32_t getVersion() const override { return d_version(0, 1, 0); }
    int64_t getUniqueId() const override { return d_cconst('B', 'm', 't', 'p'); }

    void initParameter(uint32_t index, Parameter& parameter) override {
        // Every parameter is an output, so host writes land in setParameterValue, which ignores
        // them.
        parameter.hints = kParameterIsOutput;
        parameter.name = kOutputs[index].symbol;
        parameter.symbol = kOutputs[index].symbol;
        parameter.ranges.min = 0.0f;
        parameter.ranges.max = kOutputs[index].maximum;
        parameter.ranges.def = 0.0f;
    }

    void initProgramName(uint32_t, String& name) override { name = "Default"; }
    void loadProgram(uint32_t) override {}

    // Returns what the last run captured; all values are zero before the first block.
    float getParameterValue(uint32_t index) const override { return values_[index]; }
    void setParameterValue(uint32_t, float) override {}

    void run(const float**, float** outputs, uint32_t frames, const MidiEvent*, uint32_t) override {
        // The position is read once per block, so the outputs describe where the block starts.
        const TimePosition& t = getTimePosition();
        values_[kValid] = t.bbt.valid ? 1.0f : 0.0f;
        values_[kBar] = static_cast<float>(t.bbt.bar);
        values_[kBeat] = static_cast<float>(t.bbt.beat);
        values_[kTick] = static_cast<float>(t.bbt.tick);
        values_[kBeatsPerBar] = t.bbt.beatsPerBar;
        values_[kBeatType] = t.bbt.beatType;
        // Both channels are zeroed so the probe makes no sound; the two writes match
        // DISTRHO_PLUGIN_NUM_OUTPUTS.
        std::memset(outputs[0], 0, sizeof(float) * frames);
        std::memset(outputs[1], 0, sizeof(float) * frames);
    }

  private:
    float values_[kOutputCount] = {};
};

// DPF's factory entry point, called for each new instance.
Plugin* createPlugin() {
    return new TimeProbePlugin();
}

END_NAMESPACE_DISTRHO
