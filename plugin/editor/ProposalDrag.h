// SPDX-License-Identifier: ISC
#pragma once

#include "EditorGeometry.h"
#include "EditorLink.h"
#include "EditorState.h"
#include "FileDrag.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brinmoor {

// What a drag of a proposal out of the window asks of the processor and the platform. The window
// implements it with the processor in the same process and FileDrag; tests record the calls.
class DragLink {
  public:
    virtual ~DragLink() = default;

    // The bytes the export of this variant and mode would write now; throws UserError with the
    // export's refusal.
    virtual std::vector<uint8_t> exportBytes(int variant, int mode) = 0;
    // Where dragged files are written (UserFolders.h); empty when it cannot be told.
    virtual std::string draggedFolder() = 0;
    // The platform's drag threshold in design units at the window's current size.
    virtual DesignPoint dragThreshold() = 0;

    // One drag at a time: started only when none runs.
    virtual DragStart startFileDrag(const std::string& path) = 0;
    // Running, then the outcome once; the drag is over after that.
    virtual DragOutcome pollFileDrag() = 0;
    virtual void cancelFileDrag() = 0;
    // The window closes: cancels a running drag and waits, briefly, for its outcome.
    virtual DragOutcome endFileDrag() = 0;
};

// The drag of a proposal out of the window, as a file a DAW takes onto a track.
//
//   phase     event                                    next      what happens
//   Idle      press on the result view or a selector   Armed     the variant is remembered
//   Armed     motion within the threshold              Armed     -
//   Armed     motion beyond it, export refused         Refused   the refusal on the status line
//   Armed     motion beyond it, no file written        Refused   message
//   Armed     motion beyond it, file written           Starting  the platform's drag starts
//   Armed     Escape                                   Refused   -
//   Armed,    release                                  Idle      (a press and release stays a click)
//   Refused
//   Starting  the start returns: started               Dragging  -
//   Starting  the start returns: no drag               Refused   message; the file removed
//   Starting  release, motion, press, Escape           Starting  the platform's drag sees them itself
//   Dragging  release, motion, press                   Dragging  the platform's drag sees them itself
//   Dragging  Escape                                   Dragging  the drag is told to cancel
//   Dragging  idle poll: an outcome                    Idle      file removed if cancelled or
//                                                                dropped nowhere; message
//   any       window closes                            Idle      a running drag ends as above
//
// Windows' drag runs to its end inside its start, in a loop that runs the host's messages: the
// window may close there, from Starting, and this object is gone when the start returns.
//
// Editor thread only.
class ProposalDrag {
  public:
    enum class Phase { Idle, Armed, Refused, Dragging, Starting };

    ProposalDrag(EditorLink& link, EditorState& state);
    ~ProposalDrag();
    ProposalDrag(const ProposalDrag&) = delete;
    ProposalDrag& operator=(const ProposalDrag&) = delete;

    Phase phase() const { return current; }
    // The file of the drag running or last started.
    const std::string& path() const { return filePath; }
    // How many drags have ended, and how the last one did (Running before the first).
    int endedDrags() const { return ended; }
    DragOutcome lastOutcome() const { return last; }

    // A press that may become a drag of `variant`; ignored while a drag runs.
    void arm(int variant, float x, float y);
    // True when the motion belongs to a press that may become a drag, or to the drag.
    bool motion(float x, float y);
    // True when the release belongs to the drag running.
    bool release();
    void idle();
    // True when Escape belongs to the drag: it cancels it.
    bool escape();
    void close();

  private:
    void start();
    bool writeFile(const std::vector<uint8_t>& bytes);
    void refuse(const std::string& message);
    void finish(DragOutcome outcome);

    EditorLink& link;
    EditorState& s;
    Phase current = Phase::Idle;
    int variant = 0;
    float startX = 0.0f;
    float startY = 0.0f;
    std::string filePath;
    int ended = 0;
    DragOutcome last = DragOutcome::Running;
    // Every file written this session: a name is never reused while a host may read the file.
    std::vector<std::string> written;
    // While the platform's drag starts: a flag on the starting call's stack, cleared when this
    // object goes, so that the call touches nothing of it after.
    bool* aliveDuringStart = nullptr;
};

constexpr const char* kDragDeliveredText = "MIDI entregado al DAW: ";
constexpr const char* kDragUnconfirmedText = "El DAW no confirmo el MIDI arrastrado; queda en ";
constexpr const char* kDragUnavailableText = "Este DAW no deja arrastrar desde el plug-in: usa GUARDAR .MID.";
constexpr const char* kDragFailedText = "No se pudo empezar a arrastrar: usa GUARDAR .MID.";

} // namespace brinmoor
