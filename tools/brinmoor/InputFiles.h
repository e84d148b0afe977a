// SPDX-License-Identifier: ISC
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace brinmoor::cli {

// The phrases a command works through: each argument is a file, or a folder whose .mid and .midi
// files (in its subfolders too) are taken in name order. Paths are UTF-8.
struct InputFiles {
    std::vector<std::string> files;
    bool batch = false; // more than one argument, or a folder: report as a table
};

// Throws UserError when a folder holds no MIDI file.
InputFiles collectInputFiles(const std::vector<std::string>& arguments);
// The same for a command: the refusal goes to `err`, and false is returned instead.
bool collectInputFiles(const std::vector<std::string>& arguments, InputFiles& input, std::ostream& err);

// A name for the file's own output folder, unique among those already handed out ("tune",
// "tune-2", ...).
std::string outputFolderName(const std::string& file, std::vector<std::string>& taken);

} // namespace brinmoor::cli
