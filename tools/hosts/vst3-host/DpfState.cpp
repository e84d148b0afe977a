// SPDX-License-Identifier: ISC
#include "DpfState.h"

#include <cstdlib>

namespace brinmoor::vst3 {

// First splits the bytes into words at each zero byte, stopping at the first 0xFE. Bytes after the
// last zero before that point are dropped, and complete is set only when 0xFE was seen.
DpfState parseDpfState(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> words;
    std::string word;
    bool ended = false;
    for (uint8_t b : bytes) {
        if (b == 0xFE) {
            ended = true;
            break;
        }
        if (b == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(b);
        }
    }

    DpfState state;
    state.complete = ended;
    // Between a begin marker and an end marker, words are read as key and value pairs:
    // __dpf_parameters_begin__, gain, 0.5, __dpf_parameters_end__ gives parameters gain=0.5. A
    // repeated key keeps its last value, a key with no following word is skipped, and words
    // outside a section are ignored. atoi turns a non-numeric program into 0.
    std::map<std::string, std::string>* section = nullptr;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "__dpf_state_begin__") {
            section = &state.states;
        } else if (w == "__dpf_parameters_begin__") {
            section = &state.parameters;
        } else if (w == "__dpf_state_end__" || w == "__dpf_parameters_end__") {
            section = nullptr;
        } else if (w == "__dpf_program__" && i + 1 < words.size()) {
            state.program = std::atoi(words[++i].c_str());
        } else if (section != nullptr && i + 1 < words.size()) {
            (*section)[w] = words[i + 1];
            ++i;
        }
    }
    return state;
}

} // namespace brinmoor::vst3
