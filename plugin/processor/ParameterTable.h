// SPDX-License-Identifier: ISC
#pragma once

#include "ParameterIndex.h"

#include <cstdint>

namespace brinmoor {

// DPF's parameter hint bits, repeated here so this table stays free of the framework.
constexpr uint32_t kHintAutomatable = 0x01, kHintBoolean = 0x02, kHintInteger = 0x04, kHintOutput = 0x10;

struct ParameterSpec {
    const char* symbol;
    const char* name;
    const char* unit;
    float minimum;
    float maximum;
    float defaultValue;
    uint32_t hints;

    bool isInteger() const { return (hints & kHintInteger) != 0; }
    bool isOutput() const { return (hints & kHintOutput) != 0; }
};

// The 22 parameters in index order, as every host sees them.
extern const ParameterSpec kParameters[kParameterCount];

constexpr int kProgramCount = 4;
extern const char* const kProgramNames[kProgramCount];

// DPF's state hint bits. The editor's commands are only for the DSP and hidden from the host:
// messages, which no project holds or replays; info and view are outputs the host may only read.
enum StateHint : uint32_t {
    kStateHintFilenamePath = 0x07,
    kStateHintOnlyForDsp = 0x10,
    kStateHintOnlyForUiHostReadable = 0x21,
};

enum StateIndex : int {
    kStateSource = 0,
    kStateNotes,
    kStateLocks,
    kStateGenerate,
    kStateExport,
    kStateAction,
    kStateInfo,
    kStateView,
    kStateCount
};

struct StateSpec {
    const char* key;
    uint32_t hints;
};
extern const StateSpec kStates[kStateCount];

// Clamp (to the maximum first, then the minimum) and round integer parameters half away from zero.
// Returns false for a value that is not finite or an index that is not an input.
bool conformInputValue(int index, float& value);

} // namespace brinmoor
