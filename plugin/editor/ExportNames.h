// SPDX-License-Identifier: ISC
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace brinmoor {

// Whether a path already ends in a MIDI file extension: ".mid" or ".midi" in any letter case.
bool hasMidiExtension(const std::string& path);

// The path as it is exported: unchanged with a MIDI extension, with ".mid" added otherwise.
std::string withMidiExtension(const std::string& path);

// The last component of a path (after the last '/' or '\\').
std::string fileNameOf(const std::string& path);

// The folder part of a path, without the final separator; empty for a bare name.
std::string folderOf(const std::string& path);

// The name, without folder and extension, an export gets when nobody chose one: the source file's
// name, the variant and, for a partial export, what it holds ("tema-cercana-melodia"). A phrase
// recorded from the keyboard has no source file and is called "grabacion".
std::string defaultExportStem(const std::string& sourcePath, float variation, int32_t exportMode);

// The first of folder/stem.mid, folder/stem-2.mid, folder/stem-3.mid ... that `taken` says is
// free; empty when all of the first thousand are taken.
std::string firstFreeExportPath(const std::string& folder, const std::string& stem,
                                const std::function<bool(const std::string&)>& taken);

// The user's music folder as the XDG user dirs give it: XDG_MUSIC_DIR from the user-dirs.dirs
// text when it sets one, else from the environment, else HOME/Music. A music folder set to HOME
// itself means "none" and also gives HOME/Music. Empty when HOME is unknown.
std::string musicFolderOf(const std::string& userDirsText, const char* home, const char* environmentMusicDir);

// The folder inside the music folder where exports go when there is no file dialog.
constexpr const char* kDefaultExportFolderName = "Brinmoor Assistant";

} // namespace brinmoor
