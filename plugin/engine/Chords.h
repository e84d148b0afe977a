// SPDX-License-Identifier: ISC
#pragma once

#include "Phrase.h"
#include "ProposalSet.h"

#include <utility>
#include <vector>

namespace brinmoor {

constexpr int32_t kChordChannel = 1;
constexpr int32_t kChordVelocity = 60;
constexpr int32_t kSoftChordVelocity = 50;

// Bar length of a phrase's meter in beats, at least one beat.
double barLengthOf(const Phrase& phrase);

// The chord root for a bar's first melody pitch: its nearest scale tone folded by octaves into 36..59.
int32_t chordRoot(int32_t anchorPitch, int32_t key, int32_t scale);

// Appends a three-note diatonic chord at the start of each bar that has a melody note starting in
// it, unless the bar contains a locked note or already sounds three notes at once. Roots follow
// the first melody note of the bar; voicings stay close to the previous chord. At most
// kMaxChordNotes are added. `proposal` must be sorted by start and hold no chord notes yet.
void completeChords(Phrase& proposal, const Phrase& source, const GenerationSettings& settings);

// The chord walk's working memory, for callers that run it again and again.
struct ChordScratch {
    std::vector<std::pair<double, double>> locked; // locked source notes as (start, end)
    std::vector<Note> chords;
    std::vector<uint32_t> sounding;
    std::vector<std::pair<double, bool>> marks;
};
void completeChords(Phrase& proposal, const Phrase& source, const GenerationSettings& settings,
                    ChordScratch& scratch);

} // namespace brinmoor
