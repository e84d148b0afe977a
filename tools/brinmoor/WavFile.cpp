#include "WavFile.h"

#include <cstring>

namespace brinmoor::cli {

namespace {
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putTag(std::vector<uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}
} // namespace

std::vector<uint8_t> buildWavFileBytes(const std::vector<float>& samples, uint32_t sampleRate) {
    const uint32_t dataBytes = uint32_t(samples.size() * sizeof(float));
    std::vector<uint8_t> b;
    b.reserve(58 + dataBytes);
    putTag(b, "RIFF");
    // Float samples want the 18-byte format chunk and a fact chunk (frames per channel).
    put32(b, 4 + 26 + 12 + 8 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 18);
    put16(b, 3); // IEEE float
    put16(b, 2);
    put32(b, sampleRate);
    put32(b, sampleRate * 2 * 4);
    put16(b, 2 * 4);
    put16(b, 32);
    put16(b, 0); // no extension
    putTag(b, "fact");
    put32(b, 4);
    put32(b, uint32_t(samples.size() / 2));
    putTag(b, "data");
    put32(b, dataBytes);
    for (float s : samples) {
        uint32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        put32(b, bits);
    }
    return b;
}

} // namespace brinmoor::cli
