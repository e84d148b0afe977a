// SPDX-License-Identifier: ISC
#include "ProposalDrag.h"

#include "AtomicFileWrite.h"
#include "DragFileNames.h"
#include "EditorController.h"
#include "ExportNames.h"
#include "FileSystem.h"
#include "UserError.h"

#include <algorithm>
#include <cmath>

namespace brinmoor {

ProposalDrag::ProposalDrag(EditorLink& l, EditorState& state) : link(l), s(state) {}

ProposalDrag::~ProposalDrag() {
    if (aliveDuringStart != nullptr) *aliveDuringStart = false;
}

void ProposalDrag::arm(int v, float x, float y) {
    if (current == Phase::Dragging || current == Phase::Starting || link.dragLink() == nullptr) return;
    current = Phase::Armed;
    variant = v;
    startX = x;
    startY = y;
}

bool ProposalDrag::motion(float x, float y) {
    if (current == Phase::Dragging || current == Phase::Starting || current == Phase::Refused) return true;
    if (current != Phase::Armed) return false;
    const DesignPoint threshold = link.dragLink()->dragThreshold();
    if (std::fabs(x - startX) > threshold.x || std::fabs(y - startY) > threshold.y) start();
    return true;
}

bool ProposalDrag::release() {
    if (current == Phase::Dragging || current == Phase::Starting) return true;
    current = Phase::Idle;
    return false;
}

bool ProposalDrag::escape() {
    if (current == Phase::Armed) current = Phase::Refused;
    if (current == Phase::Starting) return true;
    if (current != Phase::Dragging) return false;
    link.dragLink()->cancelFileDrag();
    return true;
}

void ProposalDrag::idle() {
    if (current != Phase::Dragging) return;
    const DragOutcome outcome = link.dragLink()->pollFileDrag();
    if (outcome != DragOutcome::Running) finish(outcome);
}

void ProposalDrag::close() {
    if (current == Phase::Dragging || current == Phase::Starting) finish(link.dragLink()->endFileDrag());
    current = Phase::Idle;
}

// The file is complete on disk before the drag starts: some hosts read it while the pointer moves.
void ProposalDrag::start() {
    DragLink& drag = *link.dragLink();
    std::vector<uint8_t> bytes;
    try {
        bytes = drag.exportBytes(variant, s.exportMode);
    } catch (const UserError& e) {
        refuse(e.what());
        return;
    }
    if (!writeFile(bytes)) return;
    // The window may close inside the start (Windows): then nothing here is touched after it.
    bool alive = true;
    aliveDuringStart = &alive;
    current = Phase::Starting;
    const std::string path = filePath;
    const DragStart started = drag.startFileDrag(path);
    if (!alive) return;
    aliveDuringStart = nullptr;
    if (current != Phase::Starting) return; // the window closed inside the start and ended the drag
    switch (started) {
    case DragStart::Started:
        current = Phase::Dragging;
        idle(); // a platform whose drag runs to its end inside the start has the outcome now
        return;
    case DragStart::Unavailable:
        removeFile(filePath);
        refuse(kDragUnavailableText);
        return;
    case DragStart::Failed:
        removeFile(filePath);
        refuse(kDragFailedText);
        return;
    }
}

// Into the dragged-files folder, under a name nothing there has and no earlier drag used.
bool ProposalDrag::writeFile(const std::vector<uint8_t>& bytes) {
    const std::string folder = link.dragLink()->draggedFolder();
    if (folder.empty() || !link.makeFolders(folder)) {
        refuse(std::string(kNoExportFolderText) +
               (folder.empty() ? std::string("la carpeta de arrastre") : folder) + ".");
        return false;
    }
    filePath = firstFreeExportPath(
        folder, dragFileStem(link.sourcePath(), static_cast<float>(variant), s.exportMode),
        [this](const std::string& candidate) {
            return std::find(written.begin(), written.end(), candidate) != written.end() ||
                   link.nameIsTaken(candidate);
        });
    if (filePath.empty()) {
        refuse(std::string(kNoExportFolderText) + folder + ".");
        return false;
    }
    try {
        writeFileAtomically(filePath, bytes);
    } catch (const UserError& e) {
        refuse(e.what());
        return false;
    }
    written.push_back(filePath);
    return true;
}

void ProposalDrag::refuse(const std::string& message) {
    current = Phase::Refused;
    s.statusMessage = message;
    link.repaint();
}

// A file is removed only when no host took it; one a host may still read stays.
void ProposalDrag::finish(DragOutcome outcome) {
    current = Phase::Idle;
    ++ended;
    last = outcome;
    switch (outcome) {
    case DragOutcome::Delivered:
        s.statusMessage = kDragDeliveredText + fileNameOf(filePath) + ".";
        break;
    case DragOutcome::Cancelled:
    case DragOutcome::NoTarget:
        removeFile(filePath);
        return;
    case DragOutcome::Failed:
    case DragOutcome::Running:
        s.statusMessage = kDragUnconfirmedText + filePath + ".";
        break;
    }
    link.repaint();
}

} // namespace brinmoor
