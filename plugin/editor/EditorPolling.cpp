#include "EditorController.h"

#include "StateTexts.h"

#include <utility>

namespace brinmoor {

namespace {
constexpr uint32_t kPollEveryTicks = 3;
} // namespace

void EditorController::idle() {
    ++s.idleTicks;
    if (s.idleTicks % kPollEveryTicks != 0) return;
    if (!link.hasProcessor()) return;
    poll();
}

// The processor rebuilds both texts on every call; only a text that differs from the last one is
// read, and it is remembered before reading so a text that fails is not read again.
void EditorController::poll() {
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

void EditorController::applyInfoText(const std::string& text) {
    const InfoReading reading = parseInfoText(text);
    const InfoFields& f = reading.fields;
    // Fields that could not be read leave the editor's copy as it was.
    if (reading.fieldsRead >= 2) s.pendingChanges = f.dirty != 0;
    const std::pair<int, float> shown[] = {{kPosition, f.position}, {kKey, f.key},       {kScale, f.scale},
                                           {kTempo, f.tempo},       {kRecord, f.record}, {kPlay, f.play}};
    for (int field = 4; field <= 9 && field <= reading.fieldsRead; ++field)
        s.paramValues[static_cast<std::size_t>(shown[field - 4].first)] = shown[field - 4].second;
    if (reading.fieldsRead >= 10) s.statusMessage = f.message;
}

void EditorController::applyViewText(const std::string& text) {
    ViewCopies copies{std::move(s.sourceView), std::move(s.lockedNoteIds), std::move(s.resultView)};
    const ViewReadResult result = parseViewText(text, copies);
    s.sourceView = std::move(copies.sourceView);
    s.lockedNoteIds = std::move(copies.lockedNoteIds);
    s.resultView = std::move(copies.resultView);
    if (result == ViewReadResult::Failed) s.statusMessage = kUnreadableViewText;
}

} // namespace brinmoor
