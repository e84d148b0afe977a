#pragma once

#include <array>
#include <cstdint>

namespace brinmoor {

// One voice of the guide synthesizer.
struct GuideVoice {
    bool active = false;
    bool released = false; // key let go: decays with the release factor
    int32_t note = 0;
    int32_t channel = 0;
    uint32_t serial = 0;    // start stamp; smaller = started earlier
    double phase = 0.0;     // radians, 0 to 2 pi
    double increment = 0.0; // radians per sample
    float envelope = 0.0f;
    float velocity = 0.0f; // note-on velocity / 127
};

// The guide sounds, by the integer part of the `sound` parameter.
enum GuideSound : int { kPianoGuide = 0, kPluck = 1, kSoftSine = 2 };

// Small polyphonic sine synthesizer used to audition notes. A fixed pool of 64 voices: nothing is
// allocated after construction, so every operation may run on the audio thread.
//
// The oscillator is a double-precision phasor (cos, sin) rotated by the voice's increment, with the
// 2nd and 3rd harmonics from the Chebyshev recurrence, instead of three sine calls per voice and
// sample. The phasor is re-anchored on the voice's phase every 2048 samples, so it never drifts
// further than a tiny fraction of a float ulp from sin(phase).
class GuideSynth {
  public:
    static constexpr int kVoiceCount = 64;

    GuideSynth();

    // Takes the host rate, derives the decay factors and silences every voice.
    void setSampleRate(double rate);
    // velocity 1..127. Takes the first free voice, or the quietest one when all are busy.
    void startVoice(int32_t note, int32_t channel, int32_t velocity);
    // Releases the oldest held voice of this note and channel, if any.
    void releaseVoice(int32_t note, int32_t channel);
    void releaseAll();
    // Hard cut of every voice.
    void silenceAll();
    // One mono output sample of all active voices, softly saturated below 4 in magnitude.
    float renderSample(int sound);

    const GuideVoice& voice(int index) const { return voices[static_cast<std::size_t>(index)]; }
    int activeVoiceCount() const { return activeCount; }
    double sampleRate() const { return rate; }
    float sustainFactor() const { return sustain; }
    float releaseFactor() const { return release; }
    uint32_t serialCounter() const { return serials; }

  private:
    // Oscillator state kept beside each voice: the phasor and the weights of its harmonics.
    struct Oscillator {
        double cosPhase = 1.0;
        double sinPhase = 0.0;
        double cosStep = 1.0;
        double sinStep = 0.0;
        double second = 0.0; // 0.28, or 0 when the harmonic would come near half the sample rate
        double third = 0.0;  // 0.12, likewise
    };

    void deactivate(std::size_t index);
    void reanchor(std::size_t index);

    std::array<GuideVoice, kVoiceCount> voices{};
    std::array<Oscillator, kVoiceCount> oscillators{};
    double rate = 48000.0;
    float sustain = 0.99995f;
    float release = 0.998f;
    float pluck = 0.99995f * 0.99995f * 0.99995f;
    uint32_t serials = 0;
    int activeCount = 0;
    uint32_t anchorClock = 0;
};

} // namespace brinmoor
