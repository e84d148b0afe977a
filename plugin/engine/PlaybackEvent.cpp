#include "PlaybackEvent.h"

#include <algorithm>
#include <numeric>

namespace brinmoor {

// The result is the stable sort, by time with note-offs first, of the list on0, off0, on1, off1, ...
// Sorting the note-ons and the note-offs apart (each stably, so ties keep note order) and merging
// them with note-offs first at equal times gives exactly that list, at half the sorting work; the
// note-ons of a proposal are already in order.
std::vector<PlaybackEvent> buildPlaybackEvents(const Phrase& phrase) {
    const std::vector<Note>& notes = phrase.notes;
    const std::size_t n = notes.size();

    std::vector<uint32_t> ons(n), offs(n);
    std::iota(ons.begin(), ons.end(), 0u);
    std::iota(offs.begin(), offs.end(), 0u);
    const auto byStart = [&](uint32_t a, uint32_t b) { return notes[a].start < notes[b].start; };
    if (!std::is_sorted(ons.begin(), ons.end(), byStart)) std::stable_sort(ons.begin(), ons.end(), byStart);
    std::vector<double> ends(n);
    for (std::size_t i = 0; i < n; ++i)
        ends[i] = notes[i].start + notes[i].length;
    const auto byEnd = [&](uint32_t a, uint32_t b) { return ends[a] < ends[b]; };
    if (!std::is_sorted(offs.begin(), offs.end(), byEnd)) std::stable_sort(offs.begin(), offs.end(), byEnd);

    std::vector<PlaybackEvent> events;
    events.reserve(2 * n);
    std::size_t i = 0, j = 0;
    while (i < n || j < n) {
        // A note-off goes first unless the next note-on is strictly earlier.
        if (j < n && (i == n || !(notes[ons[i]].start < ends[offs[j]]))) {
            const Note& note = notes[offs[j]];
            events.push_back({ends[offs[j]], note.pitch, 0, note.channel, false});
            ++j;
        } else {
            const Note& note = notes[ons[i]];
            events.push_back({note.start, note.pitch, note.velocity, note.channel, true});
            ++i;
        }
    }
    return events;
}

} // namespace brinmoor
