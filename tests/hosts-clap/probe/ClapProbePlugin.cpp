// SPDX-License-Identifier: ISC
#include "DistrhoPlugin.hpp"

#include "ClapProbeParameters.h"

#include <cstdlib>

START_NAMESPACE_DISTRHO

class ClapProbePlugin : public Plugin {
  public:
    // Ten parameters, no programs and one state. Every value starts at 0, so outputs read before
    // the first block are defined.
    ClapProbePlugin() : Plugin(kProbeParameterCount, 0, 1) {
        for (float& v : values)
            v = 0.0f;
    }

  protected:
    const char* getLabel() const override { return "BrinmoorClapProbe"; }
    const char* getMaker() const override { return "Brinmoor"; }
    const char* getLicense() const override { return "Proprietary"; }
    uint32_t getVersion() const override { return d_version(1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst('B', 'm', 'p', 'r'); }

    // The symbol table follows the order of ClapProbeParameter, so the index selects both symbol
    // and name. Only target and command are inputs; every other index is an output with a range
    // wide enough for any bar or tick.
    void initParameter(uint32_t index, Parameter& parameter) override {
        static const char* const symbols[kProbeParameterCount] = {
            "target", "command", "canrequest",  "valid",    "bar",
            "beat",   "tick",    "beatsperbar", "beattype", "result"};
        parameter.symbol = symbols[index];
        parameter.name = symbols[index];
        if (index == kProbeTarget) {
            parameter.hints = kParameterIsAutomatable;
            parameter.ranges = ParameterRanges(0.0f, 0.0f, 100.0f);
        } else if (index == kProbeCommand) {
            parameter.hints = kParameterIsAutomatable | kParameterIsInteger;
            parameter.ranges = ParameterRanges(0.0f, 0.0f, 2.0f);
        } else {
            parameter.hints = kParameterIsOutput;
            parameter.ranges = ParameterRanges(0.0f, -1.0e9f, 1.0e9f);
        }
    }

    // The state index is ignored because the probe declares exactly one state.
    void initState(uint32_t, State& state) override {
        // "request": a value set from outside the audio thread, reported as a change of target
        state.key = "request";
        state.label = "request";
        state.hints = 0;
        state.defaultValue = "";
    }

    float getParameterValue(uint32_t index) const override { return values[index]; }
    void setParameterValue(uint32_t index, float value) override { values[index] = value; }

    // Other keys and empty values are ignored. Otherwise the value is parsed as a number (atof
    // gives 0 for text it cannot read), stored as target, and the host's answer to the change
    // request is recorded.
    void setState(const char* key, const char* value) override {
        if (String(key) != "request" || value[0] == '\0') return;
        values[kProbeTarget] = static_cast<float>(std::atof(value));
        values[kProbeRequestResult] =
            requestParameterValueChange(kProbeTarget, values[kProbeTarget]) ? 1.0f : 0.0f;
    }

    // Each block first copies the wrapper's view of the host into outputs: whether requests are
    // possible, and bar, beat, tick and signature. Only then does it handle a pending command.
    void run(const float**, float** outputs, uint32_t frames, const MidiEvent*, uint32_t) override {
        values[kProbeCanRequest] = canRequestParameterValueChanges() ? 1.0f : 0.0f;

        const TimePosition& pos = getTimePosition();
        values[kProbeValid] = pos.bbt.valid ? 1.0f : 0.0f;
        values[kProbeBar] = static_cast<float>(pos.bbt.bar);
        values[kProbeBeat] = static_cast<float>(pos.bbt.beat);
        values[kProbeTick] = static_cast<float>(pos.bbt.tick);
        values[kProbeBeatsPerBar] = pos.bbt.beatsPerBar;
        values[kProbeBeatType] = pos.bbt.beatType;

        // A command above 0.5 sets target to kProbeTargetFromBlock and clears itself. Both new
        // values are requested from the host, and both requests are made even if the first fails.
        // The result is 1 only when both succeed.
        if (values[kProbeCommand] > 0.5f) {
            values[kProbeTarget] = kProbeTargetFromBlock;
            values[kProbeCommand] = 0.0f;
            const bool first = requestParameterValueChange(kProbeTarget, values[kProbeTarget]);
            const bool second = requestParameterValueChange(kProbeCommand, 0.0f);
            values[kProbeRequestResult] = first && second ? 1.0f : 0.0f;
        }

        // Writes silence to both outputs.
        for (uint32_t i = 0; i < frames; ++i)
            outputs[0][i] = outputs[1][i] = 0.0f;
    }

  private:
    float values[kProbeParameterCount];

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClapProbePlugin)
};

Plugin* createPlugin() {
    return new ClapProbePlugin();
}

END_NAMESPACE_DISTRHO
