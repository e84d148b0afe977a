// SPDX-License-Identifier: ISC
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The few file-system operations that MIDI import and export need, with one implementation per
// platform (FileSystemPosix.cpp, FileSystemWindows.cpp). Paths are UTF-8 everywhere; the Windows
// implementation converts them to UTF-16 for every call.
namespace brinmoor {

// Opens an existing file for reading raw bytes, like fopen(path, "rb"); nullptr when it cannot be
// opened. Never blocks on a named pipe without a writer.
std::FILE* openFileForReading(const std::string& path);

// Which file a path names: the volume (device) and the file's index (inode) on it.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
};
inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.index == b.index;
}

// Opens the file for reading and asks its identity; false when it cannot be opened or asked.
bool identifyFile(const std::string& path, FileIdentity& identity);

enum class NewFileOutcome {
    written,    // all bytes are on the disk and the file is closed
    notCreated, // nothing was created (the name exists, even as a symlink, or the folder refuses)
    incomplete, // the file exists but a write, the flush to disk or the close failed
};

// Creates a file that does not exist yet (never following a symlink at that name), writes every
// byte, flushes it to the disk and closes it.
NewFileOutcome writeNewFile(const std::string& path, const uint8_t* data, std::size_t size);

// Renames `from` over `to` in one step, replacing an existing file, and returns once the rename
// has reached the disk.
bool replaceFile(const std::string& from, const std::string& to);

bool removeFile(const std::string& path);

} // namespace brinmoor
