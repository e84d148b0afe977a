// SPDX-License-Identifier: ISC
// The dialog programs: their command lines (every value one argument, nothing for a shell to
// read), how their exit reads, and real child processes polled without ever waiting for them.

#include "DialogProgram.h"
#include "ScratchFolder.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace brinmoor;

namespace {

// A folder name a shell would take apart in every way it can; a shell that ran it would create
// `marker`.
std::string hostileFolder(const std::string& marker) {
    // The marker path sits inside a command substitution, followed by backquotes, a semicolon,
    // both kinds of quote and non-ASCII bytes, so a shell that split or expanded the value would
    // change it or run something.
    return "/home/ana/ideas $(touch " + marker + ") `id`; \"a\" 'b' \xc3\xb1";
}
// Only used to build argument vectors, never run, so its marker path is never touched.
const std::string kHostileFolder = hostileFolder("/tmp/pwned");

// Shared save request; its parent window 0x2a00007 reaches zenity and kdialog as 44040199, the
// same number in decimal.
DialogProgramRequest saveRequest() {
    DialogProgramRequest r;
    r.saving = true;
    r.title = "Exportar MIDI (.mid)";
    r.startFolder = kHostileFolder;
    r.suggestedName = "tema-cercana.mid";
    r.parentWindow = 0x2a00007;
    return r;
}

TEST(DialogProgram, ZenitySavesWithTitleFolderFilterAndOverwriteQuestion) {
    // Each element is exactly one argument: the title and the filename keep their spaces and
    // quotes inside one element, and the filename is the start folder, "/" and the suggested name
    // joined.
    const std::vector<std::string> expected = {
        "/usr/bin/zenity",
        "--file-selection",
        "--save",
        "--confirm-overwrite",
        "--title=Exportar MIDI (.mid)",
        "--filename=" + kHostileFolder + "/tema-cercana.mid",
        "--file-filter=MIDI (*.mid, *.midi) | *.mid *.midi *.MID *.MIDI",
        "--file-filter=Todos los archivos | *",
        "--attach=44040199",
    };
    // Saving adds --save and --confirm-overwrite, and a nonzero parent window adds --attach as the
    // last argument.
    EXPECT_EQ(dialogProgramArguments(DialogProgramKind::Zenity, "/usr/bin/zenity", saveRequest()), expected);
}

TEST(DialogProgram, KdialogOpensAndSavesWithTheSameChoices) {
    DialogProgramRequest open = saveRequest();
    open.saving = false;
    open.title = "Importar MIDI (.mid)";
    open.parentWindow = 0;
    // kdialog takes both filters in one argument, entries split by a line feed, each written as
    // patterns, "|", label.
    const std::string filter = "*.mid *.midi *.MID *.MIDI|MIDI (*.mid, *.midi)\n*|Todos los archivos";
    // With parentWindow 0 no --attach appears, and an open dialog starts at the folder plus a
    // trailing "/" with no file name.
    EXPECT_EQ(dialogProgramArguments(DialogProgramKind::Kdialog, "/usr/bin/kdialog", open),
              (std::vector<std::string>{"/usr/bin/kdialog", "--title", "Importar MIDI (.mid)",
                                        "--getopenfilename", kHostileFolder + "/", filter}));
    // For saving, --attach and the window id come before --getsavefilename as two separate
    // arguments.
    EXPECT_EQ(dialogProgramArguments(DialogProgramKind::Kdialog, "/usr/bin/kdialog", saveRequest()),
              (std::vector<std::string>{"/usr/bin/kdialog", "--title", "Exportar MIDI (.mid)", "--attach",
                                        "44040199", "--getsavefilename", kHostileFolder + "/tema-cercana.mid",
                                        filter}));
}

// Each case gives whether the program ended normally, its exit status and its output, then the
// outcome and path expected.
TEST(DialogProgram, AFinishedProgramReadsAsChosenCancelledOrFailed) {
    const struct {
        bool normal;
        int status;
        const char* output;
        DialogOutcome outcome;
        const char* path;
    } cases[] = {
        {true, 0, "/home/ana/tema.mid\n", DialogOutcome::Chosen, "/home/ana/tema.mid"},
        {true, 0, "/home/ana/dos\nlineas.mid\n", DialogOutcome::Chosen, "/home/ana/dos\nlineas.mid"},
        {true, 0, "/home/ana/sin salto", DialogOutcome::Chosen, "/home/ana/sin salto"},
        {true, 0, "\n", DialogOutcome::Cancelled, ""},
        {true, 1, "", DialogOutcome::Cancelled, ""},
        {true, 5, "", DialogOutcome::Failed, ""},
        {true, 255, "/x\n", DialogOutcome::Failed, ""},
        {false, 0, "/x\n", DialogOutcome::Failed, ""},
    };
    // Only the final line feed is dropped: a name with a line feed inside stays whole, a bare "\n"
    // or status 1 reads as a cancel, and any other status or an abnormal end is a failure even
    // when a path was printed.
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(outcomeOfExit(c.normal, c.status, c.output, path), c.outcome) << c.output;
        EXPECT_EQ(path, c.path);
    }
}

#ifndef _WIN32

// Polls until the program is done; each poll must come back at once.
DialogOutcome pollUntilDone(DialogProcess& process, std::string& path) {
    // Stays Running if waitFor gives up after its 10 second limit, so a child that never ends
    // fails the caller's outcome check.
    DialogOutcome outcome = DialogOutcome::Running;
    brinmoor::test::waitFor(
        [&] {
            const auto before = std::chrono::steady_clock::now();
            outcome = process.poll(path);
            // A poll taking 200 ms or more would mean it waited on the child instead of checking
            // it.
            EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
            return outcome != DialogOutcome::Running;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(10));
    return outcome;
}

// Programs standing in for a dialog: the answer they print and how they end.
TEST(DialogProgram, ChildProcessesAreReadWithoutAShell) {
    const brinmoor::test::ScratchFolder folder("brinmoor-dialog-program");
    const std::string marker = folder / "pwned";
    // The answer holds a command substitution that would create marker; echo receives it as one
    // argument and must print it back unchanged.
    const std::string answer = hostileFolder(marker) + "/tema.mid";
    const struct {
        std::vector<std::string> arguments;
        DialogOutcome outcome;
        std::string path;
    } cases[] = {
        {{"/bin/echo", answer}, DialogOutcome::Chosen, answer},
        {{"/bin/false"}, DialogOutcome::Cancelled, ""},
        {{"/bin/sh", "-c", "exit 5"}, DialogOutcome::Failed, ""},
        {{"/bin/sh", "-c", "kill -9 $$"}, DialogOutcome::Failed, ""},
    };
    // /bin/false exits with 1 and reads as a cancel, exit 5 is a failure, and a shell killed by
    // signal 9 ends abnormally, which is also a failure.
    for (const auto& c : cases) {
        auto process = startDialogProcess(c.arguments);
        ASSERT_NE(process, nullptr) << c.arguments[0];
        std::string path;
        EXPECT_EQ(pollUntilDone(*process, path), c.outcome) << c.arguments.back();
        EXPECT_EQ(path, c.path);
        // After its outcome has been read, a further poll reports Failed instead of repeating the
        // answer.
        EXPECT_EQ(process->poll(path), DialogOutcome::Failed) << "a finished dialog has nothing more to say";
    }
    struct stat st {};
    // Had any step passed the answer through a shell, the substitution would have created the
    // marker file.
    EXPECT_NE(::stat(marker.c_str(), &st), 0) << "no shell ever read the folder name";
}

TEST(DialogProgram, AProgramThatCannotStartIsTold) {
    // A program that does not exist and an empty argument list both fail at start and give nullptr
    // instead of a process.
    EXPECT_EQ(startDialogProcess({"/nonexistent/zenity"}), nullptr);
    EXPECT_EQ(startDialogProcess({}), nullptr);
}

TEST(DialogProgram, AnOpenDialogNeverHoldsTheEditorAndClosesWithIt) {
    auto process = startDialogProcess({"/bin/sleep", "30"});
    ASSERT_NE(process, nullptr);
    std::string path;
    // A child sleeping 30 seconds stays Running on each poll, and no poll waits for it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(process->poll(path), DialogOutcome::Running);
    const auto before = std::chrono::steady_clock::now();
    // Destroying the process must return in under 5 seconds, long before the sleep would end by
    // itself.
    process.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5))
        << "closing the editor ends the dialog at once";
}

// PATH is searched as the shell would, except that relative folders never count.
TEST(DialogProgram, ZenityIsPreferredAndOnlyAbsoluteFoldersAreSearched) {
    const brinmoor::test::ScratchFolder folder("brinmoor-dialog-path");
    const std::string& base = folder.path();
    // Writes a script holding only a shebang and makes it executable, enough to count as an
    // installed program.
    const auto makeProgram = [](const std::string& path) {
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), 0755);
    };
    ::mkdir((base + "/kde").c_str(), 0755);
    ::mkdir((base + "/gnome").c_str(), 0755);
    makeProgram(base + "/kde/kdialog");
    makeProgram(base + "/gnome/zenity");
    std::ofstream(base + "/gnome/kdialog") << "not executable";

    const std::string kdeOnly = base + "/kde";
    // kde comes first in this PATH, yet zenity from the later folder is the one found.
    const std::string both = base + "/kde:" + base + "/gnome";
    FoundDialogProgram found = findDialogProgram(kdeOnly.c_str());
    EXPECT_EQ(found.path, base + "/kde/kdialog");
    EXPECT_EQ(found.kind, DialogProgramKind::Kdialog);
    found = findDialogProgram(both.c_str());
    EXPECT_EQ(found.path, base + "/gnome/zenity");
    EXPECT_EQ(found.kind, DialogProgramKind::Zenity);
    // An empty or null PATH finds nothing.
    EXPECT_EQ(findDialogProgram("").path, "");
    EXPECT_EQ(findDialogProgram(nullptr).path, "");
    // Inside kde, "." would reach kdialog, so an empty result shows that the empty entry, "." and
    // "kde", all relative, are skipped.
    ASSERT_EQ(::chdir(kdeOnly.c_str()), 0);
    EXPECT_EQ(findDialogProgram(":.:kde").path, "") << "the current folder is never searched";
    // Returns to "/" so later tests do not run inside the scratch folder.
    ASSERT_EQ(::chdir("/"), 0);
}

#endif

} // namespace
