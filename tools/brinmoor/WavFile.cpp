// SPDX-License-Identifier: ISC
#include "WavFile.h"

#include <cstring>

namespace brinmoor::cli {

namespace {

// Writes little-endian fields into a buffer sized up front (no growth, one allocation).
class ByteWriter {
  public:
    explicit ByteWriter(uint8_t* at) : out(at) {}
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            *out++ = uint8_t(v >> (8 * i));
    }
    void u16(uint16_t v) {
        *out++ = uint8_t(v);
        *out++ = uint8_t(v >> 8);
    }
    void tag(const char* text) {
        std::memcpy(out, text, 4);
        out += 4;
    }

  private:
    uint8_t* out;
};

constexpr std::size_t kHeaderBytes = 58;

} // namespace

std::vector<uint8_t> buildWavFileBytes(const std::vector<float>& samples, uint32_t sampleRate) {
    const uint32_t dataBytes = uint32_t(samples.size() * sizeof(float));
    std::vector<uint8_t> b(kHeaderBytes + dataBytes);
    ByteWriter w(b.data());
    w.tag("RIFF");
    // Float samples want the 18-byte format chunk and a fact chunk (frames per channel).
    w.u32(4 + 26 + 12 + 8 + dataBytes);
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(18);
    w.u16(3); // IEEE float
    w.u16(2);
    w.u32(sampleRate);
    w.u32(sampleRate * 2 * 4);
    w.u16(2 * 4);
    w.u16(32);
    w.u16(0); // no extension
    w.tag("fact");
    w.u32(4);
    w.u32(uint32_t(samples.size() / 2));
    w.tag("data");
    w.u32(dataBytes);
    for (float s : samples) {
        uint32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        w.u32(bits);
    }
    return b;
}

} // namespace brinmoor::cli
