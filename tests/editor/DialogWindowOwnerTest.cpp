// SPDX-License-Identifier: ISC
// Which of the display's windows gets the editor's top-level window as its owner while a dialog
// program runs: the program's own shown window, once, and never one the program already owns.

#include "DialogWindowOwner.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brinmoor;

namespace {

constexpr int64_t kZenity = 4242;
constexpr int64_t kHost = 4100;

// Windows as a desktop shows them while the editor's dialog program opens.
const ProgramWindow kHostMain{0x1200004, kHost, true, false};
const ProgramWindow kPluginWindow{0x1200019, kHost, true, true};
const ProgramWindow kLeader{0x2a00001, kZenity, false, false}; // GTK's hidden leader window
const ProgramWindow kFileDialog{0x2a00007, kZenity, true, false};
const ProgramWindow kOwnedFileDialog{0x2a00007, kZenity, true, true};
const ProgramWindow kReplaceQuestion{0x2a0001c, kZenity, true, true}; // made transient for the dialog
const ProgramWindow kNoPid{0x3000002, -1, true, false};

struct Case {
    const char* what;
    std::vector<ProgramWindow> windows;
    int64_t processId;
    ProgramWindowStep step;
    uint64_t window;
};

const Case kCases[] = {
    {"nothing on the display yet", {}, kZenity, ProgramWindowStep::KeepLooking, 0},
    {"only the host's windows",
     {kHostMain, kPluginWindow, kNoPid},
     kZenity,
     ProgramWindowStep::KeepLooking,
     0},
    {"the leader window before the dialog shows",
     {kHostMain, kLeader},
     kZenity,
     ProgramWindowStep::KeepLooking,
     0},
    {"the dialog shown without an owner",
     {kHostMain, kPluginWindow, kLeader, kFileDialog},
     kZenity,
     ProgramWindowStep::NameOwner,
     kFileDialog.window},
    {"the dialog listed before another program's window",
     {kFileDialog, kNoPid, kHostMain},
     kZenity,
     ProgramWindowStep::NameOwner,
     kFileDialog.window},
    {"a program that named its owner itself",
     {kHostMain, kPluginWindow, kOwnedFileDialog},
     kZenity,
     ProgramWindowStep::AlreadyOwned,
     0},
    {"the replace question beside an unowned dialog",
     {kReplaceQuestion, kFileDialog},
     kZenity,
     ProgramWindowStep::NameOwner,
     kFileDialog.window},
    {"a process that could not start", {kHostMain, kFileDialog}, -1, ProgramWindowStep::KeepLooking, 0},
    {"a process id of 0 (no process)",
     {ProgramWindow{0x400001, 0, true, false}},
     0,
     ProgramWindowStep::KeepLooking,
     0},
};

} // namespace

TEST(DialogWindowOwner, TheProgramsShownWindowWithoutAnOwnerIsChosen) {
    for (const Case& c : kCases) {
        const ProgramWindowChoice choice = chooseProgramWindow(c.windows, c.processId);
        EXPECT_EQ(choice.step, c.step) << c.what;
        EXPECT_EQ(choice.window, c.window) << c.what;
    }
}

TEST(DialogWindowOwner, NothingIsWatchedWithoutAnOwnerOrAProcess) {
    EXPECT_EQ(watchDialogWindow(0, kZenity), nullptr);
    EXPECT_EQ(watchDialogWindow(0x1200004, -1), nullptr);
    EXPECT_EQ(watchDialogWindow(0x1200004, 0), nullptr);
}
