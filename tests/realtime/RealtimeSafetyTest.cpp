// The audio thread must never allocate, free or lock. This program replaces the global allocator
// and the mutex lock functions with counting versions; counting is switched on only around the
// processor's audio-thread calls, on the calling thread, so the worker and the test's own
// bookkeeping are free to allocate.

#include "AudioSession.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

struct Counts {
    long allocations = 0;
    long frees = 0;
    long locks = 0;
};

thread_local bool watching = false;
thread_local Counts counts;

void* allocate(std::size_t size) {
    if (watching) ++counts.allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    if (watching) ++counts.allocations;
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

void release(void* p) {
    if (p == nullptr) return;
    if (watching) ++counts.frees;
    std::free(p);
}

template <class Fn> Fn realFunction(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwlockFn = int (*)(pthread_rwlock_t*);

// Everything the audio thread does while this is alive is counted.
class Watch {
  public:
    Watch() {
        counts = Counts{};
        watching = true;
    }
    ~Watch() { watching = false; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}

// Resolved on first use without a static guard, which could itself lock.
MutexFn realLock = nullptr;
MutexFn realTrylock = nullptr;
RwlockFn realRdlock = nullptr;
RwlockFn realWrlock = nullptr;

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
    if (realLock == nullptr) realLock = realFunction<MutexFn>("pthread_mutex_lock");
    const MutexFn real = realLock;
    if (watching) ++counts.locks;
    return real(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
    if (realTrylock == nullptr) realTrylock = realFunction<MutexFn>("pthread_mutex_trylock");
    const MutexFn real = realTrylock;
    if (watching) ++counts.locks;
    return real(m);
}
extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    if (realRdlock == nullptr) realRdlock = realFunction<RwlockFn>("pthread_rwlock_rdlock");
    const RwlockFn real = realRdlock;
    if (watching) ++counts.locks;
    return real(l);
}
extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    if (realWrlock == nullptr) realWrlock = realFunction<RwlockFn>("pthread_rwlock_wrlock");
    const RwlockFn real = realWrlock;
    if (watching) ++counts.locks;
    return real(l);
}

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
            total.allocations += counts.allocations;
            total.frees += counts.frees;
            total.locks += counts.locks;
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
        total.allocations += counts.allocations;
        total.frees += counts.frees;
        total.locks += counts.locks;
    }

    Counts total;
    long blocks = 0;
    long reports[kParameterCount] = {};
};

TEST(RealtimeSafety, TheWatchCatchesAllocationsAndLocks) {
    std::mutex m;
    int* p = nullptr;
    {
        Watch watch;
        p = new int(3);
        delete p;
        m.lock();
        m.unlock();
        EXPECT_EQ(counts.allocations, 1);
        EXPECT_EQ(counts.frees, 1);
        EXPECT_EQ(counts.locks, 1);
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
        s.total.locks += counts.locks;
        s.total.allocations += counts.allocations;
        s.total.frees += counts.frees;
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
