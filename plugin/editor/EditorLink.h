// SPDX-License-Identifier: ISC
#pragma once

#include "DialogProgram.h"
#include "EditorState.h"

#include <cstdint>
#include <string>

namespace brinmoor {

class DragLink;

// What the editor's logic asks of the framework and the processor. The window implements it with
// DPF's calls; tests record the calls instead.
class EditorLink {
  public:
    virtual ~EditorLink() = default;

    virtual void editParameter(uint32_t index, bool started) = 0;
    virtual void setParameterValue(uint32_t index, float value) = 0;
    virtual void setState(const char* key, const char* value) = 0;
    // Shows the framework's file dialog; false when it has none to show (on Linux: saving
    // without the desktop portal).
    virtual bool openFileBrowser(FileDialogPurpose purpose) = 0;
    virtual void repaint() = 0;

    // Where the framework has no dialog: the desktop's dialog program as a child process, whose
    // answer the editor polls from its idle callback. Starting one ends any other still open.
    virtual DialogProgramStart startDialogProgram(const DialogProgramRequest& request) = 0;
    virtual DialogOutcome pollDialogProgram(std::string& path) = 0;

    // The user's folders, for an export saved without any dialog, and the names already taken.
    virtual std::string musicFolder() = 0;
    virtual bool makeFolders(const std::string& path) = 0;
    virtual bool nameIsTaken(const std::string& path) = 0;

    // The processor in the same process; false when the framework gives no access to it.
    virtual bool hasProcessor() = 0;
    virtual std::string infoText() = 0;
    virtual std::string viewText() = 0;
    // The file the processor's phrase was imported from; empty for a recorded phrase.
    virtual std::string sourcePath() = 0;
    // Parameters the processor set itself that its host could not be told of (bit i = parameter
    // i), forgotten once taken; the processor's value of one; and the musician's value of one
    // outranking a change the host missed.
    virtual uint64_t takeMissedHostUpdates() = 0;
    virtual float processorValue(uint32_t index) = 0;
    virtual void dropMissedHostUpdate(uint32_t index) = 0;

    // Dragging a proposal out of the window (ProposalDrag.h); null where nothing can be dragged.
    virtual DragLink* dragLink() { return nullptr; }
};

// How each file dialog is presented.
struct FileDialogRequest {
    bool saving;
    const char* title;
    // Where the dialog can filter by type (Windows): MIDI files first, all files as a choice.
    const char* filterName = "MIDI (*.mid, *.midi)";
    const char* filterPatterns = "*.mid;*.midi";
    const char* allFilesName = "Todos los archivos (*.*)";
    // Added by a save dialog that can (Windows) to a name typed without extension; the editor
    // adds ".mid" itself wherever the dialog did not.
    const char* defaultExtension = nullptr;
};
FileDialogRequest fileDialogRequest(FileDialogPurpose purpose);

} // namespace brinmoor
