// SPDX-License-Identifier: ISC
#pragma once

// How a setting change and the worker share `settingsDirty` and `revision`. Changes come from any
// thread, the audio thread included, so neither side takes a lock: the order of the operations is
// what keeps a change from being lost. Templates so a test can run every interleaving of the two.

#include <cstdint>

namespace brinmoor {

// A change that makes proposals stale: the counter moves before the flag is set, so a worker that
// clears the flag in between still sees the counter moved and sets the flag again.
template <typename Counter, typename Flag> void markSettingsStale(Counter& revision, Flag& dirty) {
    revision.fetch_add(1);
    dirty.store(true);
}

// The worker, after publishing proposals built at startRevision: they are current only if nothing
// changed since. Checked again after the clear, for a change that arrives between check and clear.
template <typename Counter, typename Flag>
void clearStaleUnlessChanged(const Counter& revision, Flag& dirty, int32_t startRevision) {
    if (revision.load() != startRevision) return;
    dirty.store(false);
    if (revision.load() != startRevision) dirty.store(true);
}

} // namespace brinmoor
