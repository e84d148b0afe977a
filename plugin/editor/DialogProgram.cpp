// SPDX-License-Identifier: ISC
#include "DialogProgram.h"

namespace brinmoor {

namespace {

// GTK and Qt match the patterns with case, so both spellings are listed.
constexpr const char* kMidiFilterName = "MIDI (*.mid, *.midi)";
constexpr const char* kMidiPatterns = "*.mid *.midi *.MID *.MIDI";
// This is the catch-all filter's name. Both programs pair it with the pattern "*".
constexpr const char* kAllFilesName = "Todos los archivos";

// A trailing slash is added only when missing, and the suggested name is appended only when
// saving. For example, "/home/a" and "x.mid" give "/home/a/x.mid". An empty folder with saving
// gives just the name, and with opening gives "".
std::string startPath(const DialogProgramRequest& request) {
    std::string path = request.startFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    if (request.saving) path += request.suggestedName;
    return path;
}

} // namespace

std::vector<std::string> dialogProgramArguments(DialogProgramKind kind, const std::string& program,
                                                const DialogProgramRequest& request) {
    // The program path is always argument 0, as posix_spawn expects.
    std::vector<std::string> args{program};
    const std::string start = startPath(request);
    // zenity takes each option and its value as one "--key=value" argument, with filters written
    // as "name | patterns".
    if (kind == DialogProgramKind::Zenity) {
        args.push_back("--file-selection");
        if (request.saving) {
            args.push_back("--save");
            args.push_back("--confirm-overwrite");
        }
        args.push_back("--title=" + request.title);
        if (!start.empty()) args.push_back("--filename=" + start);
        args.push_back(std::string("--file-filter=") + kMidiFilterName + " | " + kMidiPatterns);
        args.push_back(std::string("--file-filter=") + kAllFilesName + " | *");
        if (request.parentWindow != 0) args.push_back("--attach=" + std::to_string(request.parentWindow));
    } else {
        args.push_back("--title");
        args.push_back(request.title);
        if (request.parentWindow != 0) {
            args.push_back("--attach");
            args.push_back(std::to_string(request.parentWindow));
        }
        // kdialog's save dialog asks before replacing a file by itself.
        args.push_back(request.saving ? "--getsavefilename" : "--getopenfilename");
        // kdialog always needs a start argument, so "." stands in when there is no start path.
        args.push_back(start.empty() ? std::string(".") : start);
        // kdialog's filter list holds one "patterns|name" entry per line.
        args.push_back(std::string(kMidiPatterns) + "|" + kMidiFilterName + "\n*|" + kAllFilesName);
    }
    return args;
}

DialogOutcome outcomeOfExit(bool exitedNormally, int exitStatus, const std::string& output,
                            std::string& path) {
    // A program ended by a signal counts as failed, whatever it printed.
    if (!exitedNormally) return DialogOutcome::Failed;
    if (exitStatus == 1) return DialogOutcome::Cancelled;
    if (exitStatus != 0) return DialogOutcome::Failed;
    // One path and a line feed; a name may hold any other character, line feeds included.
    std::string chosen = output;
    // Only one trailing line feed is removed; every other character stays in the path.
    if (!chosen.empty() && chosen.back() == '\n') chosen.pop_back();
    // Status 0 with no path printed is read as cancelled.
    if (chosen.empty()) return DialogOutcome::Cancelled;
    // path is written only for Chosen; it is left untouched otherwise.
    path = chosen;
    return DialogOutcome::Chosen;
}

} // namespace brinmoor
