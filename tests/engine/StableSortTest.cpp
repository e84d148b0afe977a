// SPDX-License-Identifier: ISC
#include "StableSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using namespace brinmoor;

namespace {

// A key with few values, so ties are everywhere, and the original position to see their order.
using Item = std::pair<int, int>;

// Compares the key alone, so items with equal keys are ties, and their second member, the index
// they were created at, shows afterwards whether the sort kept them in their first order.
bool byKey(const Item& a, const Item& b) {
    return a.first < b.first;
}

} // namespace

TEST(StableSortInScratch, GivesExactlyWhatTheStandardStableSortGives) {
    struct Case {
        const char* what;
        int count;
        int keys;
        // Chooses how the input is arranged before the sort under test: 3 first sorts ascending
        // and then makes 20 random swaps.
        int presorted; // 0 random, 1 ascending, 2 descending, 3 ascending with a few swaps
    };
    // Key counts of 1 and 3 force ties almost everywhere, while 1 << 30 makes ties rare without
    // ruling them out; the counts 23, 24 and 25 sit on either side of the size the case names call
    // one run.
    const Case cases[] = {
        {"empty", 0, 4, 0},
        {"one", 1, 4, 0},
        {"two reversed", 2, 4, 2},
        {"below a run", 23, 5, 0},
        {"one run", 24, 5, 0},
        {"just above", 25, 5, 0},
        {"many ties", 1000, 3, 0},
        {"all equal", 500, 1, 0},
        {"no ties", 4097, 1 << 30, 0},
        {"in order", 3000, 50, 1},
        {"reversed", 3000, 50, 2},
        {"nearly in order", 5000, 400, 3},
        {"reversed, no ties", 777, 1 << 30, 2},
    };
    // A fixed seed gives the same inputs on every run, so a failure reproduces; the one scratch
    // vector is kept across all cases, so each later case starts with whatever the call before
    // left in it.
    std::mt19937 random(3);
    std::vector<Item> scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Item> items;
        for (int i = 0; i < c.count; ++i)
            items.emplace_back(static_cast<int>(random() % static_cast<unsigned>(c.keys)), i);
        if (c.presorted == 1 || c.presorted == 3) std::stable_sort(items.begin(), items.end(), byKey);
        if (c.presorted == 2)
            std::stable_sort(items.begin(), items.end(),
                             [](const Item& a, const Item& b) { return b.first < a.first; });
        if (c.presorted == 3)
            for (int k = 0; k < 20; ++k)
                std::swap(items[random() % items.size()], items[random() % items.size()]);
        // The expected order comes from std::stable_sort on the same input, so equality checks
        // both the key order and the order within each run of equal keys.
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(), byKey);
        stableSortInScratch(items, scratch, byKey);
        EXPECT_EQ(items, expected);
    }
}
