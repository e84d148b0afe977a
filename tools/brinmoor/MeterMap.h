// SPDX-License-Identifier: ISC
#pragma once

#include "SongFile.h"

#include <cstdint>
#include <vector>

namespace brinmoor::cli {

// The bars of a song, numbered from 1, from its time-signature changes (4/4 until the first). A
// change starts a new bar where it stands, even in the middle of a bar, as notation programs do.
// Positions are in 1/32 ticks, so that bars of any meter start on whole units.
class MeterMap {
  public:
    static constexpr uint64_t kUnitsPerTick = 32;

    // `meters` in file order; changes at the same tick: the last one wins.
    MeterMap(uint32_t division, std::vector<SongMeter> meters);

    // Where bar `bar` (1 or more) starts, in units.
    uint64_t barStart(uint64_t bar) const;
    // The meter in force at `units`.
    SongMeter meterAt(uint64_t units) const;
    // Whether the meter changes after `from` and before `to`.
    bool changesWithin(uint64_t from, uint64_t to) const;

  private:
    struct Segment {
        uint64_t start;    // units
        uint64_t barUnits; // length of one bar
        uint64_t firstBar;
        SongMeter meter;
    };
    uint64_t unitsPerBar(const SongMeter& m) const;
    const Segment& segmentAt(uint64_t units) const;

    uint32_t division;
    std::vector<Segment> segments;
};

} // namespace brinmoor::cli
