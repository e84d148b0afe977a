// SPDX-License-Identifier: ISC
#include "DialogWindowOwner.h"

namespace brinmoor {

// Windows runs no dialog program: the framework shows the system's own dialogs with an owner.
std::unique_ptr<DialogWindowOwner> watchDialogWindow(uint64_t, int64_t) {
    return nullptr;
}

} // namespace brinmoor
