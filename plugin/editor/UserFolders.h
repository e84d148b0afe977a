// SPDX-License-Identifier: ISC
#pragma once

#include <string>

namespace brinmoor {

// The few questions about the user's folders that the editor asks when it saves without a dialog.
// One implementation per platform (UserFoldersPosix.cpp, UserFoldersWindows.cpp); paths are UTF-8.

// The user's music folder (XDG user dirs, else ~/Music); empty when it cannot be told.
std::string userMusicFolder();

// The per-user folder that files dragged out of the window are written to, one the system does not
// clean behind the user's back: $XDG_DATA_HOME/Brinmoor Assistant/Dragged MIDI (else
// ~/.local/share/...) on POSIX, %LOCALAPPDATA%\Brinmoor Assistant\Dragged MIDI on Windows. Empty
// when it cannot be told; not created here.
std::string draggedMidiFolder();

// Creates the folder and any missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

// Whether something (a file, a folder, a link, even a dangling one) already has this name.
bool nameIsTaken(const std::string& path);

} // namespace brinmoor
