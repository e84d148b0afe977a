// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace brinmoor {

// A dialog program's window made transient for the window that holds the editor, where the
// program did not do it itself: zenity 3.44 takes --attach but sets no WM_TRANSIENT_FOR on its
// file dialog, so the window manager lets a click on the host bury the dialog.

// A top-level window of the display as the search sees it.
struct ProgramWindow {
    uint64_t window = 0;
    int64_t processId = -1; // its _NET_WM_PID; -1 without one
    bool viewable = false;  // mapped: a toolkit's hidden leader window carries the same pid
    bool hasOwner = false;  // WM_TRANSIENT_FOR already set
};

enum class ProgramWindowStep {
    KeepLooking,  // the program shows no window yet
    AlreadyOwned, // it named an owner itself: nothing to do
    NameOwner,    // name the owner on `window`
};

struct ProgramWindowChoice {
    ProgramWindowStep step = ProgramWindowStep::KeepLooking;
    uint64_t window = 0;
};

// Among the display's windows, the program's shown window that has no owner yet. A program's
// window that has one (its own answer to --attach, or a message box it made transient for its
// dialog) means the program takes care of it.
ProgramWindowChoice chooseProgramWindow(const std::vector<ProgramWindow>& windows, int64_t processId);

// Looks for the program's window a little at each call from the editor's idle callback, never
// waiting for the display, and names the owner on it once.
class DialogWindowOwner {
  public:
    virtual ~DialogWindowOwner() = default;
    // False once nothing is left to do: the owner named, the program's own, or given up.
    virtual bool step() = 0;
};

// nullptr when there is nothing to look for: no owner, no process, no X11 display (Windows).
std::unique_ptr<DialogWindowOwner> watchDialogWindow(uint64_t ownerWindow, int64_t processId);

} // namespace brinmoor
