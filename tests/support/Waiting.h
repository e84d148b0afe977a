// SPDX-License-Identifier: ISC
#pragma once

// Waiting in tests: a condition is polled until it holds or a deadline passes. The deadline only
// bounds a broken build, it is never what a test measures, and sanitizer and Wine runs are several
// times slower than a plain one: BRINMOOR_TEST_TIME_SCALE (a factor from 1 to 100, default 1)
// stretches every span taken from here. The pauses between polls live here too, so a test never
// sleeps on its own.

#include <chrono>
#include <cstdlib>
#include <thread>

namespace brinmoor::test {

// How long a test waits when it names no deadline of its own, before stretching.
constexpr std::chrono::milliseconds kDefaultWait{20000};

inline double testTimeScale() {
    static const double scale = [] {
        const char* text = std::getenv("BRINMOOR_TEST_TIME_SCALE");
        if (text == nullptr || *text == '\0') return 1.0;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        return (end != text && value >= 1.0 && value <= 100.0) ? value : 1.0;
    }();
    return scale;
}

inline std::chrono::milliseconds scaled(std::chrono::milliseconds span) {
    return std::chrono::milliseconds(
        static_cast<long long>(static_cast<double>(span.count()) * testTimeScale()));
}

// Calls `condition` until it returns true, pausing `poll` between calls; false once the stretched
// deadline has passed. The condition may do a step of its own first (process one block, read a
// pipe), as a host that keeps playing while it waits.
template <class Condition>
bool waitFor(Condition&& condition, std::chrono::milliseconds timeout = kDefaultWait,
             std::chrono::milliseconds poll = std::chrono::milliseconds(1)) {
    const auto deadline = std::chrono::steady_clock::now() + scaled(timeout);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

// A host that keeps playing for a while: calls `block` every `pause` for the stretched `span`.
// A fixed span is the point here, and only here: it serves tests that show that the plug-in, seen
// through its binary interface (CLAP, VST3, LV2), starts nothing on its own after a call, where
// its worker cannot be watched; the span covers several of the worker's 50 ms wake-ups. Tests
// that reach the processor itself watch its count of wake-ups instead (ProcessorProbe.h).
template <class Step>
void keepPlaying(std::chrono::milliseconds span, Step&& block,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    const auto end = std::chrono::steady_clock::now() + scaled(span);
    while (std::chrono::steady_clock::now() < end) {
        block();
        std::this_thread::sleep_for(pause);
    }
}

} // namespace brinmoor::test
