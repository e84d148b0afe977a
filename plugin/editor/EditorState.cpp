// SPDX-License-Identifier: ISC
#include "EditorState.h"

#include "ParameterTable.h"

namespace brinmoor {

// Every parameter shows its table default until the first poll replaces the values the processor
// reports.
EditorState::EditorState() {
    for (int i = 0; i < kParameterCount; ++i)
        paramValues[static_cast<std::size_t>(i)] = kParameters[i].defaultValue;
}

} // namespace brinmoor
