// SPDX-License-Identifier: ISC
#pragma once

#include "DeferredSynth.h"
#include "GuideSynth.h"
#include "ProposalSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brinmoor {

// The preview: plays one variant of the published proposal set through its own guide synthesizer,
// from a playhead in beats, with a short fade in and out.
//
// Threads: the audio thread only (activate, sampleRateChanged and run call everything here). What
// it shares with other threads (the `play`, `loop` and `variation` parameters, the set in use, the
// rewind request) the process loop reads and passes in.
class PreviewPlayer {
  public:
    static constexpr double kTailBeats = 0.15; // the last note's release is heard before the end

    void setSampleRate(double rate) { synth.setSampleRate(rate); }
    // As after activation: nothing seen, at the top, silent.
    void reset() {
        lastGeneration = 0;
        lastVariation = -1;
        toStart();
        wasPlaying = false;
        fade = 0.0f;
    }

    // Block prologue: a new set or variant, or a rewind, returns to the top; pressing play again
    // after the end starts at the top. Returns whether the preview plays in this block.
    bool startBlock(const ProposalSet* set, int variant, bool wantPlay, bool rewind) {
        // A new set is told by its generation, not its address: two publications between blocks can
        // free the set seen last and allocate the newest in the same place.
        const uint64_t generation = set != nullptr ? set->generation : 0;
        if (generation != lastGeneration || variant != lastVariation) {
            synth.silenceAll();
            toStart();
            lastGeneration = generation;
            lastVariation = variant;
        }
        if (rewind) {
            synth.silenceAll();
            toStart();
        }
        const double length = set != nullptr ? set->lengths[static_cast<std::size_t>(variant)] : 0.0;
        if (wantPlay && !wasPlaying && playheadBeats >= length + kTailBeats) {
            toStart();
            synth.silenceAll();
        }
        wasPlaying = wantPlay;
        return wantPlay;
    }

    // One sample of playing: starts and releases the voices of the events due, then moves the
    // playhead. Returns false once the playhead is past the end (the caller loops or stops).
    bool advance(DeferredSynth& voices, const std::vector<PlaybackEvent>& events, double length,
                 double beatsPerSample) {
        while (nextEvent < events.size() && playheadBeats >= events[nextEvent].time) {
            const PlaybackEvent& e = events[nextEvent++];
            if (!e.isOn)
                voices.voices().releaseVoice(e.pitch, e.channel);
            else if (e.pitch >= 0 && e.pitch <= 127 && e.velocity >= 1)
                voices.voices().startVoice(e.pitch, e.channel, e.velocity);
        }
        playheadBeats += beatsPerSample;
        return playheadBeats < length + kTailBeats;
    }
    // At the end with `loop` on: back to the top at once.
    void loopToStart(DeferredSynth& voices) {
        toStart();
        voices.voices().silenceAll();
    }
    // At the end with `loop` off: the voices ring out, and play must be pressed again.
    void stopAtEnd(DeferredSynth& voices) {
        wasPlaying = false;
        voices.voices().releaseAll();
    }

    // The `position` output: how far the playhead is through the variant, 0 to 100.
    float position(const ProposalSet* set, double length) const {
        if (set == nullptr || !(length > 0.0)) return 0.0f;
        return std::max(std::min(static_cast<float>(playheadBeats / length * 100.0), 100.0f), 0.0f);
    }

    GuideSynth& voices() { return synth; }
    // The fade level (0 silent, 1 full) at the end of the last block; the process loop keeps it in a
    // local through a block.
    float fadeLevel() const { return fade; }
    void keepFadeLevel(float level) { fade = level; }

  private:
    void toStart() {
        playheadBeats = 0.0;
        nextEvent = 0;
    }

    GuideSynth synth;
    uint64_t lastGeneration = 0; // of the set seen by the previous block; 0 = none
    int32_t lastVariation = -1;
    double playheadBeats = 0.0;
    std::size_t nextEvent = 0; // next PlaybackEvent of the previewed variant
    float fade = 0.0f;
    bool wasPlaying = false;
};

} // namespace brinmoor
