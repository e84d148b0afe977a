#pragma once

// Number writing and reading shared by the state texts.
//  - Writing goes through std::to_chars, which is locale-independent and gives, with general
//    format and a precision, the same bytes as printf's "%.12g" / "%.6g" at a fraction of the cost.
//  - Reading goes through a classic-locale input stream over the text in place, so each field
//    accepts exactly what `stream >> value` accepts (a leading '+' yes; "inf", "nan" no).

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <locale>
#include <streambuf>
#include <string_view>
#include <system_error>

namespace brinmoor::statetext {

// Longest outputs: "-1.23456789012e-308" (19), "-2147483648" (11), 2^64 - 1 (20).
constexpr std::size_t kMaxDoubleChars = 24;
constexpr std::size_t kMaxIntegerChars = 24;

inline char* writeDouble12(char* p, double value) {
    return std::to_chars(p, p + kMaxDoubleChars, value, std::chars_format::general, 12).ptr;
}

inline char* writeFloat6(char* p, float value) {
    return std::to_chars(p, p + kMaxDoubleChars, value, std::chars_format::general, 6).ptr;
}

template <typename Integer> char* writeInteger(char* p, Integer value) {
    return std::to_chars(p, p + kMaxIntegerChars, value).ptr;
}

// A read-only stream buffer over existing bytes (no copy of a text of up to 2 MB).
class ViewBuffer : public std::streambuf {
  public:
    explicit ViewBuffer(std::string_view text) {
        char* begin = const_cast<char*>(text.data()); // never written: no put area, no putback
        setg(begin, begin, begin + text.size());
    }
    // Bytes consumed so far.
    std::size_t consumed() const { return static_cast<std::size_t>(gptr() - eback()); }
};

// An input stream reading numbers with the classic "C" locale whatever the global locale.
class TextReader {
  public:
    explicit TextReader(std::string_view text) : buffer(text), stream(&buffer) {
        stream.imbue(std::locale::classic());
    }
    template <typename T> bool read(T& value) { return static_cast<bool>(stream >> value); }
    std::size_t consumed() const { return buffer.consumed(); }

  private:
    ViewBuffer buffer;
    std::istream stream;
};

} // namespace brinmoor::statetext
