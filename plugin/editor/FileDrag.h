// SPDX-License-Identifier: ISC
#pragma once
#include <cstdint>
#include <memory>
#include <string>
namespace brinmoor {
enum class DragOutcome { Running, Delivered, Cancelled, NoTarget, Failed };
// Unavailable: this host's thread cannot drag (Windows: COM in the multithreaded mode).
enum class DragStart { Started, Unavailable, Failed };
struct FileDragRequest {
    uint64_t nativeWindow = 0; // the editor's native window (X11 Window / HWND)
    std::string path;          // UTF-8, complete on disk
};
// One drag of one file out of the editor window. Polled from the editor's idle callback.
class FileDrag {
  public:
    virtual ~FileDrag() = default;  // ends a running drag as cancelled, joins any thread
    virtual DragOutcome poll() = 0; // Running, then the outcome (stays there)
    virtual void cancel() = 0;
};
// Windows' drag runs to its end inside this call, in DoDragDrop's own loop, which runs the host's
// messages: the host may close the editor from inside it.
std::unique_ptr<FileDrag> startFileDrag(const FileDragRequest& request, DragStart& start);
// The editor closes while a drag runs inside startFileDrag on this thread: the drag is told to
// cancel at its next look at the pointer. Cancelled when it will drop nothing, Failed (not known)
// when its drop had begun and the host may hold the file; Running when no drag runs in a start here.
DragOutcome cancelDragRunningHere();
// The platform's drag threshold in pixels (X11: 6; Windows: SM_CXDRAG / SM_CYDRAG).
int dragThresholdX();
int dragThresholdY();
} // namespace brinmoor
