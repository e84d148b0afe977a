// SPDX-License-Identifier: ISC
#include "CaptureConversion.h"

#include "NoteCollector.h"
#include "UserError.h"

#include <algorithm>

namespace brinmoor {

Phrase captureToPhrase(const CaptureEvent* events, uint32_t count, double endTime, double tempo,
                       bool overflow) {
    Phrase phrase;
    phrase.tempo = tempo;
    NoteCollector collector = NoteCollector::forSeconds(phrase);
    // Reads at most kMaxCaptureEvents events, whatever count claims: a count of 9000 reads only
    // the first 8192.
    const uint32_t n = std::min(count, kMaxCaptureEvents);
    for (uint32_t i = 0; i < n; ++i) {
        const CaptureEvent& e = events[i];
        const int key = NoteCollector::pairKey(e.channel, e.pitch);
        if (e.isOn)
            collector.openNote(key, e.time, e.velocity);
        else
            collector.closeNote(key, e.time);
    }
    // Every note still open after the last event is closed at endTime instead of being left
    // unpaired.
    collector.closeAllPending(endTime);
    if (phrase.notes.empty()) throw UserError(kNoNotesCapturedText);
    // The notice is set only once notes exist: an empty capture throws first, even when it
    // overflowed.
    if (overflow) phrase.notice = kCaptureLimitedText;
    return phrase;
}

} // namespace brinmoor
