// SPDX-License-Identifier: ISC
#pragma once

// Reads back the 32-bit float stereo WAV files `brinmoor render` writes, checking the header.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brinmoor::test {

struct Wav {
    uint32_t rate = 0;
    std::vector<float> left, right;
};

// Reads the whole file at once; checks report through gtest and return what could be read, so a
// bad header does not stop the caller.
inline Wav readWav(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    Wav w;
    // 58 bytes is the full header: RIFF (12), fmt with an 18-byte body (26), fact (12) and the
    // data chunk's tag and size (8).
    if (b.size() < 58) {
        ADD_FAILURE() << p << " is too short for a WAV file";
        return w;
    }
    // Little-endian; the top byte is widened before the 24-bit shift so it never lands in an int's
    // sign bit.
    auto u32 = [&](std::size_t at) {
        return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    };
    auto u16 = [&](std::size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 3);  // float
    EXPECT_EQ(u16(22), 2);  // stereo
    EXPECT_EQ(u16(34), 32); // bits
    w.rate = u32(24);
    const std::size_t data = 58;
    EXPECT_EQ(std::string(b.begin() + data - 8, b.begin() + data - 4), "data");
    // Each frame holds two 4-byte floats, so a data size of 384000 gives 48000 frames.
    const uint32_t frames = u32(data - 4) / 8;
    EXPECT_EQ(u32(46), frames); // fact chunk
    EXPECT_EQ(b.size(), data + std::size_t(frames) * 8);
    // The size bound stops the loop on a truncated file, since the failed EXPECT above does not
    // end the test.
    for (uint32_t i = 0; i < frames && data + i * 8 + 8 <= b.size(); ++i) {
        float l, r;
        std::memcpy(&l, &b[data + i * 8], 4);
        std::memcpy(&r, &b[data + i * 8 + 4], 4);
        w.left.push_back(l);
        w.right.push_back(r);
    }
    return w;
}

} // namespace brinmoor::test
