// SPDX-License-Identifier: ISC
#include "ExportNames.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace brinmoor {

namespace {

// Only the text is lowercased, so suffix must be given in lowercase. "tema.MID" matches ".mid".
bool endsWithIgnoringCase(const std::string& text, const char* suffix) {
    const std::string tail(suffix);
    if (text.size() < tail.size()) return false;
    const std::size_t from = text.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[from + i])) != tail[i]) return false;
    return true;
}

// Accepts both '/' and '\\', so either kind of path splits.
std::size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

// The value of one NAME="value" line of user-dirs.dirs, with $HOME replaced; empty when absent.
std::string userDirsValue(const std::string& text, const std::string& name, const std::string& home) {
    // Blank lines and '#' comment lines are skipped after leading blanks.
    std::istringstream lines(text);
    std::string line;
    std::string found;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // name must be followed directly by '=', so XDG_MUSIC_DIRX= does not match.
        if (line.compare(start, name.size() + 1, name + "=") != 0) continue;
        std::string value = line.substr(start + name.size() + 1);
        const std::size_t end = value.find_last_not_of(" \t\r");
        value = end == std::string::npos ? std::string() : value.substr(0, end + 1);
        // Quotes are removed only when the value both starts and ends with one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded. Any other variable stays literal.
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        found = value; // the last assignment wins, as when the file is sourced
    }
    return found;
}

// Stops at one character, so "/" survives as the root.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

bool hasMidiExtension(const std::string& path) {
    return endsWithIgnoringCase(path, ".mid") || endsWithIgnoringCase(path, ".midi");
}

std::string withMidiExtension(const std::string& path) {
    return hasMidiExtension(path) ? path : path + ".mid";
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = lastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = lastSeparator(path);
    if (slash == std::string::npos) return std::string();
    // A path directly under the root keeps "/": "/x" gives "/".
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string defaultExportStem(const std::string& sourcePath, float variation, int32_t exportMode) {
    static const char* const kVariants[] = {"original", "cercana", "alternativa", "explorar"};
    static const char* const kModes[] = {"", "-melodia", "-acordes"};
    std::string stem = fileNameOf(sourcePath);
    // Cuts from the last '.', so "tema.MID" becomes "tema".
    if (hasMidiExtension(stem)) stem.erase(stem.rfind('.'));
    if (stem.empty()) stem = "grabacion";
    // NaN and infinity map to 0. The value is clamped to 0..3 and then truncated, so 1.9 gives
    // "cercana".
    const float clamped = std::isfinite(variation) ? std::fmin(std::fmax(variation, 0.0f), 3.0f) : 0.0f;
    stem += '-';
    stem += kVariants[static_cast<int>(clamped)];
    // A mode outside 0..2 adds no suffix.
    if (exportMode >= 0 && exportMode <= 2) stem += kModes[exportMode];
    return stem;
}

std::string firstFreeExportPath(const std::string& folder, const std::string& stem,
                                const std::function<bool(const std::string&)>& taken) {
    // An empty folder gives a bare relative name, and a trailing '/' is not doubled.
    const std::string base = folder.empty() || folder.back() == '/' ? folder + stem : folder + "/" + stem;
    for (int n = 1; n <= 1000; ++n) {
        // For folder "/m" and stem "tema", the tries are "/m/tema.mid", "/m/tema-2.mid",
        // "/m/tema-3.mid" and so on.
        const std::string candidate = n == 1 ? base + ".mid" : base + "-" + std::to_string(n) + ".mid";
        if (!taken(candidate)) return candidate;
    }
    return std::string();
}

std::string musicFolderOf(const std::string& userDirsText, const char* home,
                          const char* environmentMusicDir) {
    // Without HOME, no music folder can be formed.
    if (home == nullptr || *home == '\0') return std::string();
    const std::string homeFolder = withoutTrailingSlashes(home);
    std::string music = userDirsValue(userDirsText, "XDG_MUSIC_DIR", homeFolder);
    if (music.empty() && environmentMusicDir != nullptr) music = environmentMusicDir;
    music = withoutTrailingSlashes(music);
    // Covers three cases: a relative value, an empty one, and one equal to HOME. With HOME
    // "/home/u/" and the value "$HOME", the result is "/home/u/Music".
    if (music.empty() || music.front() != '/' || music == homeFolder) music = homeFolder + "/Music";
    return music;
}

} // namespace brinmoor
