// SPDX-License-Identifier: ISC
#include "KeyDetection.h"

#include "Scale.h"

#include <algorithm>

namespace brinmoor {

namespace {

// Scores all 24 major and natural-minor keys against the phrase and keeps the first highest.
// In-scale notes add their weight, out-of-scale notes subtract 1.6 times it, and notes on the
// tonic add a small bonus.
constexpr double kInScaleWeight = 1.0;
constexpr double kOutOfScaleWeight = -1.6;
constexpr double kTonicBonus = 0.12;
constexpr double kLongestWeighedLength = 2.0;

int32_t pitchClass(int32_t pitch) {
    // % keeps the sign of a negative pitch, so -1 gives -1, moved to 11.
    const int32_t pc = pitch % 12;
    return pc < 0 ? pc + 12 : pc;
}

} // namespace

DetectedKey detectKey(const Phrase& phrase) {
    DetectedKey best;
    double bestScore = -1e30;
    for (const int32_t mode : {kMajor, kNaturalMinor}) {
        for (int32_t tonic = 0; tonic < 12; ++tonic) {
            double score = 0.0;
            for (const Note& n : phrase.notes) {
                // For example, velocity 127 held 3 beats weighs 2.0, and velocity 64 held 1 beat
                // weighs about 0.5.
                const double w =
                    static_cast<double>(n.velocity) * std::min(n.length, kLongestWeighedLength) / 127.0;
                score += isInScale(n.pitch, tonic, mode) ? w * kInScaleWeight : w * kOutOfScaleWeight;
                if (pitchClass(n.pitch) == tonic) score += w * kTonicBonus;
            }
            // Strict > keeps the earlier key on a tie, so an empty phrase yields C major.
            if (score > bestScore) {
                bestScore = score;
                best.tonic = tonic;
                best.scale = mode;
            }
        }
    }
    return best;
}

} // namespace brinmoor
