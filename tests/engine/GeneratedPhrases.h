// SPDX-License-Identifier: ISC
#pragma once

// Seeded random phrases and settings for property tests and benchmarks.

#include "ParameterIndex.h"
#include "ProposalSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace brinmoor::test {

// The settings a fresh plug-in starts with.
inline GenerationSettings defaultSettings() {
    GenerationSettings s;
    s.values[kKey] = 0.0f;
    s.values[kScale] = 1.0f;
    s.values[kCorrect] = 100.0f;
    s.values[kQuantize] = 70.0f;
    s.values[kSwing] = 0.0f;
    s.values[kLength] = 100.0f;
    s.values[kPreserve] = 80.0f;
    s.values[kStyle] = 0.0f;
    s.values[kChords] = 0.0f;
    s.values[kSeed] = 1.0f;
    s.values[kTempo] = 100.0f;
    return s;
}

// Any settings a user could reach, fractional amounts included.
inline GenerationSettings generatedSettings(std::mt19937& rng) {
    auto uniform = [&rng](double lo, double hi) {
        return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(rng));
    };
    auto pick = [&rng](int lo, int hi) {
        return static_cast<float>(std::uniform_int_distribution<int>(lo, hi)(rng));
    };
    GenerationSettings s = defaultSettings();
    s.values[kKey] = pick(0, 11);
    s.values[kScale] = pick(0, 3);
    s.values[kCorrect] = rng() % 4 == 0 ? pick(0, 1) * 100.0f : uniform(0, 100);
    s.values[kQuantize] = rng() % 4 == 0 ? pick(0, 1) * 100.0f : uniform(0, 100);
    s.values[kSwing] = rng() % 2 == 0 ? 0.0f : uniform(0, 60);
    s.values[kLength] = uniform(25, 175);
    s.values[kPreserve] = rng() % 4 == 0 ? pick(0, 1) * 100.0f : uniform(0, 100);
    s.values[kStyle] = pick(0, 3);
    s.values[kChords] = pick(0, 1);
    s.values[kSeed] = pick(0, 9999);
    s.values[kTempo] = uniform(30, 240);
    return s;
}

// Kinds of phrase the generator makes.
enum class PhraseKind {
    Melody,     // a tune: mostly sequential notes, some chords and long tones, on three channels
    Crowded,    // few pitches, starts bunched within and around the 0.001-beat tolerance
    OnePitch,   // every note on the same pitch and channel, all starting together and overlapping
    ChordDense, // short, non-overlapping notes everywhere so that every bar wants a chord
};

// Plays `count` notes of the given kind; ids 0..count-1 in start order as after an import.
inline Phrase generatedPhrase(std::mt19937& rng, std::size_t count, PhraseKind kind = PhraseKind::Melody) {
    Phrase p;
    p.tempo = 100.0;
    std::uniform_int_distribution<int> velocity(1, 127);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double span = std::min(250.0, std::max(4.0, static_cast<double>(count) / 4.0));
    for (std::size_t i = 0; i < count; ++i) {
        Note n;
        n.velocity = velocity(rng);
        switch (kind) {
        case PhraseKind::Melody:
            n.start = span * unit(rng);
            if (rng() % 3 != 0) n.start = std::round(n.start * 8.0) / 8.0; // played close to a grid
            n.length = rng() % 10 == 0 ? 0.5 + 20.0 * unit(rng) : 0.05 + unit(rng);
            n.pitch = 48 + static_cast<int32_t>(rng() % 36);
            n.channel = static_cast<int32_t>(rng() % 3);
            break;
        case PhraseKind::Crowded: {
            static const double offsets[] = {0.0, 0.0005, 0.001, 0.0010000001, 0.002, 0.25, 0.5};
            n.start = std::floor(span * unit(rng)) + offsets[rng() % 7];
            n.length = rng() % 4 == 0 ? 1e-6 : 0.001 + 4.0 * unit(rng);
            n.pitch = 60 + static_cast<int32_t>(rng() % 3);
            n.channel = static_cast<int32_t>(rng() % 2);
            break;
        }
        case PhraseKind::OnePitch:
            n.start = 0.0;
            n.length = 16.0;
            n.pitch = 60;
            n.channel = 0;
            break;
        case PhraseKind::ChordDense: {
            const double step = 250.0 / static_cast<double>(count);
            n.start = step * static_cast<double>(i);
            n.length = step * 0.9;
            n.pitch = 36 + static_cast<int32_t>(rng() % 60);
            n.channel = 0;
            break;
        }
        }
        n.start = std::min(n.start, 250.0);
        n.length = std::min(n.length, 256.0 - n.start);
        p.notes.push_back(n);
    }
    std::stable_sort(p.notes.begin(), p.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < p.notes.size(); ++i)
        p.notes[i].id = static_cast<uint32_t>(i);
    static const int32_t meters[][2] = {{4, 4}, {3, 4}, {6, 8}, {1, 16}, {7, 8}, {5, 4}, {2, 2}};
    const auto& meter = meters[rng() % 7];
    p.meterNumerator = kind == PhraseKind::ChordDense ? 1 : meter[0];
    p.meterDenominator = kind == PhraseKind::ChordDense ? 16 : meter[1];
    return p;
}

// About `share` of the phrase's ids, chosen at random.
inline std::set<uint32_t> someIds(std::mt19937& rng, const Phrase& p, double share) {
    std::set<uint32_t> ids;
    std::bernoulli_distribution take(share);
    for (const Note& n : p.notes)
        if (take(rng)) ids.insert(n.id);
    return ids;
}

} // namespace brinmoor::test
