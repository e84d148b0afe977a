// SPDX-License-Identifier: ISC
#pragma once

#include "EditorLink.h"
#include "EditorState.h"
#include "ProposalDrag.h"

#include <cstdint>
#include <string>

namespace brinmoor {

enum class MouseButton { Left, Right, Other };

// The editor's behaviour without a window: mouse gestures in design units, the framework's
// notifications and the polling of the processor. It changes only its own state and speaks to the
// outside through the link.
class EditorController {
  public:
    explicit EditorController(EditorLink& link);

    const EditorState& state() const { return s; }

    // Mouse, positions in design units. Each returns true when the event was handled.
    bool press(MouseButton button, float x, float y);
    bool release();
    bool motion(float x, float y);
    bool scroll(float x, float y, float delta);
    // Escape: true when it cancelled a drag of a proposal (the only key the editor takes).
    bool escapeKey();

    // The drag of a proposal out of the window (ProposalDrag.h).
    ProposalDrag::Phase dragPhase() const { return drag.phase(); }
    const std::string& dragPath() const { return drag.path(); }
    const ProposalDrag& proposalDrag() const { return drag; }
    // The window closes: a running drag ends.
    void close();

    // Framework notifications.
    void parameterChanged(uint32_t index, float value);
    void programLoaded(uint32_t index);
    void idle();
    void fileSelected(const char* path);

    // One parameter change from a control: clamped, quantised, sent inside an edit gesture.
    void setParameterFromEditor(int index, float value);

  private:
    bool pressRowSource(float x);
    bool pressRowSettings(float x, float y);
    bool pressSourceView(float x, float y);
    bool pressResultView(float x, float y);
    bool pressRowPlayback(float x, float y);
    void toggle(int index);
    void step(int index, int count);
    void startDrag(int index, float y);
    void dragTo(float y);
    void clickNote(float x, float y);
    void finishSection();
    void openDialog(FileDialogPurpose purpose);
    void watchDialogProgram();
    void exportWithoutDialog(const std::string& source);
    void showMessage(const std::string& text);
    void poll();
    void handOverMissedHostUpdates();
    void applyInfoText(const std::string& text);
    void applyViewText(const std::string& text);

    EditorLink& link;
    EditorState s;
    ProposalDrag drag{link, s};

    // The note sections of the last view text that read without fault, to skip reading them again.
    struct ReadSections {
        std::string source;
        std::string variant;
        bool sourceRead = false;
        bool variantRead = false;
    } lastRead;
};

// Makes a value from the host or the processor fit for showing: false for an index past the last
// parameter or a value that is not finite; otherwise held inside the parameter's range.
bool conformShownValue(uint32_t index, float& value);

// The text sent with the "locks" state: ids ascending, each followed by one blank.
std::string locksTextOf(const EditorState& state);

// The value of the "export" state for a chosen path: mode digit, "|", the path with ".mid" added
// unless it already ends in ".mid" or ".midi" (any letter case).
std::string exportStateValue(int32_t exportMode, const std::string& path);

// What the status line says when a file dialog cannot be had.
constexpr const char* kDialogFailedText = "No se pudo abrir el dialogo de archivos.";
constexpr const char* kDialogClosedText = "El dialogo de archivos se cerro con un error.";
constexpr const char* kNoExportFolderText = "No se pudo guardar en ";
constexpr const char* kTypeExtensionToReplaceText = ": escribe el nombre con .mid para reemplazarlo.";

} // namespace brinmoor
