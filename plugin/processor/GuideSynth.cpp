// SPDX-License-Identifier: ISC
#include "GuideSynth.h"

#include <algorithm>
#include <cmath>

// AVX doubles the doubles per instruction of the voice loop. Without FMA the compiler contracts
// nothing, so both builds of the loop round every operation alike and give the same samples.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define BRINMOOR_GUIDE_AVX 1
#else
#define BRINMOOR_GUIDE_AVX 0
#endif

#if BRINMOOR_GUIDE_AVX
#include <immintrin.h>
#endif

namespace brinmoor {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kHeldSeconds = 1.8;
constexpr double kReleaseSeconds = 0.045;
constexpr double kSilentLevel = 3e-5;
constexpr double kHarmonicLimit = 2.8; // radians per sample; keeps harmonics clear of Nyquist
constexpr float kVoiceGain = 0.14f;

// The smallest float that is not below 3e-5 when compared in double: a float comparison with it
// ends a voice on exactly the same sample as the double comparison would.
float silentThreshold() {
    float t = static_cast<float>(kSilentLevel);
    if (static_cast<double>(t) < kSilentLevel) t = std::nextafter(t, 1.0f);
    return t;
}
const float kSilentBelow = silentThreshold();

} // namespace

GuideSynth::GuideSynth() {
#if BRINMOOR_GUIDE_AVX
    __builtin_cpu_init();
    wideAvailable = __builtin_cpu_supports("avx") != 0;
#endif
    wideVectors = wideAvailable;
    gain.fill(0.0f);
    factor.fill(1.0f);
    cosPhase.fill(1.0);
    cosStep.fill(1.0);
}

bool GuideSynth::useWideVectors(bool wanted) {
    wideVectors = wanted && wideAvailable;
    return wideVectors;
}

GuideVoice GuideSynth::voice(int index) const {
    const auto i = static_cast<std::size_t>(index);
    GuideVoice v;
    v.active = active[i];
    v.released = released[i];
    v.note = note[i];
    v.channel = channel[i];
    v.serial = serial[i];
    v.phase = phaseOf(i);
    v.increment = increment[i];
    v.envelope = envelope[i];
    v.velocity = velocity[i];
    return v;
}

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

void GuideSynth::refreshFactor(std::size_t i) {
    if (!active[i])
        factor[i] = 1.0f;
    else if (released[i])
        factor[i] = release;
    else
        factor[i] = pluckHeld ? pluck : sustain;
}

void GuideSynth::startVoice(int32_t newNote, int32_t newChannel, int32_t newVelocity) {
    std::size_t i = kVoiceCount;
    for (std::size_t k = 0; k < kVoiceCount; ++k) {
        if (!active[k]) {
            i = k;
            break;
        }
    }
    if (i == kVoiceCount) {
        i = 0;
        for (std::size_t k = 1; k < kVoiceCount; ++k)
            if (envelope[k] < envelope[i]) i = k;
    } else {
        ++activeCount;
        if (static_cast<int>(i) >= span) span = static_cast<int>(i) + 1;
    }

    active[i] = true;
    released[i] = false;
    note[i] = newNote;
    channel[i] = newChannel;
    velocity[i] = static_cast<float>(newVelocity) / 127.0f;
    envelope[i] = 1.0f;
    serial[i] = ++serials;
    born[i] = clock;
    increment[i] = kTwoPi * 440.0 * std::pow(2.0, (newNote - 69) / 12.0) / rate;

    cosPhase[i] = 1.0;
    sinPhase[i] = 0.0;
    cosStep[i] = std::cos(increment[i]);
    sinStep[i] = std::sin(increment[i]);
    second[i] = 2.0 * increment[i] < kHarmonicLimit ? 0.28 : 0.0;
    third[i] = 3.0 * increment[i] < kHarmonicLimit ? 0.12 : 0.0;
    gain[i] = velocity[i];
    refreshFactor(i);
}

void GuideSynth::releaseVoice(int32_t releasedNote, int32_t releasedChannel) {
    std::size_t oldest = kVoiceCount;
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        if (active[i] && !released[i] && note[i] == releasedNote && channel[i] == releasedChannel &&
            (oldest == kVoiceCount || serial[i] < serial[oldest]))
            oldest = i;
    }
    if (oldest != kVoiceCount) {
        released[oldest] = true;
        refreshFactor(oldest);
    }
}

void GuideSynth::releaseAll() {
    // Voices above the span are idle: nothing to release there (this runs every sample while muted).
    for (std::size_t i = 0; i < static_cast<std::size_t>(span); ++i) {
        released[i] = true;
        refreshFactor(i);
    }
}

void GuideSynth::silenceAll() {
    active.fill(false);
    gain.fill(0.0f);
    factor.fill(1.0f);
    activeCount = 0;
    span = 0;
}

double GuideSynth::phaseOf(std::size_t i) const {
    return std::fmod((clock - born[i]) * increment[i], kTwoPi);
}

void GuideSynth::reanchor(std::size_t i) {
    if (!active[i]) return;
    const double p = phaseOf(i);
    cosPhase[i] = std::cos(p);
    sinPhase[i] = std::sin(p);
}

void GuideSynth::sweepSilentVoices() {
    for (std::size_t i = 0; i < static_cast<std::size_t>(span); ++i) {
        if (active[i] && envelope[i] < kSilentBelow) {
            active[i] = false;
            gain[i] = 0.0f;
            factor[i] = 1.0f;
            --activeCount;
        }
    }
    while (span > 0 && !active[static_cast<std::size_t>(span) - 1])
        --span;
}

// The voice loop is the synthesizer's whole cost: let GCC vectorise it at the shipped -O2 too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif
// One sample of every voice below count, without branches, each voice's share written to
// contribution. Returns whether a voice fell silent.
template <bool harmonics>
inline __attribute__((always_inline)) bool GuideSynth::oscillateVoices(int count, float* contribution) {
    int fellSilent = 0;
    for (int k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double sine = sinPhase[i];
        const double cosine = cosPhase[i];
        // Each partial is rounded to float on its own, as three separate sines would be.
        float s = static_cast<float>(sine);
        if (harmonics) {
            const double sine2 = 2.0 * sine * cosine;         // sin 2x
            const double sine3 = 2.0 * cosine * sine2 - sine; // sin 3x
            s += static_cast<float>(second[i] * sine2);
            s += static_cast<float>(third[i] * sine3);
        }
        cosPhase[i] = cosine * cosStep[i] - sine * sinStep[i];
        sinPhase[i] = sine * cosStep[i] + cosine * sinStep[i];

        const float level = envelope[i];
        contribution[k] = s * level * gain[i] * kVoiceGain;
        const float next = level * factor[i];
        envelope[i] = next;
        fellSilent |= static_cast<int>(level >= kSilentBelow) & static_cast<int>(next < kSilentBelow);
    }
    return fellSilent != 0;
}

template <bool harmonics> bool GuideSynth::oscillate(int count, float* contribution) {
    return oscillateVoices<harmonics>(count, contribution);
}

#if BRINMOOR_GUIDE_AVX
template <bool harmonics>
__attribute__((target("avx"))) bool GuideSynth::oscillateWide(int count, float* contribution) {
    return oscillateVoices<harmonics>(count, contribution);
}
#else
template <bool harmonics> bool GuideSynth::oscillateWide(int count, float* contribution) {
    return oscillateVoices<harmonics>(count, contribution);
}
#endif

// The sums of eight consecutive rows of contributions (eight samples), each over the voices below
// span in pool order.
void GuideSynth::sumEight(const float* rows, float* sums) const {
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f, s5 = 0.0f, s6 = 0.0f, s7 = 0.0f;
    for (int k = 0; k < span; ++k) {
        const float* column = rows + k;
        s0 += column[0 * kVoiceCount];
        s1 += column[1 * kVoiceCount];
        s2 += column[2 * kVoiceCount];
        s3 += column[3 * kVoiceCount];
        s4 += column[4 * kVoiceCount];
        s5 += column[5 * kVoiceCount];
        s6 += column[6 * kVoiceCount];
        s7 += column[7 * kVoiceCount];
    }
    sums[0] = s0;
    sums[1] = s1;
    sums[2] = s2;
    sums[3] = s3;
    sums[4] = s4;
    sums[5] = s5;
    sums[6] = s6;
    sums[7] = s7;
}

#if BRINMOOR_GUIDE_AVX
// The same sums with one vector lane per sample: each block of eight voices is transposed so that
// one vector holds one voice's share of the eight samples, and the vectors are added voice after
// voice, which is the same order of additions in every lane.
__attribute__((target("avx"))) void GuideSynth::sumEightWide(const float* rows, float* sums) const {
    __m256 acc = _mm256_setzero_ps();
    int k = 0;
    for (; k + 8 <= span; k += 8) {
        const float* block = rows + k;
        const __m256 r0 = _mm256_loadu_ps(block + 0 * kVoiceCount);
        const __m256 r1 = _mm256_loadu_ps(block + 1 * kVoiceCount);
        const __m256 r2 = _mm256_loadu_ps(block + 2 * kVoiceCount);
        const __m256 r3 = _mm256_loadu_ps(block + 3 * kVoiceCount);
        const __m256 r4 = _mm256_loadu_ps(block + 4 * kVoiceCount);
        const __m256 r5 = _mm256_loadu_ps(block + 5 * kVoiceCount);
        const __m256 r6 = _mm256_loadu_ps(block + 6 * kVoiceCount);
        const __m256 r7 = _mm256_loadu_ps(block + 7 * kVoiceCount);
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
        const __m256 t1 = _mm256_unpackhi_ps(r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps(r2, r3);
        const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
        const __m256 t4 = _mm256_unpacklo_ps(r4, r5);
        const __m256 t5 = _mm256_unpackhi_ps(r4, r5);
        const __m256 t6 = _mm256_unpacklo_ps(r6, r7);
        const __m256 t7 = _mm256_unpackhi_ps(r6, r7);
        const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
        acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(u0, u4, 0x20)); // voice k
        acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(u1, u5, 0x20));
        acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(u2, u6, 0x20));
        acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(u3, u7, 0x20));
        acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(u0, u4, 0x31)); // voice k + 4
        acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(u1, u5, 0x31));
        acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(u2, u6, 0x31));
        acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(u3, u7, 0x31));
    }
    _mm256_storeu_ps(sums, acc);
    for (; k < span; ++k)
        for (int m = 0; m < 8; ++m)
            sums[m] += rows[m * kVoiceCount + k];
}
#else
void GuideSynth::sumEightWide(const float* rows, float* sums) const {
    sumEight(rows, sums);
}
#endif

// Up to count samples with the voices as they stand; a sample in which a voice fell silent ends the
// tile, so the voice is swept before the next sample as it would be sample by sample. Returns the
// number of samples rendered.
template <bool harmonics> int GuideSynth::renderTile(float* out, int count) {
    int rendered = 0;
    bool fellSilent = false;
    while (rendered < count && !fellSilent) {
        float* row = &contributions[static_cast<std::size_t>(rendered) * kVoiceCount];
        fellSilent = wideVectors ? oscillateWide<harmonics>(span, row) : oscillate<harmonics>(span, row);
        ++rendered;
    }
    // Each sample sums its voices in pool order, one addition after the other; eight samples at a
    // time keep eight such chains going side by side in registers. Rows past the tile hold earlier
    // tiles' values: their sums are computed and dropped.
    static_assert(kTileSamples % 8 == 0, "whole groups of eight rows");
    for (int j = 0; j < rendered; j += 8) {
        const float* rows = &contributions[static_cast<std::size_t>(j) * kVoiceCount];
        float sums[8];
        if (wideVectors)
            sumEightWide(rows, sums);
        else
            sumEight(rows, sums);
        const int n = std::min(8, rendered - j);
        for (int m = 0; m < n; ++m)
            out[j + m] = sums[m] / (std::fabs(sums[m]) * 0.25f + 1.0f);
    }
    if (fellSilent) sweepSilentVoices();
    return rendered;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

float GuideSynth::renderSample(int sound) {
    float y = 0.0f;
    renderBlock(sound, &y, 1);
    return y;
}

void GuideSynth::renderBlock(int sound, float* out, int count) {
    const bool pluckNow = sound == kPluck;
    if (pluckNow != pluckHeld && activeCount > 0) {
        pluckHeld = pluckNow;
        for (std::size_t i = 0; i < kVoiceCount; ++i)
            refreshFactor(i);
    }
    const bool harmonics = sound == kPianoGuide || sound == kPluck;
    int done = 0;
    while (done < count) {
        if (activeCount == 0) {
            std::fill(out + done, out + count, 0.0f);
            return;
        }
        // One voice is re-anchored every tile-length of samples (each of the 64 every 2048 samples,
        // one sincos at a time): a tile starts on a tick of that clock and ends before its next turn.
        const auto every = static_cast<uint32_t>(kTileSamples);
        if (++anchorClock % every == 0) reanchor((anchorClock / every) % kVoiceCount);
        const int room = static_cast<int>(every - anchorClock % every);
        const int n = std::min(count - done, room);
        const int rendered = harmonics ? renderTile<true>(out + done, n) : renderTile<false>(out + done, n);
        anchorClock += static_cast<uint32_t>(rendered - 1);
        clock += static_cast<double>(rendered);
        done += rendered;
    }
}

} // namespace brinmoor
