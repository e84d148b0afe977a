// SPDX-License-Identifier: ISC
#include "FileDragWindows.h"
#include "ComObjectWindows.h"

#include <new>

// OLE drag and drop. DoDragDrop runs its own message loop on the editor's thread until the
// musician drops or cancels, so the drag has ended when startFileDrag returns: there is no thread
// to join and nothing left to cancel. That loop takes the button release too; the editor ends its
// pressed state itself. It also runs the host's messages, and a host may close the editor from
// one of them: cancelDragRunningHere ends the drag then.
namespace brinmoor {

namespace {

// Escape or the other button cancels; releasing the left button drops, except over the editor's
// own window: the host's window around it may accept files, and a drop there would hand the file
// to the host where the musician meant nothing.
class FileDropSource final : public ComObject<IDropSource, IID_IDropSource> {
  public:
    explicit FileDropSource(HWND editor) : editor_(editor) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keys) override {
        if (editorClosed_ || escapePressed || (keys & MK_RBUTTON) != 0) return DRAGDROP_S_CANCEL;
        if ((keys & MK_LBUTTON) != 0) return S_OK;
        if (pointerOverEditor()) return DRAGDROP_S_CANCEL;
        dropping_ = true;
        return DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override {
        if (editorClosed_ || !pointerOverEditor()) return DRAGDROP_S_USEDEFAULTCURSORS;
        ::SetCursor(::LoadCursor(nullptr, IDC_NO));
        return S_OK;
    }

    // The editor is going: the drag ends at the next query, unless its drop has begun (how that
    // ends is not known yet, and the host may hold the file).
    DragOutcome editorCloses() {
        editorClosed_ = true;
        return dropping_ ? DragOutcome::Failed : DragOutcome::Cancelled;
    }

  private:
    bool pointerOverEditor() const {
        POINT at{};
        if (editor_ == nullptr || !::GetCursorPos(&at)) return false;
        HWND under = ::WindowFromPoint(at);
        return under != nullptr && (under == editor_ || ::IsChild(editor_, under));
    }

    HWND editor_;
    bool editorClosed_ = false;
    bool dropping_ = false; // the release was over another window: OLE hands the file over now
};

// The drag ended before startFileDrag returned; this only keeps its outcome.
class EndedFileDrag final : public FileDrag {
  public:
    explicit EndedFileDrag(DragOutcome outcome) : outcome_(outcome) {}
    DragOutcome poll() override { return outcome_; }
    void cancel() override {}

  private:
    DragOutcome outcome_;
};

// DoDragDrop's loop dispatches the editor thread's messages (the host's timers, the editor's
// idle): one drag per thread at a time, whatever those handlers try. The drop source of the drag
// running on this thread, while DoDragDrop runs.
thread_local FileDropSource* runningDrag = nullptr;

DragOutcome runDrag(HWND editor, IDataObject* data) {
    auto* source = new (std::nothrow) FileDropSource(editor);
    if (source == nullptr) return DragOutcome::Failed;
    DWORD effect = DROPEFFECT_NONE;
    runningDrag = source;
    const HRESULT result = ::DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    runningDrag = nullptr;
    source->Release();
    return dragOutcomeOf(result, effect);
}

} // namespace

DragOutcome dragOutcomeOf(HRESULT result, DWORD effect) {
    if (result == DRAGDROP_S_DROP)
        return effect == DROPEFFECT_NONE ? DragOutcome::NoTarget : DragOutcome::Delivered;
    if (result == DRAGDROP_S_CANCEL) return DragOutcome::Cancelled;
    return DragOutcome::Failed;
}

std::unique_ptr<FileDrag> startFileDrag(const FileDragRequest& request, DragStart& start) {
    start = DragStart::Failed;
    if (runningDrag != nullptr) return nullptr;
    // A thread in COM's multithreaded mode cannot host OLE drag and drop at all.
    const HRESULT ole = ::OleInitialize(nullptr);
    if (ole == RPC_E_CHANGED_MODE) start = DragStart::Unavailable;
    if (FAILED(ole)) return nullptr;
    DragOutcome outcome = DragOutcome::Failed;
    IDataObject* data = makeFileDataObject(request.path);
    if (data != nullptr) {
        outcome = runDrag(reinterpret_cast<HWND>(static_cast<uintptr_t>(request.nativeWindow)), data);
        data->Release();
        start = DragStart::Started;
    }
    ::OleUninitialize();
    if (start != DragStart::Started) return nullptr;
    return std::make_unique<EndedFileDrag>(outcome);
}

DragOutcome cancelDragRunningHere() {
    return runningDrag != nullptr ? runningDrag->editorCloses() : DragOutcome::Running;
}

int dragThresholdX() {
    const int pixels = ::GetSystemMetrics(SM_CXDRAG);
    return pixels > 0 ? pixels : 4;
}

int dragThresholdY() {
    const int pixels = ::GetSystemMetrics(SM_CYDRAG);
    return pixels > 0 ? pixels : 4;
}

} // namespace brinmoor
