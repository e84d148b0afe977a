// SPDX-License-Identifier: ISC
#pragma once

// The plain-text report of what a DAW sees in a VST3 module, and of a short session with it:
// activation at 44.1 and 48 kHz, a few blocks, a state saved and restored into a fresh instance.

#include <string>

namespace brinmoor::vst3 {

// Throws std::runtime_error when the module cannot be loaded or instantiated.
std::string describeModule(const std::string& path);

} // namespace brinmoor::vst3
