// SPDX-License-Identifier: ISC
#include "TopLevelWindow.h"

#include <windows.h>

namespace brinmoor {

// Asks Windows for the root ancestor of the handle; 0 stays 0, and a handle GetAncestor cannot
// resolve comes back unchanged.
uint64_t topLevelWindowOf(uint64_t nativeWindow) {
    if (nativeWindow == 0) return 0;
    HWND root = GetAncestor(reinterpret_cast<HWND>(static_cast<uintptr_t>(nativeWindow)), GA_ROOT);
    return root != nullptr ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(root)) : nativeWindow;
}

} // namespace brinmoor
