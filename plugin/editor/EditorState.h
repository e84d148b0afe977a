// SPDX-License-Identifier: ISC
#pragma once

#include "ParameterIndex.h"
#include "Phrase.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace brinmoor {

// Why the file browser was opened; kept until a file is chosen.
enum class FileDialogPurpose { NoDialog, ImportSource, ExportFile };

// What "GUARDAR .MID" writes: all notes, the melody only or the chords only.
constexpr int32_t kExportModeCount = 3;

constexpr const char* kInitialStatusMessage = "Importa .mid o graba tu teclado MIDI. No importa WAV.";

// Everything the window shows and remembers. It lives as long as the window and is rebuilt from
// the processor's texts on every opening, so nothing here needs saving.
struct EditorState {
    EditorState();

    std::array<float, kParameterCount> paramValues;
    std::string statusMessage = kInitialStatusMessage;
    bool pendingChanges = true;
    Phrase sourceView;
    Phrase resultView;
    std::set<uint32_t> lockedNoteIds;

    bool sectionMode = false;
    bool sectionDragging = false;
    float sectionStartX = 0.0f;
    float sectionEndX = 0.0f;

    int32_t dragParameter = -1;
    float dragStartY = 0.0f;
    float dragStartValue = 0.0f;

    int32_t exportMode = 0;
    FileDialogPurpose fileDialogPurpose = FileDialogPurpose::NoDialog;
    // A dialog program (zenity, kdialog) is open and polled at every idle call.
    bool dialogProgramOpen = false;
    // The last export saved without a dialog, named in the status line once it is written, and
    // every path sent that way, so a second click never picks a name still being written.
    std::string exportedWithoutDialog;
    std::set<std::string> pathsExportedWithoutDialog;
    // The processor's status code (info text field 1).
    int32_t processorStatus = 0;

    uint32_t idleTicks = 0;
    std::string lastInfoText;
    std::string lastViewText;

    float param(int index) const { return paramValues[static_cast<std::size_t>(index)]; }
    bool isOn(int index) const { return param(index) > 0.5f; }
};

} // namespace brinmoor
