#pragma once

#include "Phrase.h"

#include <cstddef>
#include <cstdint>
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
    struct Pending {
        double time;
        int32_t velocity;
    };
    struct Queue {
        std::vector<Pending> items;
        std::size_t head = 0;
    };

    NoteCollector(Phrase& phrase, bool ticks, double ticksPerQuarter);
    void append(int pairKey, const Pending& on, double offTime);

    Phrase* phrase_;
    bool ticks_;
    double ticksPerQuarter_;
    bool drumsDropped_ = false;
    std::vector<Queue> queues_; // indexed by pairKey
};

} // namespace brinmoor
