#pragma once

// Shared set-up of the CLAP host tests: the built plug-in and the probe, each loaded once per
// test program as a DAW keeps a module loaded while it creates instances.

#include "ClapModule.h"
#include "ClapPlugin.h"
#include "Music.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brinmoor::test {

constexpr const char* kAssistantId = "audio.brinmoor.assistant";
constexpr const char* kProbeId = "audio.brinmoor.clap-probe";

inline hosts::ClapModule& assistantModule() {
    static hosts::ClapModule module(BRINMOOR_CLAP_PATH);
    return module;
}

inline hosts::ClapModule& probeModule() {
    static hosts::ClapModule module(BRINMOOR_CLAP_PROBE_PATH);
    return module;
}

inline std::unique_ptr<hosts::ClapPlugin> newAssistant() {
    return std::make_unique<hosts::ClapPlugin>(assistantModule(), kAssistantId);
}

inline std::unique_ptr<hosts::ClapPlugin> newProbe() {
    return std::make_unique<hosts::ClapPlugin>(probeModule(), kProbeId);
}

inline bool allFinite(const std::vector<std::vector<float>>& channels) {
    for (const auto& channel : channels)
        for (float s : channel)
            if (!std::isfinite(s)) return false;
    return true;
}

inline float peak(const std::vector<std::vector<float>>& channels) {
    float p = 0.0f;
    for (const auto& channel : channels)
        for (float s : channel)
            p = std::fmax(p, std::fabs(s));
    return p;
}

// The last value the plug-in reported for a parameter in a list of output events, or NAN.
inline double lastReported(const std::vector<hosts::ParamValueEvent>& events, uint32_t paramId) {
    double value = NAN;
    for (const hosts::ParamValueEvent& e : events)
        if (e.paramId == paramId) value = e.value;
    return value;
}

// The states of a saved project, by key (DPF's CLAP state layout: zero-separated keys and values
// between __dpf_state_begin__ and __dpf_state_end__).
inline std::map<std::string, std::string> savedStates(const std::string& project) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : project) {
        if (c == '\0') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    std::map<std::string, std::string> states;
    bool inside = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == "__dpf_state_begin__")
            inside = true;
        else if (fields[i] == "__dpf_state_end__")
            inside = false;
        else if (inside && i + 1 < fields.size())
            states[fields[i]] = fields[i + 1], ++i;
    }
    return states;
}

} // namespace brinmoor::test
