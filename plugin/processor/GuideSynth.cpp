#include "GuideSynth.h"

#include <cmath>

namespace brinmoor {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kHeldSeconds = 1.8;
constexpr double kReleaseSeconds = 0.045;
constexpr double kSilentLevel = 3e-5;
constexpr double kHarmonicLimit = 2.8; // radians per sample; keeps harmonics clear of Nyquist
constexpr float kVoiceGain = 0.14f;

// Re-anchor one voice every 32 samples: each of the 64 voices every 2048 samples, one sincos at a time.
constexpr uint32_t kAnchorEvery = 32;

} // namespace

GuideSynth::GuideSynth() = default;

void GuideSynth::setSampleRate(double newRate) {
    // A rate that is not a positive number would turn every increment into garbage: keep the last.
    if (std::isfinite(newRate) && newRate > 0.0) {
        rate = newRate;
        sustain = static_cast<float>(std::exp(-1.0 / (kHeldSeconds * rate)));
        release = static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * rate)));
        pluck = sustain * sustain * sustain;
    }
    silenceAll();
}

void GuideSynth::startVoice(int32_t note, int32_t channel, int32_t velocity) {
    std::size_t chosen = kVoiceCount;
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        if (!voices[i].active) {
            chosen = i;
            break;
        }
    }
    if (chosen == kVoiceCount) {
        chosen = 0;
        for (std::size_t i = 1; i < kVoiceCount; ++i)
            if (voices[i].envelope < voices[chosen].envelope) chosen = i;
    } else {
        ++activeCount;
    }

    GuideVoice& v = voices[chosen];
    v = GuideVoice{};
    v.active = true;
    v.note = note;
    v.channel = channel;
    v.velocity = static_cast<float>(velocity) / 127.0f;
    v.envelope = 1.0f;
    v.serial = ++serials;
    v.phase = 0.0;
    v.increment = kTwoPi * 440.0 * std::pow(2.0, (note - 69) / 12.0) / rate;

    Oscillator& o = oscillators[chosen];
    o.cosPhase = 1.0;
    o.sinPhase = 0.0;
    o.cosStep = std::cos(v.increment);
    o.sinStep = std::sin(v.increment);
    o.second = 2.0 * v.increment < kHarmonicLimit ? 0.28 : 0.0;
    o.third = 3.0 * v.increment < kHarmonicLimit ? 0.12 : 0.0;
}

void GuideSynth::releaseVoice(int32_t note, int32_t channel) {
    GuideVoice* oldest = nullptr;
    for (GuideVoice& v : voices) {
        if (v.active && !v.released && v.note == note && v.channel == channel &&
            (oldest == nullptr || v.serial < oldest->serial))
            oldest = &v;
    }
    if (oldest != nullptr) oldest->released = true;
}

void GuideSynth::releaseAll() {
    for (GuideVoice& v : voices)
        v.released = true;
}

void GuideSynth::silenceAll() {
    for (GuideVoice& v : voices)
        v.active = false;
    activeCount = 0;
}

void GuideSynth::deactivate(std::size_t index) {
    voices[index].active = false;
    --activeCount;
}

void GuideSynth::reanchor(std::size_t index) {
    if (!voices[index].active) return;
    oscillators[index].cosPhase = std::cos(voices[index].phase);
    oscillators[index].sinPhase = std::sin(voices[index].phase);
}

float GuideSynth::renderSample(int sound) {
    if (activeCount == 0) return 0.0f;
    if (++anchorClock % kAnchorEvery == 0) reanchor((anchorClock / kAnchorEvery) % kVoiceCount);

    const bool harmonics = sound == kPianoGuide || sound == kPluck;
    const float held = sound == kPluck ? pluck : sustain;
    float sum = 0.0f;
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        GuideVoice& v = voices[i];
        if (!v.active) continue;
        Oscillator& o = oscillators[i];
        const double sine = o.sinPhase;
        const double cosine = o.cosPhase;
        // Each partial is rounded to float on its own, as three separate sines would be.
        float s = static_cast<float>(sine);
        if (harmonics) {
            const double sine2 = 2.0 * sine * cosine;         // sin 2x
            const double sine3 = 2.0 * cosine * sine2 - sine; // sin 3x
            s += static_cast<float>(o.second * sine2);
            s += static_cast<float>(o.third * sine3);
        }

        o.cosPhase = cosine * o.cosStep - sine * o.sinStep;
        o.sinPhase = sine * o.cosStep + cosine * o.sinStep;
        v.phase += v.increment;
        if (v.phase > kTwoPi) v.phase -= kTwoPi;

        sum += s * v.envelope * v.velocity * kVoiceGain;
        v.envelope *= v.released ? release : held;
        if (static_cast<double>(v.envelope) < kSilentLevel) deactivate(i);
    }
    return sum / (std::fabs(sum) * 0.25f + 1.0f);
}

} // namespace brinmoor
