// SPDX-License-Identifier: ISC
#include "Scale.h"

#include <initializer_list>

namespace brinmoor {

namespace {

// One bit per semitone above the tonic.
constexpr uint32_t maskOf(std::initializer_list<int> intervals) {
    uint32_t mask = 0;
    // {0, 3, 5, 7, 10} sets bits 0, 3, 5, 7 and 10.
    for (int i : intervals)
        mask |= 1u << i;
    return mask;
}

constexpr uint32_t kMajorMask = maskOf({0, 2, 4, 5, 7, 9, 11});
constexpr uint32_t kNaturalMinorMask = maskOf({0, 2, 3, 5, 7, 8, 10});
constexpr uint32_t kDorianMask = maskOf({0, 2, 3, 5, 7, 9, 10});
constexpr uint32_t kMinorPentatonicMask = maskOf({0, 3, 5, 7, 10});

uint32_t scaleMask(int32_t scale) {
    switch (scale) {
    case kMajor:
        return kMajorMask;
    case kNaturalMinor:
        return kNaturalMinorMask;
    case kDorian:
        return kDorianMask;
    // Any scale value other than the three above reads as minor pentatonic.
    default:
        return kMinorPentatonicMask;
    }
}

bool inRange(int32_t pitch) {
    return pitch >= kLowestPitch && pitch <= kHighestPitch;
}

} // namespace

bool isInScale(int32_t pitch, int32_t key, int32_t scale) {
    // Wider arithmetic so that no key or pitch value can overflow; the class is taken in 0..11.
    int64_t pc = (static_cast<int64_t>(pitch) - static_cast<int64_t>(key)) % 12;
    // With pitch 2 and key 5, (2 − 5) % 12 is −3, which becomes class 9.
    if (pc < 0) pc += 12;
    return (scaleMask(scale) >> pc) & 1u;
}

int32_t snapToScale(int32_t pitch, int32_t key, int32_t scale, bool preferUp) {
    // Searches outward up to 11 semitones and skips either side that leaves the pitch range. The
    // pitch comes back unchanged if nothing fits.
    for (int32_t d = 0; d <= 11; ++d) {
        const int32_t down = pitch - d;
        const int32_t up = pitch + d;
        bool downFits = false;
        if (down < kLowestPitch) {
            if (up > kHighestPitch) continue;
        } else {
            downFits = isInScale(down, key, scale);
            if (up > kHighestPitch) {
                if (downFits) return down;
                continue;
            }
        }
        const bool upFits = isInScale(up, key, scale);
        // In C major (key 0), pitch 61 finds both 60 and 62 at distance 1, returning 60, or 62
        // when preferUp.
        if (downFits && upFits) return preferUp ? up : down;
        if (downFits) return down;
        if (upFits) return up;
    }
    return pitch;
}

int32_t stepInScale(int32_t pitch, int32_t steps, int32_t key, int32_t scale) {
    // Steps count scale degrees from the note snapped down. In C major, 61 one step up becomes 60
    // and then 62.
    int32_t current = snapToScale(pitch, key, scale, false);
    if (steps == 0) return current;
    const int32_t direction = steps > 0 ? 1 : -1;
    const int64_t count = steps > 0 ? static_cast<int64_t>(steps) : -static_cast<int64_t>(steps);
    for (int64_t s = 0; s < count; ++s) {
        bool moved = false;
        // Scans for the next pitch in the scale, stopping at kLowestPitch or kHighestPitch.
        for (int32_t p = current + direction; inRange(p); p += direction) {
            if (isInScale(p, key, scale)) {
                current = p;
                moved = true;
                break;
            }
        }
        if (!moved) break; // at the edge of the range every further step is spent as well
    }
    return current;
}

} // namespace brinmoor
