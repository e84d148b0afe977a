// SPDX-License-Identifier: ISC
#pragma once

// Reads the component state a DPF plug-in writes for VST3 hosts: the current program, the state
// key/value pairs and the input parameters by symbol, each as zero-terminated strings.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brinmoor::vst3 {

struct DpfState {
    int program = -1; // -1 when the state names none
    std::map<std::string, std::string> states;
    std::map<std::string, std::string> parameters;
    bool complete = false; // the end marker was found
};

DpfState parseDpfState(const std::vector<uint8_t>& bytes);

} // namespace brinmoor::vst3
