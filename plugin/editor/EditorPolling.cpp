// SPDX-License-Identifier: ISC
#include "EditorController.h"

#include "ParameterIndex.h"
#include "StateTexts.h"

#include <string_view>
#include <utility>

namespace brinmoor {

namespace {
constexpr uint32_t kPollEveryTicks = 3;
} // namespace

void EditorController::idle() {
    drag.idle();
    if (s.dialogProgramOpen) watchDialogProgram();
    ++s.idleTicks;
    if (s.idleTicks % kPollEveryTicks != 0) return;
    if (!link.hasProcessor()) return;
    poll();
}

void EditorController::close() {
    drag.close();
}

// The processor rebuilds both texts on every call; only a text that differs from the last one is
// read, and it is remembered before reading so a text that fails is not read again.
void EditorController::poll() {
    handOverMissedHostUpdates();
    std::string info = link.infoText();
    if (info != s.lastInfoText) {
        s.lastInfoText = std::move(info);
        applyInfoText(s.lastInfoText);
        link.repaint();
    }
    std::string view = link.viewText();
    if (view != s.lastViewText) {
        s.lastViewText = std::move(view);
        applyViewText(s.lastViewText);
        link.repaint();
    }
}

// An import or a capture sets key, scale and tempo; a host without parameter change requests (LV2
// in Ardour 7 or jalv) keeps its old values and saves them with the project, which would reopen
// with other proposals. Play and record that the processor turned off (a preview that ended, a
// recording at its limit) would stay on in such a host, whose port then no longer changes when
// ESCUCHAR or GRABAR is pressed again. The editor can set the host's values, as any knob does, so
// it hands over the processor's own: equal to what the processor holds, they change nothing there.
void EditorController::handOverMissedHostUpdates() {
    const uint64_t missed = link.takeMissedHostUpdates();
    for (uint32_t index = 0; index < static_cast<uint32_t>(kInputParameterCount); ++index) {
        if ((missed & (uint64_t{1} << index)) == 0) continue;
        float value = link.processorValue(index);
        if (!conformShownValue(index, value)) continue;
        link.editParameter(index, true);
        link.setParameterValue(index, value);
        link.editParameter(index, false);
        s.paramValues[index] = value;
        link.repaint();
    }
}

void EditorController::applyInfoText(const std::string& text) {
    const InfoReading reading = parseInfoText(text);
    const InfoFields& f = reading.fields;
    // Fields that could not be read leave the editor's copy as it was.
    if (reading.fieldsRead >= 1) s.processorStatus = f.status;
    if (reading.fieldsRead >= 2) s.pendingChanges = f.dirty != 0;
    const std::pair<int, float> shown[] = {{kPosition, f.position}, {kKey, f.key},       {kScale, f.scale},
                                           {kTempo, f.tempo},       {kRecord, f.record}, {kPlay, f.play}};
    for (int field = 4; field <= 9 && field <= reading.fieldsRead; ++field) {
        const auto index = static_cast<uint32_t>(shown[field - 4].first);
        float value = shown[field - 4].second;
        if (conformShownValue(index, value)) s.paramValues[index] = value;
    }
    if (reading.fieldsRead >= 10) s.statusMessage = f.message;
}

// A changed view text often changes in one part only (the locks, or the variant after a
// generation). A note section equal to the one last read without fault would read into the same
// phrase, so it is handed to the reader as an empty section and the phrase already shown is kept:
// the reader still applies everything else exactly as for the whole text.
void EditorController::applyViewText(const std::string& text) {
    static constexpr std::string_view kLocksMarker = "LOCKS ";
    static constexpr std::string_view kViewMarker = "\nVIEW\n";
    static constexpr std::string_view kEmptyNotes = "100 4 4 0\n";

    const std::string_view whole(text);
    const std::size_t locksAt = whole.find(kLocksMarker);
    const std::size_t viewAt = whole.find(kViewMarker);
    const bool sectioned =
        locksAt != std::string_view::npos && viewAt != std::string_view::npos && viewAt > locksAt;
    const std::string_view source = sectioned ? whole.substr(0, locksAt) : std::string_view();
    const std::string_view variant =
        sectioned ? whole.substr(viewAt + kViewMarker.size()) : std::string_view();
    const bool keepSource = sectioned && lastRead.sourceRead && source == lastRead.source;
    const bool keepVariant = sectioned && lastRead.variantRead && variant == lastRead.variant;

    std::string reduced;
    std::string_view input = whole;
    if (keepSource || keepVariant) {
        reduced.append(keepSource ? kEmptyNotes : source);
        reduced.append(whole.substr(locksAt, viewAt + kViewMarker.size() - locksAt));
        if (!keepVariant) reduced.append(variant);
        input = reduced;
    }

    Phrase shownSource = keepSource ? std::move(s.sourceView) : Phrase();
    Phrase shownResult = keepVariant ? std::move(s.resultView) : Phrase();
    ViewCopies copies{std::move(s.sourceView), std::move(s.lockedNoteIds), std::move(s.resultView)};
    const ViewReadResult result = parseViewText(input, copies);
    // A kept section is the same bytes as before, so it stands whatever the reader said of the rest.
    s.sourceView = keepSource ? std::move(shownSource) : std::move(copies.sourceView);
    s.lockedNoteIds = std::move(copies.lockedNoteIds);
    s.resultView = keepVariant ? std::move(shownResult) : std::move(copies.resultView);
    const bool failed = result == ViewReadResult::Failed;
    if (failed) s.statusMessage = kUnreadableViewText;

    // Sections known to read without fault. After a failure of a section read now, which one
    // failed is not told, so neither read now is remembered.
    lastRead.sourceRead = sectioned && (keepSource || !failed);
    lastRead.variantRead = sectioned && (keepVariant || !failed);
    if (!keepSource) lastRead.source = lastRead.sourceRead ? std::string(source) : std::string();
    if (!keepVariant) lastRead.variant = lastRead.variantRead ? std::string(variant) : std::string();
}

} // namespace brinmoor
