// SPDX-License-Identifier: ISC
#include "UserFolders.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace brinmoor {

// Windows always shows its own save dialog, so no folder is ever chosen without one.
std::string userMusicFolder() {
    return std::string();
}

bool makeFolders(const std::string&) {
    return false;
}

bool nameIsTaken(const std::string& path) {
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, &wide[0], n);
    return ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace brinmoor
