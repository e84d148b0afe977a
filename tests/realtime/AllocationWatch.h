// SPDX-License-Identifier: ISC
#pragma once

// A program that links AllocationWatch.cpp counts, per thread, every allocation, free and lock taken
// while a Watch is alive on that thread.

namespace brinmoor::test {

struct WatchCounts {
    long allocations = 0;
    long frees = 0;
    long locks = 0;

    WatchCounts& operator+=(const WatchCounts& other) {
        allocations += other.allocations;
        frees += other.frees;
        locks += other.locks;
        return *this;
    }
};

class Watch {
  public:
    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // What this thread did since the watch started.
    WatchCounts counts() const;
};

} // namespace brinmoor::test
