// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brinmoor {

// The desktop's own file dialog run as a separate program (zenity or kdialog), for systems where
// the framework has no dialog to offer: on Linux, saving without the desktop portal.

enum class DialogProgramKind { Zenity, Kdialog };

struct DialogProgramRequest {
    bool saving = false;
    std::string title;
    std::string startFolder;   // empty: the program's own choice
    std::string suggestedName; // a save dialog's initial file name; may be empty
    // The top-level X11 window holding the editor, so the dialog stays above it; 0: none.
    uint64_t parentWindow = 0;
};

// The command line, program path first. Every value travels as one argument of its own; nothing
// is ever read by a shell.
std::vector<std::string> dialogProgramArguments(DialogProgramKind kind, const std::string& program,
                                                const DialogProgramRequest& request);

// The first of zenity and kdialog found as an executable in the folders of a PATH value.
struct FoundDialogProgram {
    DialogProgramKind kind;
    std::string path; // empty: none found
};
FoundDialogProgram findDialogProgram(const char* pathVariable);

enum class DialogOutcome { Running, Chosen, Cancelled, Failed };

enum class DialogProgramStart { Started, NoProgram, Failed };

// How a finished dialog program's exit reads: status 0 with a path chosen, 1 cancelled (also a
// closed window), anything else or a signal failed.
DialogOutcome outcomeOfExit(bool exitedNormally, int exitStatus, const std::string& output,
                            std::string& path);

// One running dialog program. Polled from the editor's idle callback, never waited for; ending
// the object ends the program.
class DialogProcess {
  public:
    virtual ~DialogProcess() = default;
    // Running while the program is open; then once Chosen (with the path), Cancelled or Failed.
    virtual DialogOutcome poll(std::string& path) = 0;
    // The program's process id, whose windows carry it; -1 where there is none.
    virtual int64_t processId() const { return -1; }
};

// Starts the program with these arguments; nullptr when it could not be started.
std::unique_ptr<DialogProcess> startDialogProcess(const std::vector<std::string>& arguments);

} // namespace brinmoor
