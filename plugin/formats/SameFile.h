// SPDX-License-Identifier: ISC
#pragma once

#include <string>

namespace brinmoor {

// True when both UTF-8 paths name one existing file: the same text, or the same volume and file
// index (a hard link, a symlink, another spelling). A path that cannot be opened is never the same.
bool isSameFile(const std::string& a, const std::string& b);

} // namespace brinmoor
