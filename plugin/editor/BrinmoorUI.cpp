// SPDX-License-Identifier: ISC
#include "BrinmoorUI.h"

#include "BrinmoorPlugin.h"
#include "UserFolders.h"

#include <cstdlib>

START_NAMESPACE_DISTRHO

using namespace brinmoor;

namespace {
constexpr uint kDefaultWidth = 900;
constexpr uint kDefaultHeight = 650;
constexpr uint kMinimumWidth = 720;
constexpr uint kMinimumHeight = 520;
} // namespace

BrinmoorUI::BrinmoorUI() : UI(kDefaultWidth, kDefaultHeight, false), link(*this), controller(link) {
    loadSharedResources();
    const double scale = getScaleFactor();
    setGeometryConstraints(static_cast<uint>(kMinimumWidth * scale),
                           static_cast<uint>(kMinimumHeight * scale), true, false);
}

std::string BrinmoorUI::statusLineText() const {
    return statusLine(controller.state()).text;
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

bool BrinmoorUI::onMotion(const MotionEvent& ev) {
    const DesignPoint p = designPoint(ev.pos.getX(), ev.pos.getY());
    return controller.motion(p.x, p.y);
}

bool BrinmoorUI::onScroll(const ScrollEvent& ev) {
    const DesignPoint p = designPoint(ev.pos.getX(), ev.pos.getY());
    return controller.scroll(p.x, p.y, static_cast<float>(ev.delta.getY()));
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
    dialogProgram.reset();
    const FoundDialogProgram program = findDialogProgram(std::getenv("PATH"));
    if (program.path.empty()) return DialogProgramStart::NoProgram;
    DialogProgramRequest attached = request;
#if !defined(DISTRHO_OS_WINDOWS) && !defined(DISTRHO_OS_MAC)
    attached.parentWindow = static_cast<uint64_t>(ui.getWindow().getNativeWindowHandle());
#endif
    dialogProgram = startDialogProcess(dialogProgramArguments(program.kind, program.path, attached));
    return dialogProgram ? DialogProgramStart::Started : DialogProgramStart::Failed;
}

DialogOutcome BrinmoorUILink::pollDialogProgram(std::string& path) {
    if (!dialogProgram) return DialogOutcome::Failed;
    const DialogOutcome outcome = dialogProgram->poll(path);
    if (outcome != DialogOutcome::Running) dialogProgram.reset();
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

UI* createUI() {
    return new BrinmoorUI();
}

END_NAMESPACE_DISTRHO
