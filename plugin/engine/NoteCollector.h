// SPDX-License-Identifier: ISC
#pragma once

#include "Phrase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace brinmoor {

// Pairs note-on and note-off events (first in, first out per channel and key) into notes appended
// to one phrase. Two time bases: file ticks with a pulses-per-quarter value (import, which also
// enforces the 256-beat and 8192-note limits) and seconds at the phrase tempo (keyboard capture).
class NoteCollector {
  public:
    static constexpr int kPairKeys = 16 * 128;
    static constexpr int kDrumChannel = 9;

    static NoteCollector forTicks(Phrase& phrase, uint32_t ticksPerQuarter);
    static NoteCollector forSeconds(Phrase& phrase); // uses phrase.tempo

    static int pairKey(int channel, int pitch) { return channel * 128 + pitch; }

    // The queues of pending note-ons, one per key. Whoever collects phrase after phrase (the
    // plug-in's import) keeps one and lends it to each collector, so that its storage grows once
    // instead of being allocated again for every phrase.
    class Storage {
        friend class NoteCollector;
        struct Pending {
            double time;
            int32_t velocity;
        };
        struct Queue {
            std::vector<Pending> items;
            std::size_t head = 0;
        };
        std::vector<Queue> queues; // indexed by pairKey
    };
    // A collector for file ticks working in lent storage, which it empties first (whatever an
    // earlier collector left there, for instance after a parse that failed).
    static NoteCollector forTicks(Phrase& phrase, uint32_t ticksPerQuarter, Storage& storage);

    // Queues a pending note-on; returns how many note-ons are now pending on that key.
    std::size_t openNote(int pairKey, double time, int32_t velocity);
    // Ends the oldest pending note-on of the key; a note-off without one is ignored.
    // Throws UserError when an imported note breaks a phrase limit.
    void closeNote(int pairKey, double time);
    // Closes every pending note, keys ascending and oldest first within a key, at
    // max(endTime, onTime + minLength) (times in this collector's base).
    void closeAllPending(double endTime, double minLength = 0.0);

    std::size_t pendingCount(int pairKey) const;
    bool drumsDropped() const { return drumsDropped_; }

  private:
    using Pending = Storage::Pending;
    using Queue = Storage::Queue;

    NoteCollector(Phrase& phrase, bool ticks, double ticksPerQuarter, Storage* lent);
    Queue& queue(int pairKey) { return storage_->queues.at(static_cast<std::size_t>(pairKey)); }
    void append(int pairKey, const Pending& on, double offTime);

    Phrase* phrase_;
    bool ticks_;
    double ticksPerQuarter_;
    bool drumsDropped_ = false;
    std::unique_ptr<Storage> own_; // when none was lent; on the heap, so moving keeps storage_ valid
    Storage* storage_;
};

} // namespace brinmoor
