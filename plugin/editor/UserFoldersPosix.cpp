// SPDX-License-Identifier: ISC
#include "UserFolders.h"

#include "DragFileNames.h"
#include "ExportNames.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace brinmoor {

// Answers the folder questions on POSIX from environment variables and the file system. The music
// folder reads the XDG user-dirs file and hands its text to musicFolderOf, the dragged folder
// comes from draggedMidiFolderOf, and folders and names are checked with mkdir, stat and lstat.
std::string userMusicFolder() {
    const char* home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string config;
    // Only an absolute XDG_CONFIG_HOME counts; otherwise $HOME/.config is used.
    if (configHome != nullptr && configHome[0] == '/')
        config = configHome;
    else if (home != nullptr && home[0] != '\0')
        config = std::string(home) + "/.config";
    std::string userDirs;
    // With no config folder, or a file that cannot be read, the text stays empty.
    if (!config.empty()) {
        std::ifstream file(config + "/user-dirs.dirs");
        std::ostringstream text;
        text << file.rdbuf();
        userDirs = text.str();
    }
    return musicFolderOf(userDirs, home, std::getenv("XDG_MUSIC_DIR"));
}

std::string draggedMidiFolder() {
    return draggedMidiFolderOf(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool makeFolders(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    // Makes each prefix that ends before a slash, then the whole path: for /a/b it tries /a, then
    // /a/b.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        // An existing prefix answers EEXIST and is passed over.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST also comes from a file of that name, so only a directory here counts as success.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool nameIsTaken(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as taken.
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace brinmoor
