#pragma once

#include "EditorState.h"

#include <cstdint>
#include <string>

namespace brinmoor {

// What the editor's logic asks of the framework and the processor. The window implements it with
// DPF's calls; tests record the calls instead.
class EditorLink {
  public:
    virtual ~EditorLink() = default;

    virtual void editParameter(uint32_t index, bool started) = 0;
    virtual void setParameterValue(uint32_t index, float value) = 0;
    virtual void setState(const char* key, const char* value) = 0;
    virtual void openFileBrowser(FileDialogPurpose purpose) = 0;
    virtual void repaint() = 0;

    // The processor in the same process; false when the framework gives no access to it.
    virtual bool hasProcessor() = 0;
    virtual std::string infoText() = 0;
    virtual std::string viewText() = 0;
};

// How each file dialog is presented.
struct FileDialogRequest {
    bool saving;
    const char* title;
};
FileDialogRequest fileDialogRequest(FileDialogPurpose purpose);

} // namespace brinmoor
