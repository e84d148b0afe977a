// SPDX-License-Identifier: ISC
#pragma once

// A saved plug-in state in DPF's layout (what its CLAP and VST3 wrappers write and read back):
// key and value pairs, each zero-terminated, between DPF's begin and end markers.

#include <string>
#include <utility>
#include <vector>

namespace brinmoor::test {

inline std::string dpfStateBlob(const std::vector<std::pair<std::string, std::string>>& states) {
    std::string s = "__dpf_state_begin__";
    s += '\0';
    for (const auto& [key, value] : states) {
        s += key;
        s += '\0';
        s += value;
        s += '\0';
    }
    s += "__dpf_state_end__";
    s += '\0';
    s += '\xfe';
    s += '\0';
    return s;
}

} // namespace brinmoor::test
