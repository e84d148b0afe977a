// SPDX-License-Identifier: ISC
#include "AtomicFileWrite.h"
#include "MidiFileReader.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "NonAsciiFolder.h"
#include "SameFile.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <functional>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// A phrase in A minor: a held A, a quick C-B turn, and a long A to close.
Phrase melody() {
    // Each entry gives start, length, pitch and velocity, the four fields expectSameNotes
    // compares, and 120 is the tempo the round trip must give back.
    return phraseOf({{0, 1, A4, 90}, {1, 0.5, C5, 100}, {1.5, 0.5, B4, 80}, {2, 2, A4, 110}}, 120);
}

std::vector<uint8_t> melodyBytes() {
    return buildMidiFileBytes(melody(), kExportAll);
}

// Returns the message of a UserError, or an empty string when the attempt finishes without
// throwing; any other exception type escapes to the test, so an empty result means success.
std::string refusalOf(const std::function<void()>& attempt) {
    try {
        attempt();
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

void expectSameNotes(const Phrase& imported, const Phrase& written) {
    // ASSERT stops before the loop when the counts differ, so the indexing below never goes past
    // the shorter list; the comparisons are exact, so every time value must survive the file
    // unchanged.
    ASSERT_EQ(imported.notes.size(), written.notes.size());
    for (std::size_t i = 0; i < written.notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(imported.notes[i].start, written.notes[i].start);
        EXPECT_EQ(imported.notes[i].length, written.notes[i].length);
        EXPECT_EQ(imported.notes[i].pitch, written.notes[i].pitch);
        EXPECT_EQ(imported.notes[i].velocity, written.notes[i].velocity);
    }
}

} // namespace

TEST(NonAsciiPaths, ExportAndImportGoThroughTheExactName) {
    NonAsciiFolder folder;
    // ñ and á, and a character that takes two UTF-16 units.
    for (const std::string name : {"canción á ñ.mid", "piano \xF0\x9F\x8E\xB9 ñ.mid"}) {
        SCOPED_TRACE(name);
        writeFileAtomically(folder / name, melodyBytes());
        // Found under its own name by an independent listing, with no temporary file beside it.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{name});
        const Phrase back = parseMidiFile(readMidiFileBytes(folder / name));
        expectSameNotes(back, melody());
        EXPECT_EQ(back.tempo, 120.0);
        // Removing each file keeps the next name's single-entry listing check true.
        fs::remove(pathOf(folder / name));
    }
}

TEST(NonAsciiPaths, ExportReplacesAnExistingFileInOneStep) {
    NonAsciiFolder folder;
    const std::string path = folder / "propuesta ñ.mid";
    // The old file is far larger than the export, so any leftover tail from a write in place would
    // make the byte comparison fail.
    writeBytes(path, std::vector<uint8_t>(100000, 0xAA));
    writeFileAtomically(path, melodyBytes());
    EXPECT_EQ(readBytes(path), melodyBytes());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"propuesta ñ.mid"});
}

TEST(NonAsciiPaths, SameFileKnowsOneFileUnderEachOfItsNames) {
    NonAsciiFolder folder;
    const std::string source = folder / "orígen ñ.mid";
    writeBytes(source, melodyBytes());
    writeBytes(folder / "copia ñ.mid", melodyBytes());
    fs::create_hard_link(pathOf(source), pathOf(folder / "enlace á.mid"));
    // The subfolder has to exist for "sub á/../" to resolve to the folder again.
    fs::create_directory(pathOf(folder / "sub á"));

    struct Case {
        const char* what;
        std::string other;
        bool same;
    };
    // A vector rather than an array, so the Windows-only cases can be added after it.
    std::vector<Case> cases = {
        {"the identical path", source, true},
        {"a hard link", folder / "enlace á.mid", true},
        {"another spelling", folder / "sub á/../orígen ñ.mid", true},
        {"a copy with the same bytes", folder / "copia ñ.mid", false},
        {"a destination that does not exist yet", folder / "nueva á.mid", false},
        {"an empty path", "", false},
    };
#ifdef _WIN32
    // Windows names are case-blind, accented capitals included, and take either slash.
    cases.push_back({"capital letters", folder / "ORÍGEN Ñ.mid", true});
    cases.push_back({"a backslash", folder.path() + "\\orígen ñ.mid", true});
#endif
    // Both argument orders are checked, so the answer must not depend on which path comes first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isSameFile(source, c.other), c.same);
        EXPECT_EQ(isSameFile(c.other, source), c.same);
    }
}

TEST(NonAsciiPaths, FailuresKeepTheirMessagesAndTouchNothing) {
    NonAsciiFolder folder;
    const std::vector<uint8_t> old = {'v', 'i', 'e', 'j', 'o'};
    writeBytes(folder / "tema á.mid", old);
    fs::create_directory(pathOf(folder / "carpeta ñ.mid"));
    // Files of exactly the limit and of one byte over it pin down the edge: the first is read, the
    // second refused.
    writeBytes(folder / "justo 4 MiB ñ.mid", std::vector<uint8_t>(kMaxMidiFileBytes, 0));
    writeBytes(folder / "grande ñ.mid", std::vector<uint8_t>(kMaxMidiFileBytes + 1, 0));
    // Taken once, before any case runs; after every case the listing must still match it and the
    // old file's bytes must be intact.
    const std::vector<std::string> before = folder.entries();

    struct Case {
        const char* what;
        std::function<void()> attempt;
        std::string message;
    };
    const Case cases[] = {
        {"importing a missing file", [&] { readMidiFileBytes(folder / "falta ñ.mid"); },
         "No se pudo abrir el MIDI."},
        {"importing one byte over 4 MiB", [&] { readMidiFileBytes(folder / "grande ñ.mid"); },
         "MIDI demasiado grande (maximo 4 MB)."},
        {"importing exactly 4 MiB",
         [&] { EXPECT_EQ(readMidiFileBytes(folder / "justo 4 MiB ñ.mid").size(), kMaxMidiFileBytes); }, ""},
        {"exporting into a missing folder",
         [&] { writeFileAtomically(folder / "falta á/x.mid", melodyBytes()); },
         "No se pudo guardar el MIDI."},
        {"exporting over a folder", [&] { writeFileAtomically(folder / "carpeta ñ.mid", melodyBytes()); },
         "No se pudo finalizar el archivo MIDI."},
#ifdef _WIN32
        // Windows names must be valid UTF-8 to be converted at all.
        {"importing a name that is not UTF-8", [&] { readMidiFileBytes(folder / "mal \xF1.mid"); },
         "No se pudo abrir el MIDI."},
        {"exporting to a name that is not UTF-8",
         [&] { writeFileAtomically(folder / "mal \xF1.mid", melodyBytes()); }, "No se pudo guardar el MIDI."},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case for exactly 4 MiB expects an empty message, meaning it must not throw at all.
        EXPECT_EQ(refusalOf(c.attempt), c.message);
        EXPECT_EQ(folder.entries(), before);
        EXPECT_EQ(readBytes(folder / "tema á.mid"), old);
    }
}

#ifdef _WIN32
TEST(NonAsciiPaths, ExportOverAFileAnotherProgramHoldsOpenFailsCleanly) {
    // A program that opened the file without sharing deletion blocks the rename over it.
    NonAsciiFolder folder;
    const std::string path = folder / "abierto ñ.mid";
    const std::vector<uint8_t> old = {'v', 'i', 'e', 'j', 'o'};
    writeBytes(path, old);
    // Sharing only reads, and not deletion, is what blocks the rename over the file.
    HANDLE held = ::CreateFileW(pathOf(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The refusal is captured while the handle is still open, and the handle is closed at once
    // afterwards, before any check reads the file.
    const std::string message = refusalOf([&] { writeFileAtomically(path, melodyBytes()); });
    ::CloseHandle(held);
    EXPECT_EQ(message, "No se pudo finalizar el archivo MIDI.");
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"abierto ñ.mid"});
}
#endif
