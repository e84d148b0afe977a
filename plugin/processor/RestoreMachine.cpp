// SPDX-License-Identifier: ISC
#include "RestoreMachine.h"

namespace brinmoor {

namespace {
using S = RestoreState;
} // namespace

// clang-format off
// One row per state. Columns: takes settings (sett.), keeps the source (src), awaits the restore
// job; then the next state for each event: Notes, Locks, Source, OtherState, RestoreEnded,
// SettleTimePassed.
const RestoreRow kRestoreTable[kRestoreStateCount] = {
    // state               sett.  src    awaits  Notes                  Locks                  Source        OtherState    RestoreEnded           SettleTimePassed
    {S::Idle,               false, false, false, {S::ReceivingNotesLast, S::Idle,               S::Idle,      S::Idle,      S::Idle,               S::Idle}},
    {S::IdleNotesLast,      false, true,  false, {S::ReceivingNotesLast, S::Idle,               S::Idle,      S::Idle,      S::IdleNotesLast,      S::IdleNotesLast}},
    {S::ReceivingNotesLast, true,  true,  true,  {S::ReceivingNotesLast, S::ReceivingLocksOnly, S::Receiving, S::Receiving, S::SettlingNotesLast,  S::OverdueNotesLast}},
    {S::ReceivingLocksOnly, true,  true,  true,  {S::ReceivingNotesLast, S::ReceivingLocksOnly, S::Receiving, S::Receiving, S::SettlingLocksOnly,  S::Overdue}},
    {S::Receiving,          true,  true,  true,  {S::ReceivingNotesLast, S::Receiving,          S::Receiving, S::Receiving, S::Settling,           S::Overdue}},
    {S::SettlingNotesLast,  true,  true,  false, {S::ReceivingNotesLast, S::SettlingLocksOnly,  S::Settling,  S::Settling,  S::SettlingNotesLast,  S::IdleNotesLast}},
    {S::SettlingLocksOnly,  true,  true,  false, {S::ReceivingNotesLast, S::SettlingLocksOnly,  S::Settling,  S::Settling,  S::SettlingLocksOnly,  S::Idle}},
    {S::Settling,           true,  false, false, {S::ReceivingNotesLast, S::Settling,           S::Settling,  S::Settling,  S::Settling,           S::Idle}},
    {S::OverdueNotesLast,   false, true,  true,  {S::ReceivingNotesLast, S::Overdue,            S::Overdue,   S::Overdue,   S::IdleNotesLast,      S::OverdueNotesLast}},
    {S::Overdue,            false, true,  true,  {S::ReceivingNotesLast, S::Overdue,            S::Overdue,   S::Overdue,   S::Idle,               S::Overdue}},
};
// clang-format on

const char* restoreStateName(RestoreState state) {
    // The state's numeric value indexes this array, so entries must follow RestoreState's
    // declaration order; a state added to the enum and count without a name here would read a null
    // pointer.
    static const char* const names[kRestoreStateCount] = {"Idle",
                                                          "IdleNotesLast",
                                                          "ReceivingNotesLast",
                                                          "ReceivingLocksOnly",
                                                          "Receiving",
                                                          "SettlingNotesLast",
                                                          "SettlingLocksOnly",
                                                          "Settling",
                                                          "OverdueNotesLast",
                                                          "Overdue"};
    // Only declared enumerators are valid: a value outside 0 to kRestoreStateCount - 1 would index
    // past the array.
    return names[static_cast<int>(state)];
}

const char* restoreEventName(RestoreEvent event) {
    // Same rule as the state names: order follows RestoreEvent, whose value is the index.
    static const char* const names[kRestoreEventCount] = {"Notes",      "Locks",        "Source",
                                                          "OtherState", "RestoreEnded", "SettleTimePassed"};
    return names[static_cast<int>(event)];
}

void RestoreMachine::handle(RestoreEvent event) {
    // A plain load then store, not a compare-exchange, so callers must serialize under stateMutex.
    // Example: ReceivingNotesLast with Locks goes to ReceivingLocksOnly, then RestoreEnded to
    // SettlingLocksOnly, then SettleTimePassed to Idle.
    current.store(row().next[static_cast<int>(event)]);
}

// Each call pushes settlesAt forward from `now`, even while a restore is already running, so later
// notes extend the window.
void RestoreMachine::notesTaken(Clock::time_point now) {
    settlesAt = now + settleTime; // before the state: a setting that sees the window open sees its end
    handle(RestoreEvent::Notes);
}

bool RestoreMachine::sourceState() {
    // Read before the transition so the answer describes the state the source arrived in:
    // SettlingNotesLast keeps it, but then moves to Settling, where a second source would be
    // imported.
    const bool keep = row().keepsSource;
    handle(RestoreEvent::Source);
    return keep;
}

void RestoreMachine::restoreJobEnded(bool tookTheNotes, bool anotherRestoreWaits) {
    // With tookTheNotes true and anotherRestoreWaits true, nothing moves, so awaitsRestore stays
    // true for the job that follows.
    if (tookTheNotes && !anotherRestoreWaits) handle(RestoreEvent::RestoreEnded);
}

void RestoreMachine::timePassed(Clock::time_point now) {
    // Checked only when the worker wakes, so the event may come up to one wake interval late.
    // Before any notes, settlesAt is the clock's epoch and this fires, but Idle maps to itself.
    if (now >= settlesAt) handle(RestoreEvent::SettleTimePassed);
}

} // namespace brinmoor
