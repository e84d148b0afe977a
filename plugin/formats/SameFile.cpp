// SPDX-License-Identifier: ISC
#include "SameFile.h"

#include "FileSystem.h"

namespace brinmoor {

// An empty path never matches, not even another empty path; identical text matches without
// touching the file system.
bool isSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    FileIdentity first, second;
    // Both paths must be identified; if either lookup fails, the answer is false.
    return identifyFile(a, first) && identifyFile(b, second) && first == second;
}

} // namespace brinmoor
