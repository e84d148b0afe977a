// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>
#include <vector>

namespace brinmoor::cli {

// A RIFF/WAVE file of 32-bit float stereo samples (interleaved left, right).
std::vector<uint8_t> buildWavFileBytes(const std::vector<float>& interleavedStereo, uint32_t sampleRate);

} // namespace brinmoor::cli
