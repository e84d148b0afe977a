// SPDX-License-Identifier: ISC
#pragma once

// A broken invariant ends the run as a crash, so libFuzzer keeps the input that broke it; the
// message, when given, says which invariant it was.

#include <cstdio>

namespace brinmoor::fuzz {

inline void require(bool condition, const char* what = nullptr) {
    if (condition) return;
    if (what != nullptr) std::fprintf(stderr, "fuzzer invariant broken: %s\n", what);
    __builtin_trap();
}

} // namespace brinmoor::fuzz
