// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>

namespace brinmoor {

// One note. Times are in beats (quarter notes) from the start of the phrase.
struct Note {
    double start = 0.0;     // onset, >= 0
    double length = 0.0;    // duration, > 0
    int32_t pitch = 60;     // MIDI key 0..127
    int32_t velocity = 100; // 1..127
    int32_t channel = 0;    // channel index 0..15
    uint32_t id = 0;        // identity for locking; chord notes use 10000 and up
    int32_t isChord = 0;    // 1 for a note added by chord completion

    double end() const { return start + length; }
};

inline bool operator==(const Note& a, const Note& b) {
    return a.start == b.start && a.length == b.length && a.pitch == b.pitch && a.velocity == b.velocity &&
           a.channel == b.channel && a.id == b.id && a.isChord == b.isChord;
}
inline bool operator!=(const Note& a, const Note& b) {
    return !(a == b);
}

} // namespace brinmoor
