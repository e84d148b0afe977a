// SPDX-License-Identifier: ISC
#include "FileBytes.h"
#include "MidiFileReader.h"
#include "ScratchFolder.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

std::string readRefusal(const std::string& path) {
    try {
        readMidiFileBytes(path);
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(MidiFileRead, ReadsTheWholeFileUpToFourMebibytes) {
    ScratchFolder folder;
    struct Case {
        std::size_t size;
        std::string message;
    };
    const Case cases[] = {
        {0, ""},
        {1, ""},
        {4095, ""},
        {4096, ""},
        {4097, ""},
        {4194304, ""},
        {4194305, "MIDI demasiado grande (maximo 4 MB)."},
        {4194304 + 4096, "MIDI demasiado grande (maximo 4 MB)."},
        {6000000, "MIDI demasiado grande (maximo 4 MB)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> bytes(c.size);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 4093);
        const std::string path = folder / ("song-" + std::to_string(c.size) + ".mid");
        writeBytes(path, bytes);
        if (c.message.empty()) {
            EXPECT_EQ(readMidiFileBytes(path), bytes);
        } else {
            EXPECT_EQ(readRefusal(path), c.message);
        }
    }
}

TEST(MidiFileRead, ReportsFilesThatCannotBeOpenedOrRead) {
    ScratchFolder folder;
    EXPECT_EQ(readRefusal(folder / "missing.mid"), "No se pudo abrir el MIDI.");
    EXPECT_EQ(readRefusal(""), "No se pudo abrir el MIDI.");
    // A folder opens on POSIX systems, but reading it reports an error.
    EXPECT_EQ(readRefusal(folder.path()), "No se pudo leer todo el MIDI.");
}

TEST(MidiFileRead, ReadsThroughUtf8NamesAndANamedPipeWithoutWriterDoesNotHang) {
    ScratchFolder folder;
    const std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd'};
    const std::string name = folder / "Canci\xC3\xB3n de cuna \xE2\x99\xAA.mid";
    writeBytes(name, bytes);
    EXPECT_EQ(readMidiFileBytes(name), bytes);
    const std::string pipe = folder / "pipe.mid";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_TRUE(readMidiFileBytes(pipe).empty());
}

// The plug-in reads file after file into one buffer: each read leaves exactly that file's bytes in
// it, whatever the buffer held before, and a refused file leaves nothing to be taken for its bytes.
TEST(MidiFileRead, AKeptBufferHoldsExactlyTheLastFileRead) {
    ScratchFolder folder;
    struct Step {
        std::size_t size;
        std::string message;
    };
    const Step steps[] = {
        {70000, ""}, {10, ""}, {0, ""}, {4097, ""}, {4194305, "MIDI demasiado grande (maximo 4 MB)."},
        {3, ""},
    };
    std::vector<uint8_t> kept;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.size);
        std::vector<uint8_t> bytes(step.size);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 11 + step.size);
        const std::string path = folder / ("kept-" + std::to_string(step.size) + ".mid");
        writeBytes(path, bytes);
        if (step.message.empty()) {
            readFileBytes(path, kMaxMidiFileBytes, "too large", kept);
            EXPECT_EQ(kept, bytes);
        } else {
            EXPECT_THROW(readFileBytes(path, kMaxMidiFileBytes, "too large", kept), UserError);
        }
    }
}

// The import's working memory stays for the next import, except a file buffer grown for an
// unusually large file, which is let go whether the file was accepted or not.
TEST(MidiFileRead, AnImportKeepsItsFileBufferOnlyForFilesOfUsualSize) {
    ScratchFolder folder;
    const std::string usual = folder / "usual.mid";
    const std::string large = folder / "large.mid";
    // A valid header and one short track; the large file trails 2 MB of zeros after its track.
    const std::vector<uint8_t> song = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0,    0,  0,   1,  0,    96, 'M',
                                       'T', 'r', 'k', 0,   0, 0, 8, 0, 0x90, 60, 100, 96, 0x80, 60, 0};
    writeBytes(usual, song);
    std::vector<uint8_t> padded = song;
    padded.resize(2 * 1024 * 1024);
    writeBytes(large, padded);

    MidiImportScratch scratch;
    const Phrase fromUsual = importMidiPhrase(usual, scratch);
    EXPECT_EQ(fromUsual, importMidiPhrase(usual));
    EXPECT_GE(scratch.bytes.capacity(), song.size());
    EXPECT_EQ(importMidiPhrase(large, scratch), fromUsual);
    EXPECT_LT(scratch.bytes.capacity(), padded.size());
    EXPECT_EQ(importMidiPhrase(usual, scratch), fromUsual);
}
