// SPDX-License-Identifier: ISC
#pragma once

#include "Chords.h"
#include "Note.h"
#include "OverlapCleanup.h"
#include "PlaybackEvent.h"

#include <vector>

namespace brinmoor {

// The working memory of a proposal build. Whoever builds sets again and again keeps one and
// passes it to every build: once it has grown to the largest phrase seen, a build into a reused
// set allocates nothing. Owned by one thread at a time.
struct ProposalScratch {
    std::vector<Note> sortScratch;
    OverlapScratch overlaps;
    ChordScratch chords;
    PlaybackEventScratch events;
};

} // namespace brinmoor
