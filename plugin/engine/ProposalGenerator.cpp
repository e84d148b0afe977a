#include "Chords.h"
#include "NoteHash.h"
#include "OverlapCleanup.h"
#include "ProposalSet.h"
#include "Scale.h"
#include "Style.h"
#include "Timing.h"

#include <algorithm>
#include <cstdlib>

namespace brinmoor {

namespace {

constexpr double kShortestPhrase = 0.25;
constexpr int32_t kFarthestMutation = 12; // semitones from the source pitch
constexpr int32_t kLoudestBeforeTense = 115;
constexpr int32_t kTenseAccent = 5;
constexpr int32_t kQuietestBeforeSoft = 33;
constexpr int32_t kSoftening = 8;

// Scale degrees a mutated note moves in proposal 2 (one, up or down) or 3 (shaped by the style).
int32_t mutationSteps(uint32_t hash, int index, int32_t style) {
    int32_t steps = index == 2 ? ((hash & kDirectionBit) != 0 ? 1 : -1)
                               : static_cast<int32_t>((hash >> kStepCountShift) % 5u) - 2;
    if (style == kSencilla)
        steps = std::clamp(steps, -1, 1);
    else if (style == kTensa && index == 3)
        steps *= 2;
    return steps;
}

int32_t shapedVelocity(int32_t velocity, int32_t style) {
    if (style == kTensa) return std::min(velocity, kLoudestBeforeTense) + kTenseAccent;
    if (style == kSuave) return std::max(velocity, kQuietestBeforeSoft) - kSoftening;
    return velocity;
}

} // namespace

Phrase generateProposal(const Phrase& source, const GenerationSettings& settings, int index) {
    Phrase proposal = source;
    proposal.tempo = static_cast<double>(settings.value(kTempo));
    if (index < 1 || index > 3) return proposal;

    const int32_t key = settings.integer(kKey);
    const int32_t scale = settings.integer(kScale);
    const int32_t style = settings.integer(kStyle);
    const int32_t seed = settings.integer(kSeed);
    const double correct = static_cast<double>(settings.value(kCorrect)) * 0.01;
    // Kept in single precision before widening, as the stored parameter is.
    const double preserve = static_cast<double>(settings.value(kPreserve) * 0.01f);
    TimingAmounts amounts;
    amounts.quantize = static_cast<double>(settings.value(kQuantize));
    amounts.swing = static_cast<double>(settings.value(kSwing));
    amounts.length = static_cast<double>(settings.value(kLength));
    const bool preferUp = index == 3;

    for (Note& note : proposal.notes) {
        if (settings.lockedIds.count(note.id) != 0) continue;
        const int32_t original = note.pitch;
        const uint32_t hash = noteHash(note.id, index, seed);
        const double chance = noteChance(hash);
        if (correct > chance) note.pitch = snapToScale(note.pitch, key, scale, preferUp);
        const bool mutate = index >= 2 && chance > preserve;
        if (mutate) {
            note.pitch = stepInScale(note.pitch, mutationSteps(hash, index, style), key, scale);
            if (std::abs(note.pitch - original) > kFarthestMutation)
                note.pitch = snapToScale(original, key, scale, false);
        }
        placeNote(note, amounts, index, style, mutate, hash);
        if (mutate) note.velocity = shapedVelocity(note.velocity, style);
    }

    auto byStart = [](const Note& a, const Note& b) { return a.start < b.start; };
    std::stable_sort(proposal.notes.begin(), proposal.notes.end(), byStart);
    cleanUpOverlaps(proposal.notes, settings.lockedIds);
    if (settings.value(kChords) > 0.5f) completeChords(proposal, source, settings);
    std::stable_sort(proposal.notes.begin(), proposal.notes.end(), [](const Note& a, const Note& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.pitch < b.pitch;
    });
    return proposal;
}

ProposalSet buildProposalSet(const Phrase& source, const GenerationSettings& settings) {
    ProposalSet set;
    set.phrases[0] = source;
    set.phrases[0].tempo = static_cast<double>(settings.value(kTempo));
    for (int i = 1; i <= 3; ++i)
        set.phrases[static_cast<std::size_t>(i)] = generateProposal(source, settings, i);
    for (std::size_t i = 0; i < set.phrases.size(); ++i) {
        set.events[i] = buildPlaybackEvents(set.phrases[i]);
        set.lengths[i] = std::max(set.phrases[i].end(), kShortestPhrase);
    }
    return set;
}

} // namespace brinmoor
