// SPDX-License-Identifier: ISC
#include "Commands.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

// The words after the program's name as UTF-8, the encoding every path in the product uses. On
// Windows `argv` is in the local code page, so the words are taken from the wide command line.
std::vector<std::string> commandWords(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> words;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string word(bytes > 0 ? std::size_t(bytes) : 1, '\0');
        if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &word[0], bytes, nullptr, nullptr);
        word.resize(word.size() - 1); // the terminating NUL
        words.push_back(word);
    }
    LocalFree(wide);
    return words;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

} // namespace

int main(int argc, char** argv) {
    try {
        return brinmoor::cli::runCommandLine(commandWords(argc, argv), std::cout, std::cerr);
    } catch (const std::exception& e) {
        // Anything the commands did not expect (out of memory, say) is still a clean refusal.
        std::cerr << e.what() << "\n";
        return brinmoor::cli::kExitRefused;
    }
}
