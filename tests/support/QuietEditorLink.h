// SPDX-License-Identifier: ISC
#pragma once

// An editor link for programs that only feed the editor texts (benchmarks, fuzzers): everything
// the editor sends is dropped, it has no dialogs, folders or source file, and the processor is
// there. What it serves is the subclass's.

#include "EditorLink.h"

#include <string>

namespace brinmoor::test {

class QuietEditorLink : public EditorLink {
  public:
    void editParameter(uint32_t, bool) override {}
    void setParameterValue(uint32_t, float) override {}
    void setState(const char*, const char*) override {}
    bool openFileBrowser(FileDialogPurpose) override { return true; }
    void repaint() override {}
    DialogProgramStart startDialogProgram(const DialogProgramRequest&) override {
        return DialogProgramStart::NoProgram;
    }
    DialogOutcome pollDialogProgram(std::string&) override { return DialogOutcome::Cancelled; }
    std::string musicFolder() override { return std::string(); }
    bool makeFolders(const std::string&) override { return false; }
    bool nameIsTaken(const std::string&) override { return false; }
    bool hasProcessor() override { return true; }
    std::string sourcePath() override { return std::string(); }
    uint64_t takeMissedHostUpdates() override { return 0; }
    float processorValue(uint32_t) override { return 0.0f; }
    void dropMissedHostUpdate(uint32_t) override {}
};

} // namespace brinmoor::test
