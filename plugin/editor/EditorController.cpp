#include "EditorController.h"

#include "ParameterTable.h"
#include "StateTexts.h"

#include <algorithm>
#include <cmath>

namespace brinmoor {

EditorController::EditorController(EditorLink& l) : link(l) {}

void EditorController::setParameterFromEditor(int index, float value) {
    const auto wire = static_cast<uint32_t>(index);
    link.editParameter(wire, true);
    if (index >= 0 && index < kInputParameterCount && conformInputValue(index, value)) {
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
    if (purpose == FileDialogPurpose::ExportFile) return {true, "Exportar MIDI (.mid)"};
    return {false, "Importar MIDI (.mid)"};
}

void EditorController::openDialog(FileDialogPurpose purpose) {
    s.fileDialogPurpose = purpose;
    link.openFileBrowser(purpose);
}

std::string exportStateValue(int32_t exportMode, const std::string& path) {
    static const std::string kExtension = ".mid";
    std::string value(1, static_cast<char>('0' + exportMode));
    value += '|';
    value += path;
    const bool hasExtension =
        path.size() >= kExtension.size() &&
        path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
    if (!hasExtension) value += kExtension;
    return value;
}

void EditorController::fileSelected(const char* path) {
    // A cancelled dialog delivers no path and changes nothing, not even the purpose.
    if (path == nullptr || *path == '\0') return;
    if (s.fileDialogPurpose == FileDialogPurpose::ImportSource)
        link.setState("source", path);
    else if (s.fileDialogPurpose == FileDialogPurpose::ExportFile)
        link.setState("export", exportStateValue(s.exportMode, path).c_str());
    s.fileDialogPurpose = FileDialogPurpose::NoDialog;
    link.repaint();
}

} // namespace brinmoor
