// SPDX-License-Identifier: ISC
#include "NoteCollector.h"

#include "UserError.h"

#include <algorithm>

namespace brinmoor {

// Lent storage is used as given. Otherwise the collector allocates its own, and storage_ can read
// own_.get() here only because own_ is declared, and so initialised, before it.
NoteCollector::NoteCollector(Phrase& phrase, bool ticks, double ticksPerQuarter, Storage* lent)
    : phrase_(&phrase), ticks_(ticks), ticksPerQuarter_(ticksPerQuarter),
      own_(lent != nullptr ? nullptr : std::make_unique<Storage>()),
      storage_(lent != nullptr ? lent : own_.get()) {
    // Emptied queue by queue, so that each keeps the capacity it grew to.
    storage_->queues.resize(kPairKeys);
    // Drops whatever note-ons an earlier collector left pending, so a note-off in this phrase can
    // never pair with a note-on from another phrase.
    for (Queue& q : storage_->queues) {
        q.items.clear();
        q.head = 0;
    }
}

NoteCollector NoteCollector::forTicks(Phrase& phrase, uint32_t ticksPerQuarter) {
    return NoteCollector(phrase, true, static_cast<double>(ticksPerQuarter), nullptr);
}

NoteCollector NoteCollector::forTicks(Phrase& phrase, uint32_t ticksPerQuarter, Storage& storage) {
    return NoteCollector(phrase, true, static_cast<double>(ticksPerQuarter), &storage);
}

NoteCollector NoteCollector::forSeconds(Phrase& phrase) {
    return NoteCollector(phrase, false, 0.0, nullptr);
}

std::size_t NoteCollector::openNote(int pairKey, double time, int32_t velocity) {
    Queue& q = queue(pairKey);
    q.items.push_back({time, velocity});
    // Counts only the entries from head on. Two note-ons on one key with no note-off between them
    // return 1 and then 2.
    return q.items.size() - q.head;
}

std::size_t NoteCollector::pendingCount(int pairKey) const {
    const Queue& q = storage_->queues.at(static_cast<std::size_t>(pairKey));
    return q.items.size() - q.head;
}

void NoteCollector::closeNote(int pairKey, double time) {
    Queue& q = queue(pairKey);
    if (q.head == q.items.size()) return;
    const Pending on = q.items[q.head++];
    // A drained queue restarts at index zero and keeps its capacity. Otherwise compaction waits
    // until at least 64 entries and half the vector are consumed: with head 64 and 128 items, the
    // first 64 are erased.
    if (q.head == q.items.size()) {
        q.items.clear();
        q.head = 0;
    } else if (q.head >= 64 && q.head * 2 >= q.items.size()) {
        // A queue that never runs empty (notes overlapping in a chain) would otherwise keep every
        // entry it ever held.
        q.items.erase(q.items.begin(), q.items.begin() + static_cast<std::ptrdiff_t>(q.head));
        q.head = 0;
    }
    // The note-on was copied out before the erase above, so shifting the vector cannot change it.
    append(pairKey, on, time);
}

void NoteCollector::closeAllPending(double endTime, double minLength) {
    for (int key = 0; key < kPairKeys; ++key) {
        Queue& q = storage_->queues[static_cast<std::size_t>(key)];
        while (q.head < q.items.size()) {
            const Pending on = q.items[q.head++];
            // With endTime 100, a note-on at 98 and minLength 5, the note ends at 103.
            append(key, on, std::max(endTime, on.time + minLength));
        }
        q.items.clear();
        q.head = 0;
    }
}

void NoteCollector::append(int pairKey, const Pending& on, double offTime) {
    // pairKey packs channel × 128 + pitch: key 1188 is channel 9, pitch 36, and is dropped as a
    // drum note.
    const int channel = pairKey / 128;
    if (channel == kDrumChannel) {
        drumsDropped_ = true;
        return;
    }
    Note n;
    if (ticks_) {
        // At 480 ticks per quarter, a note-on at tick 960 starts at beat 2 and lasts at least one
        // tick, 1/480 beat.
        n.start = on.time / ticksPerQuarter_;
        n.length = std::max((offTime - on.time) / ticksPerQuarter_, 1.0 / ticksPerQuarter_);
        static_assert(kMaxImportBeats == 256.0, "the message names the limit");
        if (n.start + n.length > kMaxImportBeats) throw UserError("Trabaja por frases de hasta 256 pulsos.");
    } else {
        const double tempo = phrase_->tempo;
        // Seconds become beats at the phrase tempo: 1.5 s at 120 BPM is beat 3. No phrase limit is
        // checked in this base.
        n.start = on.time * tempo / 60.0;
        n.length = std::max((offTime - on.time) * tempo / 60.0, kFinestStep);
    }
    n.pitch = pairKey % 128;
    n.channel = channel;
    n.velocity = on.velocity;
    n.id = static_cast<uint32_t>(phrase_->notes.size());
    n.isChord = 0;
    phrase_->notes.push_back(n);
    static_assert(kMaxSourceNotes == 8192, "the message names the limit");
    if (ticks_ && phrase_->notes.size() > kMaxSourceNotes) throw UserError("Maximo 8192 notas por frase.");
}

} // namespace brinmoor
