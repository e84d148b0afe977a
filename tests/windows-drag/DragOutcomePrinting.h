// SPDX-License-Identifier: ISC
#pragma once

// Drag outcomes by name in a failed expectation's message.

#include "FileDrag.h"

#include <ostream>

namespace brinmoor {

inline void PrintTo(DragOutcome outcome, std::ostream* out) {
    const char* const names[] = {"Running", "Delivered", "Cancelled", "NoTarget", "Failed"};
    *out << names[static_cast<int>(outcome)];
}

inline void PrintTo(DragStart start, std::ostream* out) {
    const char* const names[] = {"Started", "Unavailable", "Failed"};
    *out << names[static_cast<int>(start)];
}

} // namespace brinmoor
