// SPDX-License-Identifier: ISC
#include "Progress.h"

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace brinmoor::cli {

namespace {

// Progress is drawn only when stderr is a terminal, so redirected error output gets no carriage
// returns.
bool standardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

constexpr std::size_t kShortestBatch = 2; // one file needs no progress
constexpr std::size_t kWidestLine = 78;

} // namespace

// Disabled for fewer than two files or when stderr is not a terminal. show and the destructor then
// print nothing.
Progress::Progress(std::size_t total)
    : total(total), enabled(total >= kShortestBatch && standardErrorIsTerminal()) {}

// Overwrites the last line with spaces and returns to its start, so later output begins on a blank
// line.
Progress::~Progress() {
    if (!enabled || lastWidth == 0) return;
    std::fprintf(stderr, "\r%*s\r", int(lastWidth), "");
    std::fflush(stderr);
}

// Rewrites one line in place with \r: index 0 of 12 shows "[1/12] file". Lines over 78 characters
// are cut to 75 plus "...". A shorter line is padded to the previous width so no old characters
// remain.
void Progress::show(std::size_t index, const std::string& file) {
    if (!enabled) return;
    std::string line = "[" + std::to_string(index + 1) + "/" + std::to_string(total) + "] " + file;
    if (line.size() > kWidestLine) line = line.substr(0, kWidestLine - 3) + "...";
    const std::size_t width = line.size();
    if (width < lastWidth) line.append(lastWidth - width, ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    lastWidth = line.size();
}

} // namespace brinmoor::cli
