// SPDX-License-Identifier: ISC
#include "Chords.h"
#include "NoteHash.h"
#include "OverlapCleanup.h"
#include "ProposalScratch.h"
#include "ProposalSet.h"
#include "Scale.h"
#include "StableSort.h"
#include "Style.h"
#include "Timing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace brinmoor {

namespace {

// Floor for each set length, so that even an empty phrase gets 0.25 beat.
constexpr double kShortestPhrase = 0.25;
constexpr int32_t kFarthestMutation = 12; // semitones from the source pitch
constexpr int32_t kLoudestBeforeTense = 115;
constexpr int32_t kTenseAccent = 5;
constexpr int32_t kQuietestBeforeSoft = 33;
constexpr int32_t kSoftening = 8;

// Scale degrees a mutated note moves in proposal 2 (one, up or down) or 3 (shaped by the style).
int32_t mutationSteps(uint32_t hash, int index, int32_t style) {
    // Proposal 2 takes +1 or −1 from kDirectionBit. Proposal 3 takes (h >> 18) mod 5 − 2, in
    // −2..2; for example, a remainder of 4 gives +2.
    int32_t steps = index == 2 ? ((hash & kDirectionBit) != 0 ? 1 : -1)
                               : static_cast<int32_t>((hash >> kStepCountShift) % 5u) - 2;
    // Sencilla narrows any step to ±1, while Tensa doubles proposal 3's range to −4..4.
    if (style == kSencilla)
        steps = std::clamp(steps, -1, 1);
    else if (style == kTensa && index == 3)
        steps *= 2;
    return steps;
}

// snapToScale and stepInScale for one key and scale, remembered per pitch as the notes ask for
// them: a phrase holds thousands of notes but only 128 pitches. Anything outside the remembered
// range goes to the functions themselves.
class PitchMemo {
  public:
    // Every slot starts as kUnknown, meaning not yet computed.
    PitchMemo(int32_t key, int32_t scale) : key(key), scale(scale) {
        for (auto& row : remembered)
            row.fill(kUnknown);
    }

    int32_t snap(int32_t pitch, bool preferUp) {
        return lookUp(preferUp ? kSnapUpRow : kSnapDownRow, pitch,
                      [&] { return snapToScale(pitch, key, scale, preferUp); });
    }
    int32_t step(int32_t pitch, int32_t steps) {
        // Only −4..4 have rows, so larger counts are computed on every call.
        if (steps < -kMostSteps || steps > kMostSteps) return stepInScale(pitch, steps, key, scale);
        return lookUp(static_cast<std::size_t>(steps + kMostSteps), pitch,
                      [&] { return stepInScale(pitch, steps, key, scale); });
    }

  private:
    static constexpr int32_t kMostSteps = 4; // "Tensa" doubles two steps
    // Rows 0..8 hold steps −4..+4 (steps −2 is row 2); row 9 holds snaps down and row 10 snaps up.
    static constexpr std::size_t kSnapDownRow = 2 * kMostSteps + 1;
    static constexpr std::size_t kSnapUpRow = kSnapDownRow + 1;
    static constexpr int32_t kUnknown = std::numeric_limits<int32_t>::min();

    template <typename Compute> int32_t lookUp(std::size_t row, int32_t pitch, Compute compute) {
        // Pitches outside 0..127 have no slot and are computed each time.
        if (pitch < 0 || pitch > 127) return compute();
        int32_t& slot = remembered[row][static_cast<std::size_t>(pitch)];
        if (slot == kUnknown) slot = compute();
        return slot;
    }

    int32_t key;
    int32_t scale;
    std::array<std::array<int32_t, 128>, kSnapUpRow + 1> remembered;
};

int32_t shapedVelocity(int32_t velocity, int32_t style) {
    // Tensa caps at 115 and then adds 5, so 127 becomes 120 and 100 becomes 105. Suave floors at
    // 33 and then subtracts 8, so 20 becomes 25 and 60 becomes 52.
    if (style == kTensa) return std::min(velocity, kLoudestBeforeTense) + kTenseAccent;
    if (style == kSuave) return std::max(velocity, kQuietestBeforeSoft) - kSoftening;
    return velocity;
}

} // namespace

Phrase generateProposal(const Phrase& source, const GenerationSettings& settings, int index) {
    Phrase proposal;
    ProposalScratch scratch;
    generateProposal(proposal, source, settings, index, scratch);
    return proposal;
}

void generateProposal(Phrase& proposal, const Phrase& source, const GenerationSettings& settings, int index,
                      ProposalScratch& scratch) {
    // Assignment keeps the storage the proposal already has.
    proposal = source;
    // The tempo is set even when the index check below returns an unchanged copy of the source.
    proposal.tempo = static_cast<double>(settings.value(kTempo));
    if (index < 1 || index > kProposalCount) return;

    const int32_t key = settings.integer(kKey);
    const int32_t scale = settings.integer(kScale);
    const int32_t style = settings.integer(kStyle);
    const int32_t seed = settings.integer(kSeed);
    // A percentage becomes a fraction, so 75 becomes 0.75.
    const double correct = static_cast<double>(settings.value(kCorrect)) * 0.01;
    // Kept in single precision before widening, as the stored parameter is.
    const double preserve = static_cast<double>(settings.value(kPreserve) * 0.01f);
    TimingAmounts amounts;
    amounts.quantize = static_cast<double>(settings.value(kQuantize));
    amounts.swing = static_cast<double>(settings.value(kSwing));
    amounts.length = static_cast<double>(settings.value(kLength));
    // Only proposal 3 resolves a tie between two equally near scale notes upward.
    const bool preferUp = index == 3;
    PitchMemo pitches(key, scale);

    for (Note& note : proposal.notes) {
        // A locked note keeps its pitch, timing and velocity.
        if (settings.lockedIds.count(note.id) != 0) continue;
        const int32_t original = note.pitch;
        const uint32_t hash = noteHash(note.id, index, seed);
        const double chance = noteChance(hash);
        // With correct at 0.75, a note whose chance is 0.4 is snapped and one at 0.9 is not. At 0,
        // no note is snapped.
        if (correct > chance) note.pitch = pitches.snap(note.pitch, preferUp);
        // Mutation is limited to proposals 2 and 3, and preserve at 1.0 stops it, because no
        // chance exceeds 1.
        const bool mutate = index >= 2 && chance > preserve;
        if (mutate) {
            note.pitch = pitches.step(note.pitch, mutationSteps(hash, index, style));
            // A step that lands more than 12 semitones from the original falls back to the
            // original snapped down. From 60, a result of 74 (14 away) becomes the snap of 60.
            if (std::abs(note.pitch - original) > kFarthestMutation)
                note.pitch = pitches.snap(original, false);
        }
        // Placement runs after the pitch is chosen and learns whether the note mutated.
        placeNote(note, amounts, index, style, mutate, hash);
        if (mutate) note.velocity = shapedVelocity(note.velocity, style);
    }

    auto byStart = [](const Note& a, const Note& b) { return a.start < b.start; };
    // cleanUpOverlaps requires the notes sorted by start.
    stableSortInScratch(proposal.notes, scratch.sortScratch, byStart);
    cleanUpOverlaps(proposal.notes, settings.lockedIds, scratch.overlaps);
    if (settings.value(kChords) > 0.5f) completeChords(proposal, source, settings, scratch.chords);
    // The final order is start, then pitch. Stability keeps notes equal in both in their earlier
    // order.
    stableSortInScratch(proposal.notes, scratch.sortScratch, [](const Note& a, const Note& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.pitch < b.pitch;
    });
}

ProposalSet buildProposalSet(const Phrase& source, const GenerationSettings& settings) {
    ProposalSet set;
    ProposalScratch scratch;
    buildProposalSet(set, source, settings, scratch);
    return set;
}

void buildProposalSet(ProposalSet& set, const Phrase& source, const GenerationSettings& settings,
                      ProposalScratch& scratch) {
    // Phrase 0 is the unmodified source, taking only the tempo from the settings.
    set.phrases[0] = source;
    set.phrases[0].tempo = static_cast<double>(settings.value(kTempo));
    for (int i = 1; i <= kProposalCount; ++i)
        generateProposal(set.phrases[static_cast<std::size_t>(i)], source, settings, i, scratch);
    for (std::size_t i = 0; i < set.phrases.size(); ++i) {
        buildPlaybackEvents(set.phrases[i], set.events[i], scratch.events);
        // All phrases, the original included, get events and a length. An empty phrase ends at 0
        // and gets 0.25.
        set.lengths[i] = std::max(set.phrases[i].end(), kShortestPhrase);
    }
}

} // namespace brinmoor
