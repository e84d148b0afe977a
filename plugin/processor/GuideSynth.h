// SPDX-License-Identifier: ISC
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
// sample. Each phasor is re-anchored on its voice's exact phase every 2048 samples, so it never
// drifts a noticeable fraction of a float ulp from sin(phase). Voices are stored as parallel arrays so the
// per-sample loop has no branches and the compiler can vectorise it.
//
// The voices are summed in pool order, one float addition after the other; done per sample, that
// chain of 64 dependent additions was a large part of the cost. Rendering a run of samples at
// once keeps the order of every sample's sum but lets the sums of a tile's samples advance side by
// side.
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
    // count samples into out, each exactly as renderSample(sound) would give it.
    void renderBlock(int sound, float* out, int count);

    // The constructor takes the AVX voice loop whenever the processor has it. Both loops give the
    // same samples; this lets a test or a benchmark run the baseline one on an AVX machine.
    // Returns whether the AVX loop is in use afterwards.
    bool useWideVectors(bool wanted);
    bool usesWideVectors() const { return wideVectors; }

    GuideVoice voice(int index) const;
    int activeVoiceCount() const { return activeCount; }
    double sampleRate() const { return rate; }
    float sustainFactor() const { return sustain; }
    float releaseFactor() const { return release; }
    uint32_t serialCounter() const { return serials; }

  private:
    static constexpr int kTileSamples = 32; // the samples between two re-anchorings at most

    // The voice loop, compiled twice: for the baseline instruction set and for AVX.
    template <bool harmonics> bool oscillateVoices(int count, float* contribution);
    template <bool harmonics> bool oscillate(int count, float* contribution);
    template <bool harmonics> bool oscillateWide(int count, float* contribution);
    template <bool harmonics> int renderTile(float* out, int count);
    void sumEight(const float* rows, float* sums) const;
    void sumEightWide(const float* rows, float* sums) const;
    void refreshFactor(std::size_t index);
    void sweepSilentVoices();
    void reanchor(std::size_t index);
    double phaseOf(std::size_t index) const;

    template <class T> using Lane = std::array<T, kVoiceCount>;

    // The voices, one array per field.
    Lane<bool> active{};
    Lane<bool> released{};
    Lane<int32_t> note{};
    Lane<int32_t> channel{};
    Lane<uint32_t> serial{};
    // The synthesizer's sample clock when the voice started: its phase is (clock - born) x increment.
    alignas(64) Lane<double> born{};
    alignas(64) Lane<double> increment{};
    alignas(64) Lane<float> envelope{};
    alignas(64) Lane<float> velocity{};

    // Per-sample working state: the phasor, the harmonic weights (0 where a harmonic would come
    // near half the sample rate), the velocity of active voices (0 for idle slots, so they add
    // nothing), and the level factor of this sample (1 for idle slots, so they never decay into
    // denormals).
    alignas(64) Lane<double> cosPhase{};
    alignas(64) Lane<double> sinPhase{};
    alignas(64) Lane<double> cosStep{};
    alignas(64) Lane<double> sinStep{};
    alignas(64) Lane<double> second{};
    alignas(64) Lane<double> third{};
    alignas(64) Lane<float> gain{};
    alignas(64) Lane<float> factor{};
    // Each voice's contribution to each sample of the tile being rendered, sample by sample.
    alignas(64) std::array<float, kTileSamples * kVoiceCount> contributions{};

    double rate = 48000.0;
    float sustain = 0.99995f;
    float release = 0.998f;
    float pluck = 0.99995f * 0.99995f * 0.99995f;
    bool pluckHeld = false; // held voices currently use the cubed factor
    uint32_t serials = 0;
    int activeCount = 0;
    int span = 0; // one past the highest active voice
    uint32_t anchorClock = 0;
    double clock = 0.0;         // samples rendered; exact in a double for far longer than any session
    bool wideAvailable = false; // the processor runs AVX
    bool wideVectors = false;   // the voice loop takes four doubles at a time
};

} // namespace brinmoor
