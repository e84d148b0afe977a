// SPDX-License-Identifier: ISC
#include "DialogProgram.h"

namespace brinmoor {

// Windows always has its own file dialogs, shown by the framework: no dialog program is looked for.
FoundDialogProgram findDialogProgram(const char*) {
    return {DialogProgramKind::Zenity, std::string()};
}

std::unique_ptr<DialogProcess> startDialogProcess(const std::vector<std::string>&) {
    return nullptr;
}

} // namespace brinmoor
