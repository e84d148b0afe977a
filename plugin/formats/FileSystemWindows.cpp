// SPDX-License-Identifier: ISC
#include "FileSystem.h"
#include "WideTextWindows.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

namespace brinmoor {

namespace {

// WriteFile takes a DWORD count, so the buffer goes out in chunks of at most 0x40000000 bytes.
bool writeAll(HANDLE file, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        // A write that reports success but zero bytes is a failure; retrying it could loop
        // forever.
        if (!::WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

std::FILE* openFileForReading(const std::string& path) {
    std::wstring wide;
    // A path that widenUtf8 rejects fails the same way as a file that cannot be opened.
    if (!widenUtf8(path, wide)) return nullptr;
    return ::_wfopen(wide.c_str(), L"rb");
}

bool identifyFile(const std::string& path, FileIdentity& identity) {
    std::wstring wide;
    if (!widenUtf8(path, wide)) return false;
    HANDLE file =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!ok) return false;
    identity.volume = info.dwVolumeSerialNumber;
    // The 64-bit file index arrives as two 32-bit halves; the high half is shifted into the upper
    // bits.
    identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

NewFileOutcome writeNewFile(const std::string& path, const uint8_t* data, std::size_t size) {
    std::wstring wide;
    if (!widenUtf8(path, wide)) return NewFileOutcome::notCreated;
    // CREATE_NEW fails on any existing name, a symbolic link included, so nothing is followed.
    HANDLE file =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return NewFileOutcome::notCreated;
    bool ok = writeAll(file, data, size);
    // The data is flushed to the disk before the close, so "written" means on the disk, not just
    // handed to the system.
    ok = ok && ::FlushFileBuffers(file) != 0;
    // A failed close counts as an incomplete write even after a good flush.
    if (!::CloseHandle(file)) ok = false;
    return ok ? NewFileOutcome::written : NewFileOutcome::incomplete;
}

bool replaceFile(const std::string& from, const std::string& to) {
    std::wstring wideFrom, wideTo;
    if (!widenUtf8(from, wideFrom) || !widenUtf8(to, wideTo)) return false;
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has reached the disk;
    // MOVEFILE_REPLACE_EXISTING lets it overwrite the destination.
    return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const std::string& path) {
    std::wstring wide;
    if (!widenUtf8(path, wide)) return false;
    return ::DeleteFileW(wide.c_str()) != 0;
}

} // namespace brinmoor
