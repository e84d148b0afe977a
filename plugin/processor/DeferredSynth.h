// SPDX-License-Identifier: ISC
#pragma once

#include "GuideSynth.h"

#include <array>
#include <cstdint>

namespace brinmoor {

// The samples of one synthesizer that a stretch of the process loop still owes: consecutive frames
// of one sound, rendered in one call just before anything changes the voices or the stretch ends.
// Rendering runs of samples is what lets the synthesizer sum its voices for several samples at once.
class DeferredSynth {
  public:
    DeferredSynth(GuideSynth& synth, float* out) : synth(synth), out(out) {}

    // Frame is due with this sound; its sample lands in out[frame] by the next flush at the latest.
    void due(uint32_t frame, int sound) {
        if (frame != end || sound != runSound) {
            flush();
            start = frame;
            runSound = sound;
        }
        end = frame + 1;
    }

    // The voices, with every owed sample rendered first: go through this to change them.
    GuideSynth& voices() {
        flush();
        return synth;
    }

    void flush() {
        if (end == start) return;
        synth.renderBlock(runSound, out + start, static_cast<int>(end - start));
        start = end;
    }

  private:
    GuideSynth& synth;
    float* out;
    uint32_t start = 0; // the owed frames are start to end
    uint32_t end = 0;
    int runSound = -1;
};

// What the process loop keeps of each frame of a stretch until both synthesizers have rendered it.
struct MixFrames {
    static constexpr uint32_t kFrames = 256;
    std::array<float, kFrames> live{};
    std::array<float, kFrames> preview{}; // 0 where the preview was not rendered
    std::array<float, kFrames> gain{};    // the smoothed output gain of the frame
    std::array<float, kFrames> fade{};    // the preview fade of the frame
    std::array<bool, kFrames> muted{};    // bypassed: the frame is an exact zero
};

} // namespace brinmoor
