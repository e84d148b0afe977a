// SPDX-License-Identifier: ISC
#include "ScratchFolder.h"
#include "SessionRounds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brinmoor {
namespace {

using namespace test;

// Slack for the peak: Linux takes it from its running resident counters, which per CPU may lag
// the true count by up to 31 pages either way (about 250 KiB on two cores), so two peaks can
// differ by this much with no change in what the process holds. Still far below one proposal set
// of this size (~3 MiB), which is what a leak or an unbounded pool of sets would add.
constexpr long kSlackKiB = 512;
// What is resident between rounds is counted exactly, page by page. After the first round it stays
// the same to the page here (at most one page of small blocks moves in the heap); four pages of
// slack leave room for another C library's small-block bookkeeping, against about 250 KiB that a
// heap fragmented by each round's working memory used to keep.
constexpr long kRestSlackKiB = 16;

// Importing, generating and previewing the same 8192-note phrase again and again: from the second
// round on, proposal sets are built into the memory of replaced ones and the working memory of
// the first round is reused, so no round reaches a higher resident peak than the first, and none
// ends holding more than the first.
TEST(SessionMemory, RoundsAfterTheFirstNeedNoMoreMemory) {
    const ScratchFolder folder("brinmoor-session-memory");
    const std::string path = folder / "phrase.mid";
    ASSERT_TRUE(writeMidiFile(path, fullSizePhrase()));
    mapLargeBlocksAlways();
    AudioSession s;
    ASSERT_TRUE(resetPeakResident());
    ASSERT_TRUE(importGenerateAndPreview(s, path));
    const long firstRound = peakResidentKiB();
    const long afterFirstRound = residentKiB();
    ASSERT_GT(firstRound, 0);
    ASSERT_GT(afterFirstRound, 0);
    long laterRounds = 0;
    long afterLaterRounds = 0;
    for (int round = 2; round <= 10; ++round) {
        ASSERT_TRUE(resetPeakResident());
        ASSERT_TRUE(importGenerateAndPreview(s, path)) << "round " << round;
        laterRounds = std::max(laterRounds, peakResidentKiB());
        afterLaterRounds = std::max(afterLaterRounds, residentKiB());
    }
    RecordProperty("first_round_peak_kib", static_cast<int>(firstRound));
    RecordProperty("later_rounds_peak_kib", static_cast<int>(laterRounds));
    RecordProperty("after_first_round_kib", static_cast<int>(afterFirstRound));
    RecordProperty("after_later_rounds_kib", static_cast<int>(afterLaterRounds));
    EXPECT_LE(laterRounds, firstRound + kSlackKiB) << "first round " << firstRound << " KiB";
    EXPECT_LE(afterLaterRounds, afterFirstRound + kRestSlackKiB)
        << "resident after the first round " << afterFirstRound << " KiB";
}

} // namespace
} // namespace brinmoor
