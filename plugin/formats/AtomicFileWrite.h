// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brinmoor {

// Writes the bytes to a new temporary file beside the destination (UTF-8 path), flushes it to the
// disk and renames it over the destination in one step. On failure throws UserError with the
// user's message; the destination keeps its old contents and the temporary file is gone.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

// The temporary name used for one attempt: path + ".brinmoor-" + nanoseconds + ".tmp", where the
// nanoseconds come from a monotonic clock and grow with every call, even within one clock tick.
std::string temporaryPathFor(const std::string& path);

} // namespace brinmoor
