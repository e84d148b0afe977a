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
