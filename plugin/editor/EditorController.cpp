// SPDX-License-Identifier: ISC
#include "EditorController.h"

#include "ExportNames.h"
#include "ParameterTable.h"
#include "StateTexts.h"
#include "StatusCode.h"

#include <algorithm>
#include <cmath>

namespace brinmoor {

EditorController::EditorController(EditorLink& l) : link(l) {}

void EditorController::setParameterFromEditor(int index, float value) {
    const auto wire = static_cast<uint32_t>(index);
    link.editParameter(wire, true);
    if (index >= 0 && index < kInputParameterCount && conformInputValue(index, value)) {
        // Set while the status line may still show the value from before an import: the
        // musician's value wins over the import's, as it came later.
        link.dropMissedHostUpdate(wire);
        s.paramValues[wire] = value;
        link.setParameterValue(wire, value);
        if (index < kGenerationParameterCount) s.pendingChanges = true;
        link.repaint();
    }
    link.editParameter(wire, false);
}

// A value shown by the window: finite and inside the parameter's declared range. Hosts and their
// automation can deliver NaN, infinities or values far outside the range; the window would turn
// them into table indexes and pixel positions.
bool conformShownValue(uint32_t index, float& value) {
    if (index >= static_cast<uint32_t>(kParameterCount) || !std::isfinite(value)) return false;
    const ParameterSpec& p = kParameters[index];
    value = std::max(std::min(value, p.maximum), p.minimum);
    return true;
}

void EditorController::parameterChanged(uint32_t index, float value) {
    if (!conformShownValue(index, value)) return;
    s.paramValues[index] = value;
    link.repaint();
}

void EditorController::programLoaded(uint32_t index) {
    if (index >= static_cast<uint32_t>(kProgramCount)) return;
    s.paramValues[kStyle] = static_cast<float>(index);
    s.pendingChanges = true;
    link.repaint();
}

FileDialogRequest fileDialogRequest(FileDialogPurpose purpose) {
    FileDialogRequest request{purpose == FileDialogPurpose::ExportFile,
                              purpose == FileDialogPurpose::ExportFile ? "Exportar MIDI (.mid)"
                                                                       : "Importar MIDI (.mid)"};
    if (request.saving) request.defaultExtension = "mid";
    return request;
}

// The framework's dialog first (Windows, macOS, the desktop portal, DPF's own X11 browser for
// opening); else the desktop's dialog program; else an export goes to the default folder.
void EditorController::openDialog(FileDialogPurpose purpose) {
    s.fileDialogPurpose = purpose;
    s.exportedWithoutDialog.clear();
    s.dialogProgramOpen = false;
    if (link.openFileBrowser(purpose)) return;

    const FileDialogRequest shown = fileDialogRequest(purpose);
    const std::string source = link.sourcePath();
    DialogProgramRequest request;
    request.saving = shown.saving;
    request.title = shown.title;
    request.startFolder = folderOf(source);
    if (request.startFolder.empty()) {
        const std::string music = link.musicFolder();
        if (!music.empty() && link.nameIsTaken(music)) request.startFolder = music;
    }
    if (shown.saving)
        request.suggestedName = defaultExportStem(source, s.param(kVariation), s.exportMode) + ".mid";
    switch (link.startDialogProgram(request)) {
    case DialogProgramStart::Started:
        s.dialogProgramOpen = true;
        return;
    case DialogProgramStart::Failed:
        showMessage(kDialogFailedText);
        return;
    case DialogProgramStart::NoProgram:
        break;
    }
    if (purpose == FileDialogPurpose::ExportFile)
        exportWithoutDialog(source);
    else
        showMessage(kDialogFailedText);
}

void EditorController::watchDialogProgram() {
    std::string path;
    const DialogOutcome outcome = link.pollDialogProgram(path);
    if (outcome == DialogOutcome::Running) return;
    s.dialogProgramOpen = false;
    if (outcome == DialogOutcome::Chosen)
        fileSelected(path.c_str());
    else if (outcome == DialogOutcome::Failed)
        showMessage(kDialogClosedText);
}

// Into <music folder>/Brinmoor Assistant under a name no file has yet, and none sent before: an
// earlier export may still be on its way to the disk.
void EditorController::exportWithoutDialog(const std::string& source) {
    const std::string music = link.musicFolder();
    const std::string folder = music.empty() ? std::string() : music + "/" + kDefaultExportFolderName;
    if (folder.empty() || !link.makeFolders(folder)) {
        showMessage(std::string(kNoExportFolderText) +
                    (folder.empty() ? "~/Music/" + std::string(kDefaultExportFolderName) : folder) + ".");
        return;
    }
    const std::string path = firstFreeExportPath(
        folder, defaultExportStem(source, s.param(kVariation), s.exportMode),
        [this](const std::string& candidate) {
            return s.pathsExportedWithoutDialog.count(candidate) != 0 || link.nameIsTaken(candidate);
        });
    if (path.empty()) {
        showMessage(std::string(kNoExportFolderText) + folder + ".");
        return;
    }
    link.setState("export", exportStateValue(s.exportMode, path).c_str());
    s.pathsExportedWithoutDialog.insert(path);
    s.exportedWithoutDialog = path;
    // The processor has just taken the request: its status is read afresh at the next poll, even
    // when the export is done by then and the info text reads as it did after an earlier one.
    s.processorStatus = kStatusExporting;
    s.lastInfoText.clear();
    s.fileDialogPurpose = FileDialogPurpose::NoDialog;
    link.repaint();
}

void EditorController::showMessage(const std::string& text) {
    s.statusMessage = text;
    link.repaint();
}

std::string exportStateValue(int32_t exportMode, const std::string& path) {
    std::string value(1, static_cast<char>('0' + exportMode));
    value += '|';
    value += withMidiExtension(path);
    return value;
}

void EditorController::fileSelected(const char* path) {
    // A cancelled dialog delivers no path and changes nothing, not even the purpose.
    if (path == nullptr || *path == '\0') return;
    if (s.fileDialogPurpose == FileDialogPurpose::ImportSource) {
        link.setState("source", path);
    } else if (s.fileDialogPurpose == FileDialogPurpose::ExportFile) {
        // The dialog asked before replacing the name typed, not the one with ".mid" added.
        const std::string chosen(path);
        if (!hasMidiExtension(chosen) && link.nameIsTaken(chosen + ".mid"))
            s.statusMessage = "Ya existe " + fileNameOf(chosen) + ".mid" + kTypeExtensionToReplaceText;
        else
            link.setState("export", exportStateValue(s.exportMode, chosen).c_str());
    }
    s.fileDialogPurpose = FileDialogPurpose::NoDialog;
    link.repaint();
}

} // namespace brinmoor
