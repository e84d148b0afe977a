// SPDX-License-Identifier: ISC
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace brinmoor {

// A stable sort that works in caller-owned scratch memory, so a build that runs again and again
// allocates nothing once the scratch has grown. A stable sort's result is fully determined by the
// order it sorts by, so this gives exactly what std::stable_sort gives.
//
// Runs already in order (the usual case: proposals come out of the placement nearly sorted) are
// kept as they are; short stretches are extended by insertion to kMinRun, then runs are merged in
// pairs, back and forth between `items` and `scratch`.
template <typename T, typename Less>
void stableSortInScratch(std::vector<T>& items, std::vector<T>& scratch, Less less) {
    constexpr std::size_t kMinRun = 24;
    const std::size_t n = items.size();
    if (n < 2) return;
    std::size_t firstDescent = 1;
    while (firstDescent < n && !less(items[firstDescent], items[firstDescent - 1]))
        ++firstDescent;
    if (firstDescent == n) return;

    // Run boundaries are not stored (that would need more memory): each pass finds them again.
    T* a = items.data();
    if (scratch.size() < n) scratch.resize(n);
    T* b = scratch.data();

    // Pass 0: make every run at least kMinRun long (or up to the end) by insertion.
    std::size_t begin = 0;
    while (begin < n) {
        std::size_t end = begin + 1;
        while (end < n && !less(a[end], a[end - 1]))
            ++end;
        const std::size_t target = std::min(n, std::max(end, begin + kMinRun));
        for (; end < target; ++end) {
            T value = a[end];
            std::size_t k = end;
            while (k > begin && less(value, a[k - 1])) {
                a[k] = a[k - 1];
                --k;
            }
            a[k] = value;
        }
        begin = target;
    }

    // Merge neighbouring runs until one is left. A run ends where the next element is smaller.
    auto runEnd = [&](const T* data, std::size_t from) {
        std::size_t end = from + 1;
        while (end < n && !less(data[end], data[end - 1]))
            ++end;
        return end;
    };
    for (;;) {
        std::size_t from = 0;
        std::size_t runs = 0;
        while (from < n) {
            const std::size_t mid = runEnd(a, from);
            const std::size_t to = mid < n ? runEnd(a, mid) : n;
            // std::merge takes from the first range on ties: stable.
            std::merge(a + from, a + mid, a + mid, a + to, b + from, less);
            from = to;
            ++runs;
        }
        std::swap(a, b);
        if (runs == 1) break;
    }
    if (a != items.data()) std::copy(a, a + n, items.data());
}

} // namespace brinmoor
