// SPDX-License-Identifier: ISC
// The audio thread must never allocate, free or lock: every audio-thread call of the processor
// runs under a Watch (AllocationWatch.h), over blocks that exercise capture, preview, set changes
// and parameter reports.

#include "AllocationWatch.h"
#include "AudioSession.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>

namespace brinmoor {
namespace {

using namespace test;
using P = ProcessorProbe;

// A session whose audio-thread calls are watched; the totals cover every watched call.
class WatchedSession : public AudioSession {
  public:
    float watchedBlock() {
        float peak = 0.0f;
        {
            Watch watch;
            peak = block();
            total += watch.counts();
        }
        ++blocks;
        for (const ScriptedHost::Request& r : host.requests)
            ++reports[r.index];
        return peak;
    }
    float watchedFor(double seconds) {
        float peak = 0.0f;
        const auto n = static_cast<long>(std::ceil(seconds * host.rate / frames));
        for (long b = 0; b < n; ++b)
            peak = std::max(peak, watchedBlock());
        return peak;
    }
    void watchedActivate(double rate) {
        Watch watch;
        processor.activate(rate);
        total += watch.counts();
    }

    WatchCounts total;
    long blocks = 0;
    long reports[kParameterCount] = {};
};

TEST(RealtimeSafety, TheWatchCatchesAllocationsAndLocks) {
    std::mutex m;
    static int* volatile kept = nullptr; // so the compiler cannot leave the allocation out
    {
        Watch watch;
        kept = new int(3);
        delete kept;
        m.lock();
        m.unlock();
        const WatchCounts c = watch.counts();
        EXPECT_EQ(c.allocations, 1);
        EXPECT_EQ(c.frees, 1);
        EXPECT_EQ(c.locks, 1);
    }
}

TEST(RealtimeSafety, RunNeverAllocatesFreesOrLocks) {
    WatchedSession s;
    restorePhrase(s.processor, phraseOf({{0, 1, C4}, {1, 1, E4}, {2, 1, G4}, {3, 1, C5}}));
    const ProposalSet* firstSet = P::currentSet(s.processor);

    // A capture started under a fast host tempo, with notes played while a preview runs.
    s.host.transport.bbtValid = true;
    s.host.transport.beatsPerMinute = 300.0;
    s.set(kRecord, 1.0f);
    s.watchedBlock();
    s.set(kLoop, 0.0f);
    s.set(kPlay, 1.0f);
    for (int bar = 0; bar < 20; ++bar) {
        s.press(C4 + bar % 12, 100, bar % 3, 7);
        s.press(G4, 90, 0, 100);
        s.watchedFor(0.1);
        s.lift(C4 + bar % 12, bar % 3, 3);
        s.controller(bar % 5 == 0 ? 123 : 64, 50);
        s.lift(G4, 0, 200);
        s.watchedFor(0.1);
    }
    // A burst of events in one block.
    for (uint32_t n = 0; n < 128; ++n)
        s.press(40 + static_cast<int32_t>(n % 40), 80, 0, n);
    s.watchedBlock();

    // New proposals published while the preview runs; a variant change and a rewind.
    s.processor.setState("generate", "");
    s.set(kPlay, 1.0f);
    ASSERT_TRUE(eventually([&] { return P::status(s.processor) == kStatusProposalsReady; }));
    s.watchedFor(0.5);
    EXPECT_NE(P::currentSet(s.processor), firstSet);
    s.set(kVariation, 3.0f);
    s.set(kPlay, 1.0f);
    s.watchedFor(0.3);
    s.processor.setState("action", "start");
    s.watchedBlock();
    s.set(kPlay, 1.0f);
    s.watchedFor(3.0); // plays to its end: play falls back to 0

    // Muted for a while, then the capture stops and is converted; a second one runs into 60 s.
    s.set(kBypass, 1.0f);
    s.watchedFor(0.2);
    s.set(kBypass, 0.0f);
    s.set(kRecord, 0.0f);
    s.watchedBlock();
    ASSERT_TRUE(eventually([&] { return !P::captureBusy(s.processor); }));
    s.set(kRecord, 1.0f);
    s.press(A4);
    s.watchedFor(61.0);
    ASSERT_TRUE(eventually([&] { return !P::captureBusy(s.processor); }));

    // Re-activation in the middle of a capture, and an empty block.
    s.set(kRecord, 1.0f);
    s.watchedFor(0.1);
    s.watchedActivate(44100.0);
    s.host.rate = 44100.0;
    s.watchedBlock();
    s.watchedBlock(); // and frames = 0 below
    {
        Watch watch;
        s.block(0);
        s.total += watch.counts();
    }

    EXPECT_EQ(s.total.allocations, 0);
    EXPECT_EQ(s.total.frees, 0);
    EXPECT_EQ(s.total.locks, 0);

    // The watched blocks did exercise every hand-over.
    EXPECT_GT(s.blocks, 10000);
    EXPECT_GE(s.reports[kTempo], 1);  // host tempo clamped at capture start
    EXPECT_GE(s.reports[kPlay], 1);   // preview ended by itself
    EXPECT_GE(s.reports[kRecord], 2); // 60 s limit and re-activation
}

} // namespace
} // namespace brinmoor
