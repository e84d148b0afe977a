#include "PlaybackEvent.h"

#include <algorithm>

namespace brinmoor {

std::vector<PlaybackEvent> buildPlaybackEvents(const Phrase& phrase) {
    std::vector<PlaybackEvent> events;
    events.reserve(phrase.notes.size() * 2);
    for (const Note& n : phrase.notes) {
        events.push_back({n.start, n.pitch, n.velocity, n.channel, true});
        events.push_back({n.start + n.length, n.pitch, 0, n.channel, false});
    }
    std::stable_sort(events.begin(), events.end(), [](const PlaybackEvent& a, const PlaybackEvent& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return !a.isOn && b.isOn; // a note-off sounds before a note-on at the same time
    });
    return events;
}

} // namespace brinmoor
