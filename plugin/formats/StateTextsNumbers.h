#pragma once

// Number writing and reading shared by the state texts.
//  - Writing goes through std::to_chars, which is locale-independent and gives, with general
//    format and a precision, the same bytes as printf's "%.12g" / "%.6g" at a fraction of the cost.
//  - Reading accepts exactly what a classic-locale `stream >> value` accepts (a leading '+' yes;
//    "inf", "nan" no). The plain tokens the writers produce (digits, or digits '.' digits, ended
//    by whitespace or the end of the text) are read directly; anything else goes to the stream,
//    which stays the reference for every unusual case (signs, exponents, overflow, failures).

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <locale>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <type_traits>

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
    const char* cursor() const { return gptr(); }
    const char* end() const { return egptr(); }
    void moveTo(const char* p) { setg(eback(), const_cast<char*>(p), egptr()); }
};

// The reference reader: every number through a classic-locale input stream.
class StreamTextReader {
  public:
    explicit StreamTextReader(std::string_view text) : buffer(text), stream(&buffer) {
        stream.imbue(std::locale::classic());
    }
    template <typename T> bool read(T& value) { return static_cast<bool>(stream >> value); }
    std::size_t consumed() const { return buffer.consumed(); }

  private:
    ViewBuffer buffer;
    std::istream stream;
};

namespace detail {

// The classic locale's white space.
inline bool isClassicSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// A token the fast path reads must end here: anything else may continue the stream's token.
inline bool endsToken(const char* p, const char* end) {
    return p == end || isClassicSpace(*p);
}

// Unsigned digits only, short enough that no type overflows. Returns the end of the token, or
// nullptr when the stream must decide.
template <typename T> const char* readPlainInteger(const char* p, const char* end, T& value) {
    constexpr int maxDigits = sizeof(T) >= 8 ? 18 : 9;
    const char* const first = p;
    uint64_t v = 0;
    while (p != end && isDigit(*p) && p - first < maxDigits)
        v = v * 10 + static_cast<uint64_t>(*p++ - '0');
    if (p == first || !endsToken(p, end)) return nullptr;
    value = static_cast<T>(v);
    return p;
}

// Digits, optionally '.' and digits, with no sign or exponent and short enough that the value
// is neither huge nor tiny. from_chars rounds correctly like strtod, so the bytes are the same.
inline const char* readPlainDouble(const char* p, const char* end, double& value) {
    constexpr std::ptrdiff_t maxChars = 32;
    const char* const first = p;
    while (p != end && isDigit(*p))
        ++p;
    if (p == first) return nullptr;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        while (p != end && isDigit(*p))
            ++p;
        if (p == fraction) return nullptr;
    }
    if (p - first > maxChars || !endsToken(p, end)) return nullptr;
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(first, p, v);
    if (r.ec != std::errc() || r.ptr != p) return nullptr;
    value = v;
    return p;
}

template <typename T>
constexpr bool kHasPlainReading = std::is_same_v<T, double> || std::is_same_v<T, int32_t> ||
                                  std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>;

} // namespace detail

// Reads numbers with the classic "C" locale whatever the global locale, with the same results,
// failures and stopping places as StreamTextReader.
class TextReader {
  public:
    explicit TextReader(std::string_view text) : buffer(text), stream(&buffer) {
        stream.imbue(std::locale::classic());
    }
    template <typename T> bool read(T& value) {
        if constexpr (detail::kHasPlainReading<T>) {
            if (stream.rdstate() == std::ios_base::goodbit) {
                const char* p = buffer.cursor();
                const char* const end = buffer.end();
                while (p != end && detail::isClassicSpace(*p))
                    ++p;
                // Skipped white space is what the stream would skip too before the same token.
                buffer.moveTo(p);
                if (p != end) {
                    T v{};
                    const char* next = nullptr;
                    if constexpr (std::is_same_v<T, double>)
                        next = detail::readPlainDouble(p, end, v);
                    else
                        next = detail::readPlainInteger(p, end, v);
                    if (next != nullptr) {
                        buffer.moveTo(next);
                        if (next == end) stream.setstate(std::ios_base::eofbit);
                        value = v;
                        return true;
                    }
                }
            }
        }
        return static_cast<bool>(stream >> value);
    }
    std::size_t consumed() const { return buffer.consumed(); }

  private:
    ViewBuffer buffer;
    std::istream stream;
};

} // namespace brinmoor::statetext
