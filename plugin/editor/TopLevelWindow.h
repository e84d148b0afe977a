// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>

namespace brinmoor {

// The top-level window that holds the editor's native window, for a dialog to name as its owner so
// the window manager keeps it above the plug-in window. A host embeds the editor in a window of its
// own; a dialog owned by the embedded child is owned by a window the window manager does not
// manage, and sinks behind the host at the next click. X11: the client window the window manager
// manages (the highest ancestor with WM_STATE), or the child of the root without a window manager.
// 0 when there is no window; the window itself when it has no other ancestor.
uint64_t topLevelWindowOf(uint64_t nativeWindow);

} // namespace brinmoor
