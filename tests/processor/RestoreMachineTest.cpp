// SPDX-License-Identifier: ISC
// The restore machine replayed with the call sequences real hosts make when they reopen a project,
// one row per host: which `source` is the project's (kept) and which the user's (imported), which
// setting belongs to the restore and which is the user's edit, and where the machine ends.
//
// The sequences come from how the hosts were seen to call the plug-in. The rows named "recorded"
// replay what scripts/host-call-trace.sh recorded on 15 December 2026 (a build with
// BRINMOOR_HOST_CALL_TRACE, twenty reopenings of one project in each host, the figures of the
// pauses being the medians): Ardour 7.3 LV2 and VST3 (headless, Dummy backend), jalv 1.6.8 under a JACK
// dummy server, pluginval 1.0.3 and clap-cpp-validator, and the LV2 test host's most frequent
// sequence (tests/hosts-lv2/Lv2StateTest.cpp). Steinberg's validator hands no state to the
// plug-in at all, so it has no row. The other rows come from the test hosts and DPF: its CLAP and
// VST3 loaders hand the settings over first and then the states in key order (locks, notes,
// source; patch 13, tests/hosts-clap/ClapProjectRestoreTest.cpp,
// tests/hosts-vst3/Vst3ProjectRestoreTest.cpp); the LV2 wrapper hands over notes and locks and the
// source path last (patch 12), and LV2 settings are control ports, read by the next block
// (tests/hosts-lv2/Lv2StateTest.cpp). "worker" is the worker ending the restore job of the notes;
// "after" is time passing, seen by the worker's next wake.

#include "RestoreMachine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace brinmoor {
namespace {

using S = RestoreState;
using Clock = RestoreMachine::Clock;
using std::chrono::milliseconds;

enum class Call { Notes, Locks, Source, OtherState, Setting, WorkerEndsRestore, After };
enum class Expect { Nothing, Kept, Imported, JoinsRestore, UsersEdit };

struct Step {
    Call call;
    Expect expect = Expect::Nothing;
    int ms = 0; // After: how long
};

const Step notes{Call::Notes};
const Step locks{Call::Locks};
const Step command{Call::OtherState}; // `generate`, `export` or `action` from the editor
const Step worker{Call::WorkerEndsRestore};
Step source(Expect e) {
    return {Call::Source, e};
}
Step setting(Expect e) {
    return {Call::Setting, e};
}
Step after(int ms) {
    return {Call::After, Expect::Nothing, ms};
}
const Step keptSource = source(Expect::Kept);
const Step importedSource = source(Expect::Imported);
const Step joiningSetting = setting(Expect::JoinsRestore);
const Step usersSetting = setting(Expect::UsersEdit);
const Step settled = after(static_cast<int>(kRestoreSettleTime.count()));

// The calls of a host that does the same thing again and again (a validator reloading a state).
std::vector<Step> repeated(int times, const std::vector<Step>& calls) {
    std::vector<Step> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), calls.begin(), calls.end());
    return all;
}

// One sequence out of several parts, in order.
std::vector<Step> inOrder(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const std::vector<Step>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct HostSequence {
    const char* host;
    std::vector<Step> calls;
    RestoreState end;
};

const std::vector<HostSequence> kHostSequences = {
    {"CLAP test host, whole project: settings, then locks, notes, source (DPF patch 13)",
     {usersSetting, usersSetting, locks, notes, keptSource, worker, settled, usersSetting},
     S::Idle},
    {"CLAP test host, whole project, the worker restores between the notes and the source",
     {usersSetting, locks, notes, worker, keptSource, settled, importedSource},
     S::Idle},
    {"CLAP test host, settings after the states, with pauses",
     {locks, notes, keptSource, after(20), joiningSetting, worker, after(25), joiningSetting, settled,
      usersSetting},
     S::Idle},
    {"VST3 test host, settings among the states (half before, half after)",
     {usersSetting, locks, notes, after(10), keptSource, worker, joiningSetting, joiningSetting, settled},
     S::Idle},
    {"CLAP test host, a crafted project of commands and notes (the commands never reach the plug-in)",
     {notes, worker, settled},
     S::IdleNotesLast},
    {"CLAP test host and clap-info, a project with only a source: it is imported", {importedSource}, S::Idle},
    // Ardour's LV2 hosting sets the saved control ports before the states, but the plug-in reads
    // them at the first block the engine runs: 100 to 381 ms after the notes.
    {"Ardour 7.3 LV2, recorded (18 of 20 reopenings): notes, locks, source, the worker, the saved "
     "control ports at the first block",
     {notes, locks, keptSource, after(6), worker, after(149), joiningSetting, joiningSetting, joiningSetting,
      joiningSetting, settled},
     S::Idle},
    {"Ardour 7.3 LV2 and jalv 1.6.8, recorded (2 of 20 each): the worker restores between the notes "
     "and the locks",
     {notes, worker, locks, keptSource, after(137), joiningSetting, joiningSetting, joiningSetting,
      joiningSetting, settled},
     S::Idle},
    // The chunk holds the settings, handed over before the states (patch 13): they find no restore
    // running, and the restore job builds with them. Nothing was set after the chunk.
    {"Ardour 7.3 VST3, recorded (20 of 20): the chunk's settings, then locks, notes, source, and "
     "nothing after them",
     {usersSetting, usersSetting, usersSetting, usersSetting, locks, notes, keptSource, after(2), worker,
      settled},
     S::Idle},
    {"Ardour 7.3, the user imports a new file and turns a knob once the project settled",
     {notes, locks, keptSource, worker, settled, importedSource, usersSetting},
     S::Idle},
    {"jalv 1.6.8, recorded (18 of 20): notes, locks, source, the worker, then activation and the saved "
     "ports at the first block",
     {notes, locks, keptSource, after(1), worker, after(34), joiningSetting, joiningSetting, joiningSetting,
      joiningSetting, settled},
     S::Idle},
    {"LV2 test host (lilv): the worker restores between the notes and the locks",
     {notes, worker, locks, keptSource, joiningSetting, settled, usersSetting},
     S::Idle},
    {"LV2 test host (lilv), recorded: the ports read by a block before the states, then notes, locks, "
     "source",
     {usersSetting, usersSetting, usersSetting, usersSetting, notes, locks, keptSource, worker},
     S::Settling},
    {"LV2 test host (lilv): a project without an import holds no source (DPF patch 06)",
     {notes, locks, worker, joiningSetting, settled},
     S::Idle},
    // pluginval's state test reloads the state 52 times in 3 ms, with program changes around it,
    // and its parameter fuzz starts right after: settings within the settle time join the restore.
    {"pluginval 1.0.3, recorded: program changes, the state reloaded again and again, the fuzz",
     inOrder({{usersSetting, usersSetting, locks, notes, keptSource, joiningSetting, joiningSetting},
              repeated(51, {locks, notes, keptSource}),
              {after(3), joiningSetting, joiningSetting, joiningSetting, after(8), worker, joiningSetting,
               settled, usersSetting}}),
     S::Idle},
    {"clap-cpp-validator, recorded: a state loaded into an instance destroyed before its worker ends",
     {locks, notes, keptSource},
     S::Receiving},
    {"pluginval under a sanitizer: the worker ends the restore after the settle time",
     {locks, notes, settled, usersSetting, keptSource, usersSetting, worker, importedSource},
     S::Idle},
    {"any host, slow worker: the settle time passes right after the notes",
     {locks, notes, settled, keptSource, worker},
     S::Idle},
    {"any host, slow worker, notes last: a source after the restore is still the project's",
     {notes, settled, worker, keptSource, importedSource},
     S::Idle},
    {"editor while a project reopens: a command between the notes and the source",
     {locks, notes, command, keptSource, worker, importedSource},
     S::Settling},
    {"editor after the restore job: a command, then the user's import within the settle time",
     {notes, locks, worker, command, importedSource, joiningSetting, settled},
     S::Idle},
    {"CLAP test host, a second project loaded into the same instance while the first settles",
     {locks, notes, keptSource, worker, after(300), locks, notes, keptSource, after(1900), joiningSetting,
      worker, settled},
     S::Idle},
};

const char* expectName(Expect e) {
    switch (e) {
    case Expect::Kept:
        return "kept";
    case Expect::Imported:
        return "imported";
    case Expect::JoinsRestore:
        return "joins the restore";
    case Expect::UsersEdit:
        return "the user's edit";
    case Expect::Nothing:
        break;
    }
    return "-";
}

TEST(RestoreMachine, EachHostsCallSequenceKeepsTheProjectAndLeavesTheUsersEditsAlone) {
    std::set<RestoreState> visited;
    for (const HostSequence& row : kHostSequences) {
        SCOPED_TRACE(row.host);
        RestoreMachine machine;
        Clock::time_point now{}; // the machine reads no clock of its own
        for (std::size_t i = 0; i < row.calls.size(); ++i) {
            const Step& step = row.calls[i];
            SCOPED_TRACE("call " + std::to_string(i + 1) + " in state " + restoreStateName(machine.state()));
            switch (step.call) {
            case Call::Notes:
                machine.notesTaken(now);
                break;
            case Call::Locks:
                machine.locksState();
                break;
            case Call::OtherState:
                machine.otherState();
                break;
            case Call::Source: {
                const bool kept = machine.sourceState();
                EXPECT_EQ(kept ? "kept" : "imported", std::string(expectName(step.expect)));
                break;
            }
            case Call::Setting: {
                const bool joins = machine.takesSettings();
                EXPECT_EQ(joins ? "joins the restore" : "the user's edit",
                          std::string(expectName(step.expect)));
                break;
            }
            case Call::WorkerEndsRestore:
                machine.restoreJobEnded(machine.awaitsRestore(), false);
                break;
            case Call::After:
                now += milliseconds(step.ms);
                machine.timePassed(now);
                break;
            }
            visited.insert(machine.state());
        }
        EXPECT_STREQ(restoreStateName(machine.state()), restoreStateName(row.end));
    }
    // The rows together drive the machine through every state of its table.
    for (int s = 0; s < kRestoreStateCount; ++s)
        EXPECT_TRUE(visited.count(static_cast<RestoreState>(s)) == 1)
            << restoreStateName(static_cast<RestoreState>(s)) << " is reached by no host's sequence";
}

// The settle time is measured from the last notes, not the first: a second project loaded while
// the first settles takes its settings in for the whole time again.
TEST(RestoreMachine, TheSettleTimeRunsFromTheLastNotes) {
    RestoreMachine machine;
    Clock::time_point now{};
    machine.notesTaken(now);
    now += kRestoreSettleTime - milliseconds(1);
    machine.notesTaken(now);
    now += kRestoreSettleTime - milliseconds(1);
    machine.timePassed(now);
    EXPECT_TRUE(machine.takesSettings());
    now += milliseconds(1);
    machine.timePassed(now);
    EXPECT_FALSE(machine.takesSettings());
}

// A restore job that ends while a newer restore waits (a second `notes` or a `locks` state came
// during it), or one taken before the notes arrived, does not end the restore of those notes.
TEST(RestoreMachine, OnlyTheJobThatTookTheNotesEndsTheRestore) {
    RestoreMachine machine;
    const Clock::time_point now{};
    machine.notesTaken(now);
    machine.restoreJobEnded(true, true);
    EXPECT_TRUE(machine.awaitsRestore()) << "a newer restore waits";
    machine.restoreJobEnded(false, false);
    EXPECT_TRUE(machine.awaitsRestore()) << "that job was taken before the notes";
    machine.restoreJobEnded(true, false);
    EXPECT_FALSE(machine.awaitsRestore());
}

// What each state answers follows from the two halves of its name, so the table cannot drift from
// the rule written above it in RestoreMachine.h.
TEST(RestoreMachine, EveryRowAnswersAsTheRuleSays) {
    for (int s = 0; s < kRestoreStateCount; ++s) {
        const RestoreRow& row = kRestoreTable[s];
        const std::string name = restoreStateName(row.state);
        SCOPED_TRACE(name);
        EXPECT_EQ(static_cast<int>(row.state), s) << "rows in RestoreState order";
        const bool receiving = name.rfind("Receiving", 0) == 0, settling = name.rfind("Settling", 0) == 0,
                   overdue = name.rfind("Overdue", 0) == 0;
        const bool notesLast = name.find("NotesLast") != std::string::npos,
                   locksOnly = name.find("LocksOnly") != std::string::npos;
        EXPECT_EQ(row.takesSettings, receiving || settling) << "settings join until the settle time passed";
        EXPECT_EQ(row.awaitsRestore, receiving || overdue) << "the job of the notes has not ended";
        EXPECT_EQ(row.keepsSource, row.awaitsRestore || notesLast || (settling && locksOnly))
            << "a source is the project's while the job runs, right after the notes, or after only locks";
        EXPECT_EQ(row.next[static_cast<int>(RestoreEvent::Notes)], S::ReceivingNotesLast)
            << "notes start a restore";
    }
}

} // namespace
} // namespace brinmoor
