// SPDX-License-Identifier: ISC
#pragma once

// A project restore as the processor sees it: which host call belongs to the project being reopened
// and which is the user's. Pure code, driven by events and the times it is given, so a test can
// replay a host's call sequence directly.
//
// Why it exists. A host reopening a project hands the plug-in its saved `notes`, `locks` and
// `source` states and its saved settings, in an order and with delays of its own:
// - CLAP and VST3 (DPF, patch 13): the settings first, then the states in key order: locks, notes,
//   source. A host may set settings again by itself afterwards (Ardour 7.3 was not seen to).
// - LV2 (DPF, patch 12): notes and locks, then the source path last; the settings are control
//   ports, read by the first block the host processes after the states, on the audio thread: late
//   (kRestoreSettleTime says how late).
// - The validators (pluginval, clap-cpp-validator) load a saved state whole, as above, and set
//   parameters before and after it; pluginval reloads it dozens of times in a row.
// Two things must not happen: the `source` path importing its file over the saved notes (the file
// may have changed since), and a saved setting that arrives after the notes leaving the restored
// proposals stale or being taken for the user's edit.
//
// When a restore ends (the one rule). A restore starts with a `notes` state that replaced the
// phrase. It has ended when both
//   1. the worker has ended the restore job of those notes (with no newer restore waiting), and
//   2. kRestoreSettleTime has passed since those notes arrived.
// Until 1, a `source` state is the project's path: remembered, not imported. Until 2, a changed
// setting is part of the restore: the worker rebuilds the restored proposals with it. After 1, a
// `source` is still the project's when it comes right after the notes, or with only `locks` states
// since them and before 2: a fast worker may end the restore between the host's calls.
//
// Threads. The state-exchange threads (setState: notesTaken, locksState, sourceState, otherState)
// and the worker (restoreEnded, timePassed, awaitsRestore) call under the processor's stateMutex.
// takesSettings is called by setParameterValue on any thread, the audio thread included: it only
// loads one lock-free atomic.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace brinmoor {

// How long after a project's notes a changed setting still belongs to the restore. An LV2 host's
// saved control ports reach the plug-in with the first block it processes after the states, and
// without a window of its own such a setting would mark the freshly restored proposals stale
// ("dirty"). Measured with scripts/host-call-trace.sh on 15 December 2026, twenty reopenings in
// each host on a 2-core machine loaded by builds (load average 10 to 14): Ardour 7.3 (headless,
// Dummy backend) delivered the saved control ports 100-381 ms after the notes (median 155 ms),
// jalv 1.6.8 15-108 ms after them (median 35 ms); Ardour 7.3's VST3 hosting set every saved
// setting in the chunk, 0.06-32 ms before the notes, and nothing after them. 2000 ms is five
// times the slowest delivery seen: room for a machine under heavier load or a larger project,
// whose engine starts later. A user's edit within this time after a reopening is taken into the
// restore too (the proposals follow it), which is harmless.
constexpr std::chrono::milliseconds kRestoreSettleTime{2000};

// The states. The name says two things: where the restore is (Idle: none or ended; Receiving:
// restore job not ended, settle time running; Settling: job ended, settle time running; Overdue:
// settle time over, job still not ended, a slow worker) and which states came since the notes
// (NotesLast: none, the notes were the last state; LocksOnly: only `locks` states, or `notes` states
// that changed nothing; no suffix: another state, e.g. the source or a command).
enum class RestoreState : uint8_t {
    Idle,
    IdleNotesLast,
    ReceivingNotesLast,
    ReceivingLocksOnly,
    Receiving,
    SettlingNotesLast,
    SettlingLocksOnly,
    Settling,
    OverdueNotesLast,
    Overdue,
};
constexpr int kRestoreStateCount = 10;

// The events that move the machine; a setting change moves nothing (takesSettings answers it).
enum class RestoreEvent : uint8_t {
    Notes,            // a `notes` state replaced the phrase (it asks for a restore job)
    Locks,            // a `locks` state, taken or refused, or a `notes` state that changed nothing
    Source,           // a `source` state
    OtherState,       // any other state: `generate`, `export`, `action`, an unknown key
    RestoreEnded,     // the worker ended the restore job of the notes, no newer restore waiting
    SettleTimePassed, // kRestoreSettleTime has passed since the last notes
};
constexpr int kRestoreEventCount = 6;

// One row of the transition table: what the state answers, and the state each event leads to.
struct RestoreRow {
    RestoreState state;
    bool takesSettings; // a changed setting is part of the restore (rebuilds its proposals)
    bool keepsSource;   // a `source` state is the project's path: remembered, not imported
    bool awaitsRestore; // the restore job of the notes has not ended
    RestoreState next[kRestoreEventCount]; // indexed by RestoreEvent
};

// The transition table, one row per state in RestoreState order (RestoreMachine.cpp).
extern const RestoreRow kRestoreTable[kRestoreStateCount];

const char* restoreStateName(RestoreState state);
const char* restoreEventName(RestoreEvent event);

class RestoreMachine {
  public:
    using Clock = std::chrono::steady_clock;

    // State-exchange threads, under stateMutex.
    void notesTaken(Clock::time_point now); // starts the settle time
    void locksState() { handle(RestoreEvent::Locks); }
    // True when the source belongs to the restore: remember the path, import nothing.
    bool sourceState();
    void otherState() { handle(RestoreEvent::OtherState); }

    // Worker, under stateMutex.
    bool awaitsRestore() const { return row().awaitsRestore; }
    // A restore job ended: it counts when it was taken while the notes awaited it and no newer
    // restore request waits (that one ends the restore instead).
    void restoreJobEnded(bool tookTheNotes, bool anotherRestoreWaits);
    void timePassed(Clock::time_point now); // SettleTimePassed once the settle time is over

    // Any thread, the audio thread included: one lock-free load, never blocks.
    bool takesSettings() const noexcept { return kRestoreTable[index(current.load())].takesSettings; }

    RestoreState state() const { return current.load(); }
    void handle(RestoreEvent event);

    // Tests: a settle time other than kRestoreSettleTime for the restores that start from now on.
    void setSettleTime(std::chrono::milliseconds time) { settleTime = time; }

  private:
    static constexpr int index(RestoreState s) { return static_cast<int>(s); }
    const RestoreRow& row() const { return kRestoreTable[index(current.load())]; }

    // Written under stateMutex only; read lock-free by takesSettings.
    std::atomic<RestoreState> current{RestoreState::Idle};
    static_assert(std::atomic<RestoreState>::is_always_lock_free, "the audio thread reads it");
    Clock::time_point settlesAt;                               // of the last notes; under stateMutex
    std::chrono::milliseconds settleTime = kRestoreSettleTime; // under stateMutex
};

} // namespace brinmoor
