// SPDX-License-Identifier: ISC
#include "InputFiles.h"

#include "UserError.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace brinmoor::cli {

namespace fs = std::filesystem;

namespace {

// Compares the extension case-insensitively, so "Tune.MID" and "a.Midi" count. A name with no
// extension does not.
bool isMidiName(const fs::path& p) {
    std::string ext = p.extension().u8string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".mid" || ext == ".midi";
}

} // namespace

// Arguments that are not folders are kept as given, even when missing. Each folder is walked
// recursively and its MIDI files are appended sorted by path. batch becomes true for several
// arguments or for any folder, even a folder with a single file.
InputFiles collectInputFiles(const std::vector<std::string>& arguments) {
    InputFiles input;
    input.batch = arguments.size() > 1;
    for (const std::string& argument : arguments) {
        const fs::path path = fs::u8path(argument);
        std::error_code ec;
        // With an error code, is_directory returns false on failure instead of throwing, so absent
        // or unreadable paths take the file branch.
        if (!fs::is_directory(path, ec)) {
            input.files.push_back(argument); // a missing file is refused when it is read
            continue;
        }
        input.batch = true;
        std::vector<std::string> found;
        // Unreadable subfolders are skipped rather than ending the whole batch.
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
        // An error opening or advancing the walk ends this folder's walk. Files found up to then
        // are kept.
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code fileError;
            if (it->is_regular_file(fileError) && isMidiName(it->path()))
                found.push_back(it->path().u8string());
        }
        if (found.empty()) throw UserError("No hay archivos .mid en " + argument + ".");
        std::sort(found.begin(), found.end());
        input.files.insert(input.files.end(), found.begin(), found.end());
    }
    return input;
}

// Tries the stem, then stem-2, stem-3 and so on, until the name is unused. For example,
// "a/tune.mid" with taken {"tune","tune-2"} gives "tune-3". The comparison is exact, and the
// result is added to `taken`, so callers pass one vector for all files.
std::string outputFolderName(const std::string& file, std::vector<std::string>& taken) {
    std::string stem = fs::u8path(file).stem().u8string();
    if (stem.empty()) stem = "frase";
    std::string name = stem;
    for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
        name = stem + "-" + std::to_string(n);
    taken.push_back(name);
    return name;
}

// `input` is assigned only on success. On failure it keeps its previous contents.
bool collectInputFiles(const std::vector<std::string>& arguments, InputFiles& input, std::ostream& err) {
    try {
        input = collectInputFiles(arguments);
        return true;
    } catch (const UserError& e) {
        err << e.what() << "\n";
        return false;
    }
}

} // namespace brinmoor::cli
