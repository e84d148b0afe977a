// SPDX-License-Identifier: ISC
// Counting replacements of the global allocator and of the lock functions. Counting is switched on
// per thread by a Watch, so other threads and the test's own bookkeeping are not counted.

#include "AllocationWatch.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

namespace {

using brinmoor::test::WatchCounts;

// Each thread has its own flag, so allocations and locks on other threads never change this
// thread's counts.
thread_local bool watching = false;
// The counts that Watch::counts returns. A Watch's constructor resets them; its destructor leaves
// them as they are.
thread_local WatchCounts watched;

void* allocate(std::size_t size) {
    if (watching) ++watched.allocations;
    // A zero-size request asks malloc for one byte, so operator new still returns a distinct
    // non-null pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    if (watching) ++watched.allocations;
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc gets the size rounded up to a multiple of the alignment: size 10 with
    // alignment 16 becomes (10 + 15) / 16 * 16 = 16.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

void release(void* p) {
    // Deleting null returns before counting, so frees count only real releases.
    if (p == nullptr) return;
    if (watching) ++watched.frees;
    std::free(p);
}

template <class Fn> Fn realFunction(const char* name) {
    // RTLD_NEXT finds the next definition of the name after this object, which is the library
    // function these wrappers pass the call to.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwlockFn = int (*)(pthread_rwlock_t*);

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The nothrow forms reuse the throwing path and turn bad_alloc into nullptr.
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
    // Counting happens before the real call, so a lock is counted whatever the call returns.
    if (watching) ++watched.locks;
    return real(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
    if (realTrylock == nullptr) realTrylock = realFunction<MutexFn>("pthread_mutex_trylock");
    const MutexFn real = realTrylock;
    // A trylock counts as a lock even when it fails because the mutex is held.
    if (watching) ++watched.locks;
    return real(m);
}
extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    if (realRdlock == nullptr) realRdlock = realFunction<RwlockFn>("pthread_rwlock_rdlock");
    const RwlockFn real = realRdlock;
    if (watching) ++watched.locks;
    return real(l);
}
extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    if (realWrlock == nullptr) realWrlock = realFunction<RwlockFn>("pthread_rwlock_wrlock");
    const RwlockFn real = realWrlock;
    if (watching) ++watched.locks;
    return real(l);
}

namespace brinmoor::test {

Watch::Watch() {
    // Construction clears the counts, so a second Watch on the same thread restarts them. Nested
    // watches share one set of counts, and the inner watch's destructor stops counting for the
    // outer one too.
    watched = WatchCounts{};
    watching = true;
}

Watch::~Watch() {
    watching = false;
}

WatchCounts Watch::counts() const {
    // This reads the calling thread's counts, not necessarily those of the thread that built this
    // Watch.
    return watched;
}

} // namespace brinmoor::test
