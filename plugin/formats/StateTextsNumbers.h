// SPDX-License-Identifier: ISC
#pragma once

// Number writing and reading shared by the state texts.
//  - Writing goes through std::to_chars, which is locale-independent and gives, with general
//    format and a precision, the same bytes as printf's "%.12g" / "%.6g" at a fraction of the cost.
//  - Reading accepts exactly what a classic-locale `stream >> value` accepts (a leading '+' yes;
//    "inf", "nan" no). The plain tokens the writers produce (digits, or digits '.' digits, ended
//    by whitespace or the end of the text) are read directly; anything else goes to the stream,
//    which stays the reference for every unusual case (signs, exponents, overflow, failures).

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

namespace detail {

constexpr uint64_t kPowersOfTen[] = {1ull,
                                     10ull,
                                     100ull,
                                     1000ull,
                                     10000ull,
                                     100000ull,
                                     1000000ull,
                                     10000000ull,
                                     100000000ull,
                                     1000000000ull,
                                     10000000000ull,
                                     100000000000ull,
                                     1000000000000ull,
                                     10000000000000ull,
                                     100000000000000ull,
                                     1000000000000000ull,
                                     10000000000000000ull};

// 1e-4 .. 1e12 as doubles, for the first guess of a decimal exponent.
constexpr double kDoublePowersOfTen[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1,  1e2,  1e3, 1e4,
                                         1e5,  1e6,  1e7,  1e8,  1e9, 1e10, 1e11, 1e12};

// Two ASCII digits for each number 0..99.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The twelve significant digits of a positive normal double, correctly rounded (ties to even) as
// printf rounds the exact binary value, and its decimal exponent X (value ~ d.ddd x 10^X). Only
// for -4 <= X <= 11, the range "%.12g" writes without an exponent; returns false outside it.
// value = m x 2^-k exactly, with k in 13..66 in that range; value x 10^(11 - X) = m x 10^(11 - X)
// / 2^k, whose numerator stays below 2^103, so the quotient and the remainder are exact.
inline bool twelveDigits(double value, uint64_t& digits, int& exponent) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    // 2^-14 < 1e-4 and 2^40 > 1e12: everything in range has a biased exponent in 1009..1063.
    if (biased < 1009 || biased > 1063) return false;
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int k = 1075 - biased;
    // The decimal exponent from the binary one (floor(e x log10 2), at most one too small) and
    // one comparison; a wrong guess (possible only right at a power of ten, as the powers below
    // 1 are rounded) is caught by the digit count and corrected.
    int x = ((biased - 1023) * 78913) >> 18;
    if (x + 1 >= -4 && x + 1 <= 12 && value >= kDoublePowersOfTen[x + 1 + 4]) ++x;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int scale = 11 - x;
        if (scale < 0 || scale > 16) return false;
        const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[scale];
        uint64_t q = static_cast<uint64_t>(product >> k);
        if (q < kPowersOfTen[11]) {
            --x;
            continue;
        }
        if (q >= kPowersOfTen[12]) {
            ++x;
            continue;
        }
        const unsigned __int128 remainder = product & ((static_cast<unsigned __int128>(1) << k) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (k - 1);
        if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
        if (q == kPowersOfTen[12]) { // rounded up to the next power of ten
            q = kPowersOfTen[11];
            ++x;
        }
        if (x < -4 || x > 11) return false;
        digits = q;
        exponent = x;
        return true;
    }
    return false;
}

} // namespace detail

// The same bytes as printf's "%.12g" (and std::to_chars' general format with precision 12). The
// values phrases hold, positive and between 1e-4 and 1e12, are written from exactly rounded
// integer digits; zero and everything else go through std::to_chars.
inline char* writeDouble12(char* p, double value) {
    uint64_t digits = 0;
    int exponent = 0;
    if (!detail::twelveDigits(value, digits, exponent)) {
        if (value == 0.0 && !std::signbit(value)) {
            *p = '0';
            return p + 1;
        }
        return std::to_chars(p, p + kMaxDoubleChars, value, std::chars_format::general, 12).ptr;
    }
    char text[12];
    uint32_t halves[2] = {static_cast<uint32_t>(digits / 1000000), static_cast<uint32_t>(digits % 1000000)};
    for (int h = 0; h < 2; ++h) {
        uint32_t six = halves[h];
        for (int pair = 2; pair >= 0; --pair) {
            std::memcpy(text + 6 * h + 2 * pair, detail::kDigitPairs + 2 * (six % 100), 2);
            six /= 100;
        }
    }
    int last = 11; // the last digit written: trailing zeros are dropped
    while (last > 0 && text[last] == '0')
        --last;
    if (exponent >= 0) {
        const int whole = exponent + 1;
        std::memcpy(p, text, static_cast<std::size_t>(whole));
        p += whole;
        if (last >= whole) {
            *p++ = '.';
            const int fraction = last + 1 - whole;
            std::memcpy(p, text + whole, static_cast<std::size_t>(fraction));
            p += fraction;
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *p++ = '0';
        std::memcpy(p, text, static_cast<std::size_t>(last + 1));
        p += last + 1;
    }
    return p;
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
