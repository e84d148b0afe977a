// SPDX-License-Identifier: ISC
#pragma once

#include "Phrase.h"

#include <cstdint>
#include <vector>

namespace brinmoor {

// One timed note-on or note-off of a phrase's playback list.
struct PlaybackEvent {
    double time = 0.0; // beats
    int32_t pitch = 0;
    int32_t velocity = 0; // 0 for a note-off
    int32_t channel = 0;
    bool isOn = false;
};

inline bool operator==(const PlaybackEvent& a, const PlaybackEvent& b) {
    return a.time == b.time && a.pitch == b.pitch && a.velocity == b.velocity && a.channel == b.channel &&
           a.isOn == b.isOn;
}

// A note-on and a note-off per note, stably sorted by time with note-offs first at equal times.
std::vector<PlaybackEvent> buildPlaybackEvents(const Phrase& phrase);

// The same list written into `events` (its storage reused), with working memory the caller keeps.
struct PlaybackEventScratch {
    std::vector<uint32_t> ons;  // note indices by start
    std::vector<uint32_t> offs; // note indices by end
    std::vector<uint32_t> sortScratch;
    std::vector<double> ends;
    std::vector<uint64_t> keys, keysScratch; // the ends' bit patterns, for the radix sort
};
void buildPlaybackEvents(const Phrase& phrase, std::vector<PlaybackEvent>& events,
                         PlaybackEventScratch& scratch);

} // namespace brinmoor
