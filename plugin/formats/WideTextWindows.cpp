// SPDX-License-Identifier: ISC
#include "WideTextWindows.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>

namespace brinmoor {

// Calls the API twice, first with a null buffer to get the length in UTF-16 units and then to fill
// the string; MB_ERR_INVALID_CHARS makes invalid UTF-8 fail, and sizes above INT_MAX are refused
// because the API takes an int.
bool widenUtf8(const std::string& utf8, std::wstring& wide) {
    wide.clear();
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return false;
    const int inLength = static_cast<int>(utf8.size());
    const int outLength =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength, nullptr, 0);
    if (outLength <= 0) return false;
    wide.resize(static_cast<std::size_t>(outLength));
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength, &wide[0], outLength) ==
        outLength)
        return true;
    // A short or failed second call must not leave partial text behind a false result.
    wide.clear();
    return false;
}

std::string utf8OfWide(const wchar_t* wide) {
    if (wide == nullptr) return std::string();
    // A length of -1 makes the call count the terminating NUL, so a result of 1 means empty text.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], bytes, nullptr, nullptr) != bytes)
        return std::string();
    utf8.pop_back(); // the terminating NUL the call counted
    return utf8;
}

} // namespace brinmoor
