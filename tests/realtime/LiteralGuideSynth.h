// SPDX-License-Identifier: ISC
#pragma once

// The guide synthesizer's formulas written out literally (three sine calls per voice and sample),
// kept as the yardstick the fast GuideSynth is measured against.

#include <array>
#include <cmath>
#include <cstdint>

namespace brinmoor::test {

class LiteralGuideSynth {
  public:
    struct Voice {
        bool active = false;
        bool released = false;
        int32_t note = 0;
        int32_t channel = 0;
        uint32_t serial = 0;
        double phase = 0.0;
        double increment = 0.0;
        float envelope = 0.0f;
        float velocity = 0.0f;
    };

    static constexpr double kTwoPi = 6.283185307179586476925286766559;

    // Per-sample decay multipliers for 1.8 s and 0.045 s time constants; at 48 kHz the sustain
    // factor is exp(-1/86400). Every voice stops, but its other fields are kept until startVoice
    // overwrites them.
    void setSampleRate(double rate) {
        sampleRate = rate;
        sustainFactor = static_cast<float>(std::exp(-1.0 / (1.8 * rate)));
        releaseFactor = static_cast<float>(std::exp(-1.0 / (0.045 * rate)));
        for (Voice& v : voices)
            v.active = false;
    }

    // Takes the first inactive voice in pool order. When all 64 are active, it takes the lowest
    // envelope instead; the strict < keeps the earliest voice on ties. The serial counter starts
    // at 0, so the first note gets serial 1. A4 (69) at 48 kHz steps by 2π·440/48000, about 0.0576
    // rad.
    void startVoice(int32_t note, int32_t channel, int32_t velocity) {
        Voice* chosen = nullptr;
        for (Voice& v : voices)
            if (!v.active) {
                chosen = &v;
                break;
            }
        if (chosen == nullptr) {
            chosen = &voices[0];
            for (Voice& v : voices)
                if (v.envelope < chosen->envelope) chosen = &v;
        }
        *chosen = Voice{};
        chosen->active = true;
        chosen->note = note;
        chosen->channel = channel;
        chosen->velocity = static_cast<float>(velocity) / 127.0f;
        chosen->envelope = 1.0f;
        chosen->serial = ++serialCounter;
        chosen->phase = 0.0;
        chosen->increment = kTwoPi * 440.0 * std::pow(2.0, (note - 69) / 12.0) / sampleRate;
    }

    // Releases only the unreleased matching voice with the lowest serial, so stacked presses of
    // one key are let go one per lift. With no match, nothing changes.
    void releaseVoice(int32_t note, int32_t channel) {
        Voice* oldest = nullptr;
        for (Voice& v : voices)
            if (v.active && !v.released && v.note == note && v.channel == channel &&
                (oldest == nullptr || v.serial < oldest->serial))
                oldest = &v;
        if (oldest != nullptr) oldest->released = true;
    }

    // Inactive voices are marked too; rendering skips them, and startVoice clears the flag on
    // reuse.
    void releaseAll() {
        for (Voice& v : voices)
            v.released = true;
    }

    // An immediate cut with no release tail.
    void silenceAll() {
        for (Voice& v : voices)
            v.active = false;
    }

    float renderSample(int sound) {
        float sum = 0.0f;
        for (Voice& v : voices) {
            if (!v.active) continue;
            float s = static_cast<float>(std::sin(v.phase));
            // Sounds 0 and 1 add partials 2 and 3 at 0.28 and 0.12. Each partial is dropped once
            // its step reaches 2.8 rad: note 127 at 44.1 kHz steps about 1.79 rad, so 3.57 and
            // 5.36 drop both.
            if (sound == 0 || sound == 1) {
                if (2.0 * v.increment < 2.8) s += static_cast<float>(0.28 * std::sin(2.0 * v.phase));
                if (3.0 * v.increment < 2.8) s += static_cast<float>(0.12 * std::sin(3.0 * v.phase));
            }
            v.phase += v.increment;
            if (v.phase > kTwoPi) v.phase -= kTwoPi;
            float f = v.released ? releaseFactor : sustainFactor;
            // While held, sound 1 cubes the factor, which shortens the 1.8 s constant to 0.6 s.
            if (!v.released && sound == 1) f = f * f * f;
            // Uses the envelope from before this sample's decay, so the first sample plays at full
            // level.
            sum += s * v.envelope * v.velocity * 0.14f;
            v.envelope = v.envelope * f;
            if (v.envelope < 3e-5) v.active = false;
        }
        // Soft saturation x/(|x|/4+1) keeps the output magnitude below 4 for any sum.
        return sum / (std::fabs(sum) * 0.25f + 1.0f);
    }

    // The largest magnitude one sample of the unsaturated sum can reach now: the scale against
    // which float precision is judged.
    float amplitudeScale() const {
        float scale = 0.0f;
        for (const Voice& v : voices)
            if (v.active) scale += 1.4f * v.envelope * v.velocity * 0.14f;
        return scale;
    }

    std::array<Voice, 64> voices{};
    double sampleRate = 48000.0;
    float sustainFactor = 0.99995f;
    float releaseFactor = 0.998f;
    uint32_t serialCounter = 0;
};

} // namespace brinmoor::test
