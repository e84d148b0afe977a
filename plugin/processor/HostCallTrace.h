// SPDX-License-Identifier: ISC
#pragma once

// A record of the calls a host makes into one instance, with steady-clock times: how a host reopens
// a project, measured rather than guessed (scripts/host-call-trace.sh reads it). Compiled in only
// with the CMake option BRINMOOR_HOST_CALL_TRACE (preset host-call-trace); without it the
// BRINMOOR_TRACE_* macros are empty and the shipped binaries hold none of this.
//
// Threads. record() is called from any thread, the audio thread included: it reads the steady
// clock (clock_gettime through the vDSO: no lock, no system call on Linux), claims a slot of a
// fixed array with one atomic add and fills it; a full array drops the call and counts it. Nothing
// allocates, locks or waits. writeFile() runs once, from the processor's destructor, when no host
// call and no worker is left: it appends the entries to the file named by the environment variable
// BRINMOOR_HOST_CALL_TRACE (nothing when it is unset).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace brinmoor {

enum class TraceCall : uint8_t {
    Created,          // the processor was constructed
    State,            // setState(key) as it returns; index = the value's length, value = the state before
    Parameter,        // setParameterValue(index, value) of an input, as the processor took it
    Activate,         // activate
    Deactivate,       // deactivate
    FirstBlock,       // the first block processed since the last activation
    RestoreJobEnded,  // the worker ended a restore job; index 1 when it ended the notes' restore
    SettleTimePassed, // the worker saw the settle time pass (the restore machine moved)
};

class HostCallTrace {
  public:
    HostCallTrace();

    // Any thread, the audio thread included. `restoreState` is the restore machine's state after
    // the call; `changed` says the value differs from the one held before.
    void record(TraceCall call, uint8_t restoreState, const char* key = nullptr, uint32_t index = 0,
                float value = 0.0f, bool changed = false) noexcept;

    // Audio thread: FirstBlock once per activation.
    void block(uint8_t restoreState) noexcept;
    void activated(uint8_t restoreState) noexcept;

    // Destructor only (no other thread left): appends this instance's entries to the file.
    void writeFile() const;

  private:
    struct Entry {
        int64_t nanoseconds = 0; // steady clock, since its epoch: comparable across instances
        uint32_t index = 0;
        float value = 0.0f;
        TraceCall call = TraceCall::Created;
        uint8_t restoreState = 0;
        bool changed = false;
        char key[13] = {};
        std::atomic<bool> written{false}; // released once the fields above are filled
    };
    static constexpr std::size_t kCapacity = 16384;

    std::array<Entry, kCapacity> entries;
    std::atomic<uint32_t> used{0};      // slots claimed, any thread
    std::atomic<uint32_t> dropped{0};   // calls that found the array full, any thread
    std::atomic<bool> blockSeen{false}; // since the last activation; audio thread
    unsigned instance = 0;              // numbered per process, in order of construction
};

} // namespace brinmoor

#if defined(BRINMOOR_HOST_CALL_TRACE)
#define BRINMOOR_TRACE(...) hostCallTrace.record(__VA_ARGS__)
#define BRINMOOR_TRACE_DO(statement) statement
#else
#define BRINMOOR_TRACE(...) ((void)0)
#define BRINMOOR_TRACE_DO(statement) ((void)0)
#endif
