// SPDX-License-Identifier: ISC
#include "EditorController.h"

#include "EditorGeometry.h"
#include "Limits.h"
#include "ParameterTable.h"
#include "StateTexts.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brinmoor {

namespace {

// Tempo moves by 1 for each design unit dragged. dragTo multiplies by (start y − current y), so
// dragging 20 units up from 120 gives 140.
constexpr float kTempoDragPerUnit = 1.0f;
// Level moves by 0.2 per unit, so a 10-unit upward drag raises it by 2.
constexpr float kLevelDragPerUnit = 0.2f;
constexpr float kKnobDragUnits = 180.0f; // a knob sweeps its whole range over this distance

// Both edges are inclusive, so a y exactly at top + kButtonHeight still counts as inside the row.
bool inRow(float y, float top) {
    return y >= top && y <= top + kButtonHeight;
}

// Tempo and level use fixed rates. Every other parameter spreads its whole range over
// kKnobDragUnits, so a range of 0..100 moves by 100/180 ≈ 0.56 per unit.
float dragSensitivity(int index) {
    if (index == kTempo) return kTempoDragPerUnit;
    if (index == kLevel) return kLevelDragPerUnit;
    return (kParameters[index].maximum - kParameters[index].minimum) / kKnobDragUnits;
}

} // namespace

// Renders the complete lock set, which finishSection sends in one message instead of one toggle
// per note.
std::string locksTextOf(const EditorState& state) {
    return formatLocksText(state.lockedNoteIds);
}

// Returns whether the press was consumed. Knobs are tested first and accept left or right. After
// that, only the left button counts, and regions are tried in a fixed order where the first match
// wins.
bool EditorController::press(MouseButton button, float x, float y) {
    // The margins beside a design drawn at one scale hold no control.
    if (button == MouseButton::Other || !insideDesign(x, y)) return false;

    // knobAt gives a negative value when no knob lies under the point.
    const int knob = knobAt(x, y);
    if (knob >= 0) {
        const int index = kKnobs[knob].parameter;
        // A right click resets the knob to its table default, while a left click begins a vertical
        // drag that motion and release finish.
        if (button == MouseButton::Right)
            setParameterFromEditor(index, kParameters[index].defaultValue);
        else
            startDrag(index, y);
        return true;
    }
    // A right click anywhere other than a knob is left unhandled.
    if (button != MouseButton::Left) return false;

    if (inRow(y, kRowSourceY)) return pressRowSource(x);
    if (inRow(y, kRowSettingsY)) return pressRowSettings(x, y);
    if (x >= kViewLeft && x <= kViewRight && y >= kSourceViewTop && y <= kSourceViewTop + kViewHeight)
        return pressSourceView(x, y);
    if (x >= kViewLeft && x <= kViewRight && y >= kResultViewTop && y <= kResultViewTop + kViewHeight)
        return pressResultView(x, y);
    if (inRow(y, kRowVariantsY)) {
        // The cast truncates, so x = kVariantLeft + 2.5 × kVariantPitch selects variant 2.
        const int i = static_cast<int>((x - kVariantLeft) / kVariantPitch);
        if (i >= 0 && i <= kLastVariant) {
            setParameterFromEditor(kVariation, static_cast<float>(i));
            drag.arm(i, x, y); // the click selects; moving on drags that variant
        }
        // The row consumes the press even when x falls on no variant.
        return true;
    }
    if (inRow(y, kRowPlaybackY)) return pressRowPlayback(x, y);
    return false;
}

// Each row's buttons are told apart by their index in the row's table (EditorGeometry.h).
bool EditorController::pressRowSource(float x) {
    // A press between buttons matches no constant, does nothing, and still returns true.
    const int b = buttonAt(kSourceButtons, x);
    if (b == kImportButton) openDialog(FileDialogPurpose::ImportSource);
    if (b == kRecordButton) toggle(kRecord);
    // step wraps around, so a key of 11 becomes fmod(12, 12) = 0.
    if (b == kKeyButton) step(kKey, 12);
    if (b == kScaleButton) step(kScale, 4);
    if (b == kChordsButton) toggle(kChords);
    if (b == kGenerateButton) {
        // The generation request goes through state rather than through a parameter.
        link.setState("generate", "1");
        setParameterFromEditor(kPlay, 0.0f); // a new set replaces what is being auditioned
    }
    return true;
}

bool EditorController::pressRowSettings(float x, float y) {
    const int b = buttonAt(kSettingsButtons, x);
    if (b == kStyleButton) step(kStyle, 4);
    if (b == kTempoButton) startDrag(kTempo, y);
    if (b == kSoundButton) step(kSound, 3);
    // The seed cycles through 0..9999, and 9999 wraps to 0.
    if (b == kOtherVariantButton) step(kSeed, 10000);
    // Section mode is editor state only. While it is on, the next press in the source view starts
    // a band instead of toggling a note.
    if (b == kSectionButton) s.sectionMode = !s.sectionMode;
    if (b == kUnlockAllButton) {
        link.setState("action", "unlock");
        // The local set is cleared at once as well, so the view shows no locks before the next
        // poll brings the processor's set.
        s.lockedNoteIds.clear();
        s.pendingChanges = true;
    }
    // Section mode and the lock set change outside the parameter path, so this row repaints
    // itself.
    link.repaint();
    return true;
}

bool EditorController::pressRowPlayback(float x, float y) {
    const int b = buttonAt(kPlaybackButtons, x);
    if (b == kPlayButton) toggle(kPlay);
    if (b == kRewindButton) link.setState("action", "start");
    if (b == kLoopButton) toggle(kLoop);
    if (b == kExportModeButton) {
        // The mode cycles 0, 1, 2, 0 and lives only in the editor, which affects the caption and
        // the export.
        s.exportMode = (s.exportMode + 1) % kExportModeCount;
        link.repaint();
    }
    if (b == kSaveButton) openDialog(FileDialogPurpose::ExportFile);
    if (b == kLevelButton) startDrag(kLevel, y);
    if (b == kBypassButton) toggle(kBypass);
    return true;
}

bool EditorController::pressSourceView(float x, float y) {
    // The band starts with zero width at x. Motion moves its end and release locks the notes under
    // it.
    if (s.sectionMode) {
        s.sectionDragging = true;
        s.sectionStartX = x;
        s.sectionEndX = x;
        link.repaint();
    } else {
        clickNote(x, y);
    }
    return true;
}

// The result view only starts drags of the variant it shows. The press itself changes nothing and
// is not handled; only moving on beyond the threshold makes it a drag.
bool EditorController::pressResultView(float x, float y) {
    // The selected variant is clamped and truncated, so a variation of 2.7 arms variant 2.
    drag.arm(std::clamp(static_cast<int>(s.param(kVariation)), 0, kLastVariant), x, y);
    return false;
}

void EditorController::toggle(int index) {
    // Flips 0 to 1 and 1 to 0.
    setParameterFromEditor(index, 1.0f - s.param(index));
}

void EditorController::step(int index, int count) {
    // Adds 1 and wraps at count, so a scale of 3 with count 4 becomes 0.
    setParameterFromEditor(index, std::fmod(s.param(index) + 1.0f, static_cast<float>(count)));
}

// Setting dragParameter to a value of 0 or more makes motion route to dragTo. The gesture opened
// here with editParameter(…, true) is closed by release.
void EditorController::startDrag(int index, float y) {
    s.dragParameter = index;
    s.dragStartY = y;
    s.dragStartValue = s.param(index);
    link.editParameter(static_cast<uint32_t>(index), true);
}

// If conformInputValue rejects the value, nothing is stored or sent and the last accepted value
// stays.
void EditorController::dragTo(float y) {
    const int index = s.dragParameter;
    // Computed from the start of the drag each time, so moving back restores the starting value.
    float value = s.dragStartValue + (s.dragStartY - y) * dragSensitivity(index);
    if (!conformInputValue(index, value)) return;
    // Stored and sent directly rather than through setParameterFromEditor, once for each motion
    // event.
    s.paramValues[static_cast<std::size_t>(index)] = value;
    link.setParameterValue(static_cast<uint32_t>(index), value);
    // Only parameters below kGenerationParameterCount make the proposals stale.
    if (index < kGenerationParameterCount) s.pendingChanges = true;
    link.repaint();
}

// Of overlapping notes the one painted last, on top, is the one toggled.
void EditorController::clickNote(float x, float y) {
    // The hit boxes use the same scale as the drawing of both phrases, so clicks land where the
    // notes are painted.
    const ViewScale scale = viewScale(s.sourceView, s.resultView);
    const auto& notes = s.sourceView.notes;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
        if (!noteHitBox(*it, scale).contains(x, y)) continue;
        const uint32_t id = it->id;
        link.setState("action", ("lock:" + std::to_string(id)).c_str());
        // The local set mirrors the processor's toggle: erase returns 0 when the id was absent, so
        // the id is inserted, and a present id is removed.
        if (s.lockedNoteIds.erase(id) == 0) s.lockedNoteIds.insert(id);
        s.pendingChanges = true;
        link.repaint();
        // Only the first note hit toggles on each click.
        return;
    }
}

// Priority order: a parameter drag, then a section band, then a variant drag.
bool EditorController::motion(float x, float y) {
    if (s.dragParameter >= 0) {
        dragTo(y);
        return true;
    }
    if (s.sectionDragging) {
        // Only the end of the band is clamped to the view's width. The start came from a press
        // already inside the view.
        s.sectionEndX = std::clamp(x, kViewLeft, kViewRight);
        link.repaint();
        return true;
    }
    return drag.motion(x, y);
}

bool EditorController::release() {
    if (s.dragParameter >= 0) {
        // Closes the host gesture that startDrag opened, and -1 stops motion being routed to
        // dragTo.
        link.editParameter(static_cast<uint32_t>(s.dragParameter), false);
        s.dragParameter = -1;
        return true;
    }
    if (s.sectionDragging) {
        finishSection();
        return true;
    }
    return drag.release();
}

bool EditorController::escapeKey() {
    return drag.escape();
}

void EditorController::finishSection() {
    s.sectionDragging = false;
    // Ordering the two ends makes a band dragged leftward work the same as one dragged rightward.
    const float x0 = std::min(s.sectionStartX, s.sectionEndX);
    const float x1 = std::max(s.sectionStartX, s.sectionEndX);
    // The span is shared with the drawing, so the beat positions match the band as it was painted.
    const double span = viewSpanBeats(s.sourceView, s.resultView);
    const double b0 = xToBeat(x0, span);
    const double b1 = xToBeat(x1, span);
    for (const Note& n : s.sourceView.notes)
        if (n.start < b1 && n.start + n.length > b0) s.lockedNoteIds.insert(n.id);
    link.setState("locks", locksTextOf(s).c_str());
    s.pendingChanges = true;
    // Each band is a single action, so the next source-view press toggles notes again.
    s.sectionMode = false;
    link.repaint();
}

// delta is added in parameter units without scaling. Knobs are checked first, then the tempo
// button, then the level button.
bool EditorController::scroll(float x, float y, float delta) {
    const int knob = knobAt(x, y);
    if (knob >= 0) {
        const int index = kKnobs[knob].parameter;
        setParameterFromEditor(index, s.param(index) + delta);
        return true;
    }
    if (kSettingsButtons[kTempoButton].spans(x) && inRow(y, kRowSettingsY)) {
        setParameterFromEditor(kTempo, s.param(kTempo) + delta);
        return true;
    }
    if (kPlaybackButtons[kLevelButton].spans(x) && inRow(y, kRowPlaybackY)) {
        setParameterFromEditor(kLevel, s.param(kLevel) + delta);
        return true;
    }
    return false;
}

} // namespace brinmoor
