// SPDX-License-Identifier: ISC
#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it at the end.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace brinmoor::test {

class ScratchFolder {
  public:
    ScratchFolder() {
        // mkdtemp replaces the six trailing X characters inside the buffer itself and creates the
        // folder, so the pattern has to be a writable std::string, and only after success does it
        // become the stored path.
        std::string pattern = (std::filesystem::temp_directory_path() / "brinmoor-formats-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
        path_ = pattern;
    }
    // The error_code overload of remove_all reports failures instead of throwing them, so a folder
    // that cannot be removed never makes the destructor throw; the error is simply dropped.
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copies are deleted because every copy's destructor would remove the same folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // Joins with a plain "/" and does not check that the name exists, so it also serves for files
    // not yet written.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        // directory_iterator gives entries in no fixed order, hence the sort; it throws
        // filesystem_error if the folder is gone.
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The stream is checked once after the write: a file that failed to open leaves it failed as
    // well, so both cases throw.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Reads every byte to end of file; an empty file yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace brinmoor::test
