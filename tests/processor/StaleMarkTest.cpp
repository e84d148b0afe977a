// SPDX-License-Identifier: ISC
// A setting change racing the worker that publishes a generation: every order in which their
// operations on `revision` and `settingsDirty` can interleave must leave the proposals stale.

#include "StaleMark.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brinmoor {
namespace {

// The shared values, and the change's operations waiting to run between the worker's.
struct Race {
    int32_t revision = 7;
    bool dirty = true; // the settings the job was started with were stale too
    std::vector<std::function<void()>> changeOps;
    std::vector<std::size_t> changeAt; // before which of the worker's operations each change op runs
    std::size_t workerOps = 0;
    std::size_t nextChangeOp = 0;

    void runChangeOpsDue() {
        while (nextChangeOp < changeOps.size() && changeAt[nextChangeOp] <= workerOps)
            changeOps[nextChangeOp++]();
    }
    void beforeWorkerOp() {
        runChangeOpsDue();
        ++workerOps;
    }
    void finish() {
        workerOps = SIZE_MAX;
        runChangeOpsDue();
    }
};

// The worker's side: each load and store lets the due change operations run first.
struct WorkerCounter {
    Race* race;
    int32_t load() const {
        race->beforeWorkerOp();
        return race->revision;
    }
};
struct WorkerFlag {
    Race* race;
    void store(bool value) {
        race->beforeWorkerOp();
        race->dirty = value;
    }
};

// The change's side: records its operations in the order markSettingsStale does them.
struct ChangeCounter {
    Race* race;
    void fetch_add(int32_t n) {
        race->changeOps.push_back([r = race, n] { r->revision += n; });
    }
};
struct ChangeFlag {
    Race* race;
    void store(bool value) {
        race->changeOps.push_back([r = race, value] { r->dirty = value; });
    }
};

TEST(StaleMark, AChangeDuringTheWorkersCheckIsNeverLost) {
    // The worker does at most three operations; the change's two can fall before any of them or
    // after the last, in order.
    constexpr std::size_t kPlaces = 4;
    for (std::size_t first = 0; first <= kPlaces; ++first) {
        for (std::size_t second = first; second <= kPlaces; ++second) {
            Race race;
            const int32_t start = race.revision;
            ChangeCounter changeCounter{&race};
            ChangeFlag changeFlag{&race};
            markSettingsStale(changeCounter, changeFlag);
            ASSERT_EQ(race.changeOps.size(), 2u);
            race.changeAt = {first, second};

            WorkerCounter workerCounter{&race};
            WorkerFlag workerFlag{&race};
            clearStaleUnlessChanged(workerCounter, workerFlag, start);
            race.finish();

            SCOPED_TRACE("change ops before worker ops " + std::to_string(first) + " and " +
                         std::to_string(second));
            EXPECT_EQ(race.revision, start + 1);
            EXPECT_TRUE(race.dirty) << "the change was lost: stale proposals pass for current ones";
        }
    }
}

TEST(StaleMark, WithoutAChangeThePublishedProposalsAreCurrent) {
    Race race;
    WorkerCounter counter{&race};
    WorkerFlag flag{&race};
    clearStaleUnlessChanged(counter, flag, race.revision);
    EXPECT_FALSE(race.dirty);

    Race moved;
    WorkerCounter movedCounter{&moved};
    WorkerFlag movedFlag{&moved};
    clearStaleUnlessChanged(movedCounter, movedFlag, moved.revision - 1); // changed while it ran
    EXPECT_TRUE(moved.dirty);
}

} // namespace
} // namespace brinmoor
