// SPDX-License-Identifier: ISC
#include "UserFolders.h"
#include "WideTextWindows.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

namespace brinmoor {

// Windows always shows its own save dialog, so no folder is ever chosen without one.
std::string userMusicFolder() {
    return std::string();
}

bool makeFolders(const std::string& path) {
    std::wstring wide;
    if (!widenUtf8(path, wide)) return false;
    // The shell's call takes backslashes only. It makes every missing parent; an existing folder answers
    // ERROR_ALREADY_EXISTS, so the folder's presence afterwards is the answer.
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    ::SHCreateDirectoryExW(nullptr, wide.c_str(), nullptr);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool nameIsTaken(const std::string& path) {
    std::wstring wide;
    if (!widenUtf8(path, wide)) return false;
    return ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Local application data: not roamed to other machines and never cleaned by the system.
std::string draggedMidiFolder() {
    wchar_t* local = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)))
        folder = utf8OfWide(local);
    ::CoTaskMemFree(local);
    if (folder.empty()) return folder;
    return folder + "\\Brinmoor Assistant\\Dragged MIDI";
}

} // namespace brinmoor
