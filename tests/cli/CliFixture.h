// SPDX-License-Identifier: ISC
#pragma once

// Runs the built `brinmoor` executable the way a user's script would: one scratch folder per test,
// the command's exit code, standard output and standard error.

#include "MidiFileWriter.h"
#include "Music.h"
#include "Phrase.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace brinmoor::test {

namespace fs = std::filesystem;

struct CommandResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> readBytes(const fs::path& p) {
    const std::string s = readText(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

inline void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class BrinmoorCli : public ::testing::Test {
  protected:
    std::unique_ptr<ScratchFolder> scratch; // this test's own folder
    fs::path dir;

    void SetUp() override {
        scratch = std::make_unique<ScratchFolder>(
            std::string("brinmoor-cli-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir = scratch->folder();
    }
    void TearDown() override { scratch.reset(); }

    CommandResult brinmoor(const std::string& args) {
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        const std::string cmd = std::string("'") + BRINMOOR_CLI + "' " + args + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        CommandResult r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readText(out);
        r.err = readText(err);
        return r;
    }

    // A phrase written as a .mid by the product's own writer.
    fs::path midi(const std::string& name, const Phrase& phrase) {
        const fs::path p = dir / name;
        writeBytes(p, buildMidiFileBytes(phrase, kExportAll));
        return p;
    }
};

// A loosely played phrase in G major with an out-of-key note and a held chord.
inline Phrase looseTuneInG() {
    return phraseOf({{0.02, 0.9, 67, 90},
                     {1.05, 0.45, 71, 80},
                     {1.48, 0.5, 74, 84},
                     {2.03, 0.9, 72, 76},
                     {3.0, 0.95, 73, 70}, // C#: out of key
                     {4.01, 1.8, 71, 88},
                     {4.01, 1.8, 67, 60},
                     {6.0, 0.5, 66, 82},
                     {6.52, 1.4, 67, 90}},
                    112);
}

} // namespace brinmoor::test
