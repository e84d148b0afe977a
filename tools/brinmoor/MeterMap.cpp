// SPDX-License-Identifier: ISC
#include "MeterMap.h"

#include <algorithm>

namespace brinmoor::cli {

// Builds segments in tick order: an implicit 4/4 at 0, then one segment per change. A new
// segment's first bar is the previous one's first bar plus the bars begun before the change,
// rounded up. At division 480, a 4/4 bar is 61440 units. A 3/4 change at tick 2400 (76800 units)
// rounds up to 2 bars, so it begins bar 3.
MeterMap::MeterMap(uint32_t division, std::vector<SongMeter> meters) : division(division) {
    std::stable_sort(meters.begin(), meters.end(),
                     [](const SongMeter& a, const SongMeter& b) { return a.tick < b.tick; });
    segments.push_back({0, unitsPerBar({0, 4, 4}), 1, {0, 4, 4}});
    for (const SongMeter& m : meters) {
        const uint64_t at = m.tick * kUnitsPerTick;
        Segment& last = segments.back();
        if (at == last.start) { // replaces the meter that starts here
            last.meter = m;
            last.barUnits = unitsPerBar(m);
            continue;
        }
        const uint64_t bars = (at - last.start + last.barUnits - 1) / last.barUnits; // a cut bar counts
        segments.push_back({at, unitsPerBar(m), last.firstBar + bars, m});
    }
}

uint64_t MeterMap::unitsPerBar(const SongMeter& m) const {
    // numerator × (4 / denominator) quarters; the denominator divides 32, so this is exact.
    return uint64_t(m.numerator) * 4 * division * kUnitsPerTick / uint64_t(m.denominator);
}

// Takes the last segment whose first bar is at most `bar` and counts whole bars from that
// segment's start, so bars after the last change keep its meter. `bar` must be 1 or more.
uint64_t MeterMap::barStart(uint64_t bar) const {
    const Segment* s = &segments.front();
    for (const Segment& candidate : segments)
        if (candidate.firstBar <= bar) s = &candidate;
    return s->start + (bar - s->firstBar) * s->barUnits;
}

// The last segment starting at or before `units` wins. This relies on the segments being in start
// order, as the constructor builds them.
const MeterMap::Segment& MeterMap::segmentAt(uint64_t units) const {
    const Segment* s = &segments.front();
    for (const Segment& candidate : segments)
        if (candidate.start <= units) s = &candidate;
    return *s;
}

SongMeter MeterMap::meterAt(uint64_t units) const {
    return segmentAt(units).meter;
}

// Strict at both ends: a change exactly at `from` is the excerpt's own meter, and a change at `to`
// begins after the excerpt.
bool MeterMap::changesWithin(uint64_t from, uint64_t to) const {
    for (const Segment& s : segments)
        if (s.start > from && s.start < to) return true;
    return false;
}

} // namespace brinmoor::cli
