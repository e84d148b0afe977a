// SPDX-License-Identifier: ISC
#pragma once

#include "Limits.h"
#include "ParameterIndex.h"
#include "Phrase.h"
#include "PlaybackEvent.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace brinmoor {

// The snapshot a build works from: the 22 parameter values exactly as the processor stores them
// (single precision) and the locked note ids.
struct GenerationSettings {
    std::array<float, kParameterCount> values{};
    std::set<uint32_t> lockedIds;

    float value(ParameterIndex index) const { return values[static_cast<std::size_t>(index)]; }
    // key, scale, style and seed are read as integers, truncated toward zero.
    int32_t integer(ParameterIndex index) const { return static_cast<int32_t>(value(index)); }
};

// The four phrases the user compares: 0 the source copy ("ORIGINAL"), 1..3 the proposals.
// Immutable once built; the audio thread reads a published set without locks.
struct ProposalSet {
    std::array<Phrase, kVariantCount> phrases;
    std::array<std::vector<PlaybackEvent>, kVariantCount> events;
    std::array<double, kVariantCount> lengths{}; // end of each phrase in beats, at least 0.25
    // Given by the publisher, unique per publication (1, 2, ...): a reader tells a new set from the
    // one it saw before by this number, since a new set may be allocated where a freed one was.
    uint64_t generation = 0;
};

struct ProposalScratch;

// Defined with the generator.
ProposalSet buildProposalSet(const Phrase& source, const GenerationSettings& settings);
Phrase generateProposal(const Phrase& source, const GenerationSettings& settings, int index);

// The same build written over `set`, reusing the storage it holds from an earlier build (any
// earlier contents are replaced entirely), with working memory the caller keeps between builds.
// The result equals what buildProposalSet returns.
void buildProposalSet(ProposalSet& set, const Phrase& source, const GenerationSettings& settings,
                      ProposalScratch& scratch);
void generateProposal(Phrase& proposal, const Phrase& source, const GenerationSettings& settings, int index,
                      ProposalScratch& scratch);

} // namespace brinmoor
