// SPDX-License-Identifier: ISC
#pragma once

// A folder of its own for a fuzzer whose input reaches the file system (import and export
// commands). Every path the input can name is confined to it: values are rewritten into it where
// the fuzzer builds them, no byte '/' reaches the plug-in where the fuzzer cannot tell paths apart,
// and the process works inside the folder so relative names land there too. The paths on the
// command line (corpus folders, -artifact_prefix=...) are made absolute first, so they still name
// what the caller meant.

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <limits.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brinmoor::fuzz {

class Sandbox {
  public:
    // Call from LLVMFuzzerInitialize with its arguments.
    void enter(int* argc, char*** argv) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) std::abort();
        for (int i = 1; i < *argc; ++i)
            (*argv)[i] = absolute((*argv)[i], cwd);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brinmoor-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        if (chdir(folder.c_str()) != 0) std::abort();
        std::atexit([] { instance().removeAll(); });
    }

    const std::string& path() const { return folder; }

    // A path inside the folder made of any text: separators become '_', so it names one entry.
    std::string inside(const std::string& name) const { return folder + "/" + flattened(name); }

    // The text with every '/' (and NUL) replaced, for inputs the plug-in may read as a path.
    static std::string flattened(std::string text) {
        for (char& c : text)
            if (c == '/' || c == '\0') c = '_';
        return text;
    }

    // Files the fuzzer itself put there and keeps between inputs.
    void keep(const std::string& name) { kept.insert(name); }

    // Removes everything else the last input left (exported files, temporary files).
    void clean() const {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) return;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || kept.count(name) != 0) continue;
            const std::string full = folder + "/" + name;
            struct stat st;
            if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                rmdir(full.c_str());
            else
                unlink(full.c_str());
        }
        closedir(dir);
    }

    static Sandbox& instance() {
        static Sandbox sandbox;
        return sandbox;
    }

  private:
    void removeAll() {
        if (folder.empty()) return;
        kept.clear();
        clean();
        rmdir(folder.c_str());
    }

    static char* absolute(char* arg, const char* cwd) {
        std::string text = arg;
        std::string prefix;
        if (text.rfind("-artifact_prefix=", 0) == 0 || text.rfind("-exact_artifact_path=", 0) == 0 ||
            text.rfind("-dict=", 0) == 0) {
            prefix = text.substr(0, text.find('=') + 1);
            text = text.substr(prefix.size());
        } else if (!text.empty() && text[0] == '-') {
            return arg;
        }
        if (text.empty() || text[0] == '/') return arg;
        const std::string full = prefix + cwd + "/" + text;
        return strdup(full.c_str()); // lives as long as the process, as argv does
    }

    std::string folder;
    std::set<std::string> kept;
};

} // namespace brinmoor::fuzz
