// SPDX-License-Identifier: ISC
#include "HostCallTrace.h"

#include "RestoreMachine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <process.h>
#define BRINMOOR_PROCESS_ID _getpid
#else
#include <unistd.h>
#define BRINMOOR_PROCESS_ID getpid
#endif

namespace brinmoor {

namespace {

// Counts the instances made in this process. fetch_add returns the count before the add, so the
// first instance is numbered 0, the next 1, and so on.
std::atomic<unsigned> instancesMade{0};

int64_t nowNanoseconds() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Indexed by the TraceCall value, so the eight names must stay in the enumerators' order, from
// Created to SettleTimePassed.
const char* callName(TraceCall call) {
    static const char* const names[] = {"created",    "state",       "parameter",       "activate",
                                        "deactivate", "first-block", "restore-job-end", "settle-time-passed"};
    return names[static_cast<int>(call)];
}

} // namespace

HostCallTrace::HostCallTrace() : instance(instancesMade.fetch_add(1)) {}

void HostCallTrace::record(TraceCall call, uint8_t restoreState, const char* key, uint32_t index, float value,
                           bool changed) noexcept {
    // The time is read before a slot is claimed. Two threads racing here can therefore leave
    // entries whose times are out of slot order.
    const int64_t now = nowNanoseconds();
    // used keeps counting past kCapacity, one per dropped call, which is why writeFile clamps it
    // with std::min.
    const uint32_t slot = used.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kCapacity) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Entry& e = entries[slot];
    e.nanoseconds = now;
    e.call = call;
    e.restoreState = restoreState;
    e.index = index;
    e.value = value;
    e.changed = changed;
    // Copies at most 12 characters and stops at the key's terminator. Each slot is written once,
    // so e.key[12] keeps its zero from initialization and the key stays terminated; longer keys
    // are cut short.
    for (std::size_t i = 0; key != nullptr && i + 1 < sizeof e.key && key[i] != '\0'; ++i)
        e.key[i] = key[i];
    // Pairs with the acquire load in writeFile. A slot that was claimed but not yet filled is
    // skipped there instead of printed half-written.
    e.written.store(true, std::memory_order_release);
}

void HostCallTrace::block(uint8_t restoreState) noexcept {
    // Only the first block after an activation records, because exchange returns true for every
    // later block until activated clears blockSeen.
    if (!blockSeen.exchange(true, std::memory_order_relaxed)) record(TraceCall::FirstBlock, restoreState);
}

void HostCallTrace::activated(uint8_t restoreState) noexcept {
    // Cleared before Activate is recorded, so the next block counts as the first one.
    blockSeen.store(false, std::memory_order_relaxed);
    record(TraceCall::Activate, restoreState);
}

// One line per entry, tab-separated: pid, instance, steady-clock nanoseconds, call, then for a
// state its key, the value's length and the restore machine's state before the call, for the others
// the index, value and changed; last the restore machine's state after the call. The whole instance goes out
// in one write, so instances of several processes appending to one file do not interleave their lines.
void HostCallTrace::writeFile() const {
    const char* path = std::getenv("BRINMOOR_HOST_CALL_TRACE");
    // An unset or empty variable writes nothing, and the entries are simply discarded.
    if (path == nullptr || *path == '\0') return;
    const long pid = static_cast<long>(BRINMOOR_PROCESS_ID());
    std::string text;
    char line[192];
    const uint32_t count = std::min<uint32_t>(used.load(), kCapacity);
    for (uint32_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        // Skips claimed slots whose fields were never released.
        if (!e.written.load(std::memory_order_acquire)) continue;
        const char* state = restoreStateName(static_cast<RestoreState>(e.restoreState));
        // For State entries, value holds the restore state before the call as a float. It is cast
        // back to an int here to be named.
        if (e.call == TraceCall::State)
            std::snprintf(line, sizeof line, "%ld\t%u\t%lld\t%s\t%s\t%u\t%s\t%s\n", pid, instance,
                          static_cast<long long>(e.nanoseconds), callName(e.call), e.key, e.index,
                          restoreStateName(static_cast<RestoreState>(static_cast<int>(e.value))), state);
        else
            std::snprintf(line, sizeof line, "%ld\t%u\t%lld\t%s\t%u\t%.9g\t%d\t%s\n", pid, instance,
                          static_cast<long long>(e.nanoseconds), callName(e.call), e.index,
                          static_cast<double>(e.value), e.changed ? 1 : 0, state);
        text += line;
    }
    // The closing line puts the count of dropped calls in the index column.
    std::snprintf(line, sizeof line, "%ld\t%u\t%lld\tdestroyed\t%u\t-\t-\t-\n", pid, instance,
                  static_cast<long long>(nowNanoseconds()), dropped.load());
    text += line;
    if (std::FILE* f = std::fopen(path, "ab")) {
        // A buffer one byte larger than the text means fwrite never fills it, so nothing is
        // flushed before fclose. If fopen fails, the trace is lost without notice.
        std::setvbuf(f, nullptr, _IOFBF, text.size() + 1);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

} // namespace brinmoor
