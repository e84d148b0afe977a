#include "SessionRounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace brinmoor {
namespace {

using namespace test;

// Slack for what a later round may touch beyond the first (heap pages around the blocks, a phrase
// replaced while the new one is read, the test framework's output): far below one proposal set of
// this size (~3 MiB), which is what a leak or an unbounded pool of sets would add.
constexpr long kSlackKiB = 512;

// Importing, generating and previewing the same 8192-note phrase again and again: from the second
// round on, proposal sets are built into the memory of replaced ones and the working memory of
// the first round is reused, so no round reaches a higher resident peak than the first.
TEST(SessionMemory, RoundsAfterTheFirstNeedNoMoreMemory) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("session-memory-" + std::to_string(getpid()) + ".mid"))
            .string();
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } removeAfterwards{path};
    ASSERT_TRUE(writeMidiFile(path, fullSizePhrase()));
    mapLargeBlocksAlways();
    AudioSession s;
    ASSERT_TRUE(resetPeakResident());
    ASSERT_TRUE(importGenerateAndPreview(s, path));
    const long firstRound = peakResidentKiB();
    ASSERT_GT(firstRound, 0);
    long laterRounds = 0;
    for (int round = 2; round <= 10; ++round) {
        ASSERT_TRUE(resetPeakResident());
        ASSERT_TRUE(importGenerateAndPreview(s, path)) << "round " << round;
        laterRounds = std::max(laterRounds, peakResidentKiB());
    }
    RecordProperty("first_round_peak_kib", static_cast<int>(firstRound));
    RecordProperty("later_rounds_peak_kib", static_cast<int>(laterRounds));
    EXPECT_LE(laterRounds, firstRound + kSlackKiB) << "first round " << firstRound << " KiB";
}

} // namespace
} // namespace brinmoor
