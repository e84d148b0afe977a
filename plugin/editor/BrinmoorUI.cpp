// SPDX-License-Identifier: ISC
#include "BrinmoorUI.h"

#include "BrinmoorPlugin.h"
#include "TopLevelWindow.h"
#include "UserFolders.h"

#include <chrono>
#include <cstdlib>
#include <thread>

START_NAMESPACE_DISTRHO

using namespace brinmoor;

// The window opens at its default size times the screen's scale; the drawing scales itself.
BrinmoorUI::BrinmoorUI()
    : UI(kDefaultWindowWidth, kDefaultWindowHeight, false), link(*this), controller(link) {
    loadSharedResources();
    const WindowSize size = defaultWindowSize(getScaleFactor());
    const WindowSize minimum = minimumWindowSize(getScaleFactor());
    if (size.width != getWidth() || size.height != getHeight()) setSize(size.width, size.height);
    setGeometryConstraints(minimum.width, minimum.height, true, false);
}

// A drag still running when the window closes ends here, before the link it uses goes.
BrinmoorUI::~BrinmoorUI() {
    controller.close();
}

std::string BrinmoorUI::statusLineText() const {
    return statusLine(controller.state()).text;
}

std::string BrinmoorUI::dragText() const {
    static const char* const kPhases[] = {"idle", "armed", "refused", "dragging", "starting"};
    static const char* const kOutcomes[] = {"running", "delivered", "cancelled", "notarget", "failed"};
    const ProposalDrag& drag = controller.proposalDrag();
    return std::string(kPhases[static_cast<int>(drag.phase())]) + ' ' + std::to_string(drag.endedDrags()) +
           ' ' + kOutcomes[static_cast<int>(drag.lastOutcome())];
}

void BrinmoorUI::parameterChanged(uint32_t index, float value) {
    controller.parameterChanged(index, value);
}

void BrinmoorUI::programLoaded(uint32_t index) {
    controller.programLoaded(index);
}

// Everything the processor holds reaches the window through the polled texts.
void BrinmoorUI::stateChanged(const char*, const char*) {}

void BrinmoorUI::uiIdle() {
    controller.idle();
}

void BrinmoorUI::uiFileBrowserSelected(const char* filename) {
    controller.fileSelected(filename);
}

DesignPoint BrinmoorUI::designPoint(double x, double y) const {
    return toDesign(x, y, getWidth(), getHeight());
}

bool BrinmoorUI::onMouse(const MouseEvent& ev) {
    if (!ev.press) return controller.release();
    // DGL numbers the buttons left 1, right 2, middle 3.
    const brinmoor::MouseButton button = ev.button == kMouseButtonLeft    ? brinmoor::MouseButton::Left
                                         : ev.button == kMouseButtonRight ? brinmoor::MouseButton::Right
                                                                          : brinmoor::MouseButton::Other;
    const DesignPoint p = designPoint(ev.pos.getX(), ev.pos.getY());
    return controller.press(button, p.x, p.y);
}

// A drag may run to its end inside this call (Windows), and the host may close the window there:
// nothing of the window is touched after it, and the motion stays handled, so DGL looks at no
// other widget of the closed window.
bool BrinmoorUI::onMotion(const MotionEvent& ev) {
    const DesignPoint p = designPoint(ev.pos.getX(), ev.pos.getY());
    return controller.motion(p.x, p.y);
}

bool BrinmoorUI::onScroll(const ScrollEvent& ev) {
    const DesignPoint p = designPoint(ev.pos.getX(), ev.pos.getY());
    return controller.scroll(p.x, p.y, static_cast<float>(ev.delta.getY()));
}

// Escape cancels a drag; every other key is left to the framework.
bool BrinmoorUI::onKeyboard(const KeyboardEvent& ev) {
    return ev.press && ev.key == kKeyEscape && controller.escapeKey();
}

BrinmoorUILink::~BrinmoorUILink() {
    if (aliveDuringStart != nullptr) *aliveDuringStart = false;
}

void BrinmoorUILink::editParameter(uint32_t index, bool started) {
    ui.editParameter(index, started);
}

void BrinmoorUILink::setParameterValue(uint32_t index, float value) {
    ui.setParameterValue(index, value);
}

void BrinmoorUILink::setState(const char* key, const char* value) {
    ui.setState(key, value);
}

bool BrinmoorUILink::openFileBrowser(FileDialogPurpose purpose) {
    const FileDialogRequest request = fileDialogRequest(purpose);
    FileBrowserOptions options;
    options.saving = request.saving;
    options.title = request.title;
    options.filterName = request.filterName;
    options.filterPatterns = request.filterPatterns;
    options.allFilesName = request.allFilesName;
    options.defaultExtension = request.defaultExtension;
    return ui.openFileBrowser(options);
}

DialogProgramStart BrinmoorUILink::startDialogProgram(const DialogProgramRequest& request) {
    dialogWindowOwner.reset();
    dialogProgram.reset();
    const FoundDialogProgram program = findDialogProgram(std::getenv("PATH"));
    if (program.path.empty()) return DialogProgramStart::NoProgram;
    DialogProgramRequest attached = request;
#if !defined(DISTRHO_OS_WINDOWS) && !defined(DISTRHO_OS_MAC)
    // The window that holds ours, not ours: a host embeds the editor, and a dialog owned by the
    // embedded window is kept above nothing and sinks behind the host.
    attached.parentWindow = topLevelWindowOf(static_cast<uint64_t>(ui.getWindow().getNativeWindowHandle()));
#endif
    dialogProgram = startDialogProcess(dialogProgramArguments(program.kind, program.path, attached));
    if (!dialogProgram) return DialogProgramStart::Failed;
    // Some programs take the owner but never name it on their window (zenity 3.44's file dialog).
    dialogWindowOwner = watchDialogWindow(attached.parentWindow, dialogProgram->processId());
    return DialogProgramStart::Started;
}

DialogOutcome BrinmoorUILink::pollDialogProgram(std::string& path) {
    if (!dialogProgram) return DialogOutcome::Failed;
    // Stepped, and kept with its X connection, until the dialog ends.
    if (dialogWindowOwner) dialogWindowOwner->step();
    const DialogOutcome outcome = dialogProgram->poll(path);
    if (outcome != DialogOutcome::Running) {
        dialogWindowOwner.reset();
        dialogProgram.reset();
    }
    return outcome;
}

std::string BrinmoorUILink::musicFolder() {
    return userMusicFolder();
}

bool BrinmoorUILink::makeFolders(const std::string& path) {
    return brinmoor::makeFolders(path);
}

bool BrinmoorUILink::nameIsTaken(const std::string& path) {
    return brinmoor::nameIsTaken(path);
}

void BrinmoorUILink::repaint() {
    ui.repaint();
}

bool BrinmoorUILink::hasProcessor() {
    return ui.getPluginInstancePointer() != nullptr;
}

std::string BrinmoorUILink::infoText() {
    return static_cast<BrinmoorPlugin*>(ui.getPluginInstancePointer())->infoText();
}

std::string BrinmoorUILink::viewText() {
    return static_cast<BrinmoorPlugin*>(ui.getPluginInstancePointer())->viewText();
}

std::string BrinmoorUILink::sourcePath() {
    auto* plugin = static_cast<BrinmoorPlugin*>(ui.getPluginInstancePointer());
    return plugin != nullptr ? plugin->sourcePath() : std::string();
}

DragLink* BrinmoorUILink::dragLink() {
    return hasProcessor() ? this : nullptr;
}

std::vector<uint8_t> BrinmoorUILink::exportBytes(int variant, int mode) {
    return static_cast<BrinmoorPlugin*>(ui.getPluginInstancePointer())
        ->processor()
        .exportBytes(variant, mode);
}

std::string BrinmoorUILink::draggedFolder() {
    return draggedMidiFolder();
}

// A distance: the design's offset in a window of other proportions does not count.
DesignPoint BrinmoorUILink::dragThreshold() {
    const DesignPoint origin = toDesign(0, 0, ui.getWidth(), ui.getHeight());
    const DesignPoint far = toDesign(dragThresholdX(), dragThresholdY(), ui.getWidth(), ui.getHeight());
    return {far.x - origin.x, far.y - origin.y};
}

DragStart BrinmoorUILink::startFileDrag(const std::string& path) {
    FileDragRequest request;
    request.nativeWindow = static_cast<uint64_t>(ui.getWindow().getNativeWindowHandle());
    request.path = path;
    DragStart start = DragStart::Failed;
    bool alive = true;
    aliveDuringStart = &alive;
    std::unique_ptr<FileDrag> drag = brinmoor::startFileDrag(request, start);
    if (!alive) return start; // the window closed inside the drag: this link is gone
    aliveDuringStart = nullptr;
    if (start == DragStart::Started) fileDrag = std::move(drag);
    return start;
}

DragOutcome BrinmoorUILink::pollFileDrag() {
    if (!fileDrag) return DragOutcome::Failed;
    const DragOutcome outcome = fileDrag->poll();
    if (outcome != DragOutcome::Running) fileDrag.reset();
    return outcome;
}

void BrinmoorUILink::cancelFileDrag() {
    if (fileDrag) fileDrag->cancel();
}

// The drag answers a cancel within a few milliseconds; a drag that does not is ended anyway.
// A drag still inside its start (Windows: the host closed the window from DoDragDrop's loop) is
// told to cancel; it ends once the editor has gone.
DragOutcome BrinmoorUILink::endFileDrag() {
    if (!fileDrag) {
        const DragOutcome outcome = brinmoor::cancelDragRunningHere();
        return outcome == DragOutcome::Running ? DragOutcome::Failed : outcome;
    }
    fileDrag->cancel();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    DragOutcome outcome = fileDrag->poll();
    while (outcome == DragOutcome::Running && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        outcome = fileDrag->poll();
    }
    fileDrag.reset();
    return outcome;
}

uint64_t BrinmoorUILink::takeMissedHostUpdates() {
    auto* plugin = static_cast<BrinmoorPlugin*>(ui.getPluginInstancePointer());
    return plugin != nullptr ? plugin->processor().takeMissedHostUpdates() : 0;
}

float BrinmoorUILink::processorValue(uint32_t index) {
    return static_cast<BrinmoorPlugin*>(ui.getPluginInstancePointer())->processor().getParameterValue(index);
}

void BrinmoorUILink::dropMissedHostUpdate(uint32_t index) {
    auto* plugin = static_cast<BrinmoorPlugin*>(ui.getPluginInstancePointer());
    if (plugin != nullptr) plugin->processor().dropMissedHostUpdate(index);
}

UI* createUI() {
    return new BrinmoorUI();
}

END_NAMESPACE_DISTRHO
