// SPDX-License-Identifier: ISC
#pragma once

// A fresh folder with a non-ASCII name under the system's temporary folder, removed with
// everything in it at the end. It is set up and inspected through std::filesystem, never through
// the file layer under test, and hands out UTF-8 paths as the plug-in receives them.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace brinmoor::test {

namespace fs = std::filesystem;

inline fs::path pathOf(const std::string& utf8) {
    return fs::u8path(utf8);
}

class NonAsciiFolder {
  public:
    NonAsciiFolder() {
        std::random_device entropy;
        std::mt19937_64 pick(
            entropy() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() / pathOf("brinmoor ñandú-" + std::to_string(pick() % 1000000000u));
            if (fs::create_directory(candidate)) {
                path_ = candidate.u8string();
                return;
            }
        }
        throw std::runtime_error("cannot create a scratch folder");
    }
    ~NonAsciiFolder() {
        std::error_code ignored;
        fs::remove_all(pathOf(path_), ignored);
    }
    NonAsciiFolder(const NonAsciiFolder&) = delete;
    NonAsciiFolder& operator=(const NonAsciiFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // UTF-8 names of the entries in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(pathOf(path_)))
            names.push_back(e.path().filename().u8string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace brinmoor::test
