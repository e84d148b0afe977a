// SPDX-License-Identifier: ISC
#include "FileDragWindows.h"
#include "WideTextWindows.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>

namespace brinmoor {

HGLOBAL dropFilesFor(const std::string& utf8Path) {
    std::wstring wide;
    if (!widenUtf8(utf8Path, wide) || wide.find(L'\0') != std::wstring::npos) return nullptr;
    // Hosts take the name as a Windows path; some do not read '/' as a separator.
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    const std::size_t nameBytes = wide.size() * sizeof(wchar_t);
    const std::size_t bytes = sizeof(DROPFILES) + nameBytes + 2 * sizeof(wchar_t);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (block == nullptr) return nullptr;
    auto* header = static_cast<DROPFILES*>(::GlobalLock(block));
    if (header == nullptr) {
        ::GlobalFree(block);
        return nullptr;
    }
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    // The two closing NULs are already there: the block starts zeroed.
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), wide.data(), nameBytes);
    ::GlobalUnlock(block);
    return block;
}

} // namespace brinmoor
