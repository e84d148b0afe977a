// SPDX-License-Identifier: ISC
#include "DialogWindowOwner.h"

namespace brinmoor {

// The function skips windows of other processes, hidden windows and window 0. It returns the first
// matching window without an owner. If matching windows exist but all are owned, it returns
// AlreadyOwned; if none match, or the process id is not positive, it keeps looking.
ProgramWindowChoice chooseProgramWindow(const std::vector<ProgramWindow>& windows, int64_t processId) {
    if (processId <= 0) return {};
    bool owned = false;
    for (const ProgramWindow& w : windows) {
        if (w.processId != processId || !w.viewable || w.window == 0) continue;
        if (!w.hasOwner) return {ProgramWindowStep::NameOwner, w.window};
        owned = true;
    }
    return {owned ? ProgramWindowStep::AlreadyOwned : ProgramWindowStep::KeepLooking, 0};
}

} // namespace brinmoor
