// SPDX-License-Identifier: ISC
#pragma once

// A folder of a test's own: a fresh name under the system's temporary folder (TMPDIR, TEMP),
// created atomically so two runs at once never share it, and removed with everything in it at the
// end.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace brinmoor::test {

class ScratchFolder {
  public:
    // `prefix` names the test in the folder's name (UTF-8), for whoever finds one left behind.
    explicit ScratchFolder(const std::string& prefix = "brinmoor-test") {
        std::random_device entropy;
        std::mt19937_64 pick(
            entropy() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                base / std::filesystem::u8path(prefix + "-" + std::to_string(pick() % 1000000000000u));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) { // false: the name was taken
                folder_ = candidate;
                path_ = candidate.u8string();
                return;
            }
        }
        throw std::runtime_error("cannot create a scratch folder under " + base.u8string());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, UTF-8, without a trailing separator.
    const std::string& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_; }
    // A name inside the folder, UTF-8.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Names of the entries in the folder (UTF-8), sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().u8string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path folder_;
    std::string path_;
};

// One folder for the whole test program, removed when the program ends: for helpers that hand out
// paths of files they write.
inline const ScratchFolder& programScratchFolder() {
    static const ScratchFolder folder("brinmoor-test-program");
    return folder;
}

} // namespace brinmoor::test
