// SPDX-License-Identifier: ISC
#pragma once

#include "DistrhoUI.hpp"

#include "DialogProgram.h"
#include "DialogWindowOwner.h"
#include "EditorController.h"
#include "EditorGeometry.h"
#include "EditorLink.h"
#include "EditorPalette.h"
#include "EditorTexts.h"
#include "FileDrag.h"
#include "Phrase.h"

START_NAMESPACE_DISTRHO

// Carries the editor logic's calls to DPF and to the processor in the same process.
class BrinmoorUILink : public brinmoor::EditorLink, public brinmoor::DragLink {
  public:
    explicit BrinmoorUILink(UI& window) : ui(window) {}
    ~BrinmoorUILink() override;
    BrinmoorUILink(const BrinmoorUILink&) = delete;
    BrinmoorUILink& operator=(const BrinmoorUILink&) = delete;

    void editParameter(uint32_t index, bool started) override;
    void setParameterValue(uint32_t index, float value) override;
    void setState(const char* key, const char* value) override;
    bool openFileBrowser(brinmoor::FileDialogPurpose purpose) override;
    void repaint() override;
    brinmoor::DialogProgramStart startDialogProgram(const brinmoor::DialogProgramRequest& request) override;
    brinmoor::DialogOutcome pollDialogProgram(std::string& path) override;
    std::string musicFolder() override;
    bool makeFolders(const std::string& path) override;
    bool nameIsTaken(const std::string& path) override;
    bool hasProcessor() override;
    std::string infoText() override;
    std::string viewText() override;
    std::string sourcePath() override;
    brinmoor::DragLink* dragLink() override;

    std::vector<uint8_t> exportBytes(int variant, int mode) override;
    std::string draggedFolder() override;
    brinmoor::DesignPoint dragThreshold() override;
    brinmoor::DragStart startFileDrag(const std::string& path) override;
    brinmoor::DragOutcome pollFileDrag() override;
    void cancelFileDrag() override;
    brinmoor::DragOutcome endFileDrag() override;
    uint64_t takeMissedHostUpdates() override;
    float processorValue(uint32_t index) override;
    void dropMissedHostUpdate(uint32_t index) override;

  private:
    UI& ui;
    // The drag of a file out of the window, while one runs (editor thread only).
    std::unique_ptr<brinmoor::FileDrag> fileDrag;
    // While startFileDrag runs (Windows' drag runs to its end inside it, and the host may close the
    // window there): a flag on that call's stack, cleared when this link goes (editor thread only).
    bool* aliveDuringStart = nullptr;
    // The dialog program still open, if any (editor thread only); ending it ends the program.
    std::unique_ptr<brinmoor::DialogProcess> dialogProgram;
    // Names the owner on the dialog program's window where the program did not (editor thread only).
    std::unique_ptr<brinmoor::DialogWindowOwner> dialogWindowOwner;
};

// The plug-in window as DPF sees it. Behaviour lives in brinmoor::EditorController; this class
// converts events to design units and paints the controller's state.
class BrinmoorUI : public UI {
  public:
    BrinmoorUI();
    ~BrinmoorUI() override;

    // What the status line shows now; the window tests' host reads it.
    std::string statusLineText() const;
    // The drag of a proposal: its phase, how many drags ended and how the last one did.
    std::string dragText() const;

  protected:
    void parameterChanged(uint32_t index, float value) override;
    void programLoaded(uint32_t index) override;
    void stateChanged(const char* key, const char* value) override;
    void uiIdle() override;
    void uiFileBrowserSelected(const char* filename) override;

    bool onMouse(const MouseEvent& ev) override;
    bool onMotion(const MotionEvent& ev) override;
    bool onScroll(const ScrollEvent& ev) override;
    bool onKeyboard(const KeyboardEvent& ev) override;

    void onNanoDisplay() override;

  private:
    brinmoor::DesignPoint designPoint(double x, double y) const;

    // Painting, in design units.
    void drawLogo();
    void drawHeader();
    void drawButton(float x, float y, float width, const char* caption, bool active);
    void drawButtonRow(brinmoor::ButtonRow row);
    void drawKnob(const brinmoor::KnobSpec& knob);
    void drawNoteView(float top, const brinmoor::Phrase& phrase, bool isSource);
    void drawStatusLine();
    void drawText(float x, float y, float size, int align, const brinmoor::Rgb& colour, const char* text);

    BrinmoorUILink link;
    brinmoor::EditorController controller;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrinmoorUI)
};

END_NAMESPACE_DISTRHO
