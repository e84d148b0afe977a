// SPDX-License-Identifier: ISC
// The names an export gets: the extension rule shared by every dialog, the name and folder used
// when no dialog can be shown, and the user's music folder as the XDG user dirs tell it.

#include "ExportNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace brinmoor;

namespace {

// Checks the pure helpers that name an export, feeding them plain strings and, for taken names, a
// callback, so no dialog or file system is involved. Most tests are tables whose input is streamed
// into the failure message, so a failing row names itself. The free-path test fills its set of
// taken names between calls, which makes the numbered search visible one step at a time.
TEST(ExportNames, MidiExtensionsAreRecognisedInAnyLetterCase) {
    const struct {
        const char* path;
        bool midi;
    } cases[] = {
        {"tema.mid", true},      {"OUT2.MID", true},    {"Tema.Mid", true},   {"tema.midi", true},
        {"TEMA.MIDI", true},     {".mid", true},        {"tema", false},      {"tema.mi", false},
        {"tema.mid.bak", false}, {"tema.midix", false}, {"tema.smid", false}, {"", false},
    };
    // Each row checks both helpers. A recognised name comes back unchanged, and any other name
    // gets ".mid" appended, so "tema.mid.bak" becomes "tema.mid.bak.mid" and the empty path
    // becomes ".mid".
    for (const auto& c : cases) {
        EXPECT_EQ(hasMidiExtension(c.path), c.midi) << c.path;
        EXPECT_EQ(withMidiExtension(c.path), c.midi ? std::string(c.path) : std::string(c.path) + ".mid")
            << c.path;
    }
}

TEST(ExportNames, TheDefaultNameTellsTheSourceAndTheVariant) {
    const struct {
        const char* source;
        float variation;
        int32_t mode;
        const char* stem;
    } cases[] = {
        {"/home/ana/ideas/tema uno.mid", 1, 0, "tema uno-cercana"},
        {"/home/ana/ideas/RIFF.MIDI", 0, 1, "RIFF-original-melodia"},
        {"C:\\Users\\ana\\bajo.mid", 2, 2, "bajo-alternativa-acordes"},
        {"/home/ana/notas", 3, 0, "notas-explorar"},
        {"", 1, 0, "grabacion-cercana"},
        {"/home/ana/.mid", 7, 0, "grabacion-explorar"},
    };
    // The stem is the source's name without its extension, then a word for the variation, then,
    // for modes 1 and 2 only, a word for the mode. An empty source or a bare ".mid" falls back to
    // "grabacion", and variation 7 gives the same word as 3.
    for (const auto& c : cases)
        EXPECT_EQ(defaultExportStem(c.source, c.variation, c.mode), c.stem) << c.source;
}

TEST(ExportNames, TheDefaultFolderNeverReusesATakenName) {
    std::set<std::string> taken;
    // Names count as taken only through this callback, so inserting each returned path makes the
    // next call move to the next suffix.
    const auto isTaken = [&taken](const std::string& p) { return taken.count(p) != 0; };
    const std::string folder = "/home/ana/Musica/Brinmoor Assistant";
    const char* const expected[] = {"tema-cercana.mid", "tema-cercana-2.mid", "tema-cercana-3.mid"};
    for (const char* name : expected) {
        const std::string path = firstFreeExportPath(folder, "tema-cercana", isTaken);
        EXPECT_EQ(path, folder + "/" + name);
        taken.insert(path);
    }
    // Once the plain name and suffixes 2 through 1000 are all taken, an empty path comes back
    // rather than a reused one.
    for (int n = 4; n <= 1000; ++n)
        taken.insert(folder + "/tema-cercana-" + std::to_string(n) + ".mid");
    EXPECT_EQ(firstFreeExportPath(folder, "tema-cercana", isTaken), "") << "gives up rather than replace";
}

TEST(ExportNames, TheMusicFolderComesFromTheUserDirs) {
    const struct {
        const char* userDirs;
        const char* home;
        const char* environment;
        const char* music;
    } cases[] = {
        {"# written by "
         "xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\nXDG_MUSIC_DIR=\"$HOME/"
         "M\xc3\xbasica\"\n",
         "/home/ana", nullptr, "/home/ana/M\xc3\xbasica"},
        {"XDG_MUSIC_DIR=\"/srv/audio/ana/\"\n", "/home/ana/", nullptr, "/srv/audio/ana"},
        {"", "/home/ana", "/tmp/musica", "/tmp/musica"},
        {"XDG_MUSIC_DIR=\"$HOME/\"\n", "/home/ana", nullptr, "/home/ana/Music"},
        {"#XDG_MUSIC_DIR=\"/nope\"\n", "/home/ana", nullptr, "/home/ana/Music"},
        {"XDG_MUSIC_DIR=\"relativa\"\n", "/home/ana", nullptr, "/home/ana/Music"},
        {"", "/home/ana", nullptr, "/home/ana/Music"},
        {"XDG_MUSIC_DIR=\"/x\"\n", nullptr, nullptr, ""},
    };
    // $HOME expands to the given home, and a trailing slash is dropped. Commented, relative or
    // home-only entries fall back to home plus "/Music". With empty user-dirs text, a non-null
    // third argument is taken as is. With no home, the answer is empty even for an absolute entry.
    for (const auto& c : cases)
        EXPECT_EQ(musicFolderOf(c.userDirs, c.home, c.environment), c.music) << c.userDirs;
}

TEST(ExportNames, FolderAndFileNameOfAPath) {
    // A file directly under the root keeps "/" as its folder, a bare name has an empty folder, and
    // fileNameOf also splits at backslashes.
    EXPECT_EQ(folderOf("/home/ana/tema.mid"), "/home/ana");
    EXPECT_EQ(folderOf("/tema.mid"), "/");
    EXPECT_EQ(folderOf("tema.mid"), "");
    EXPECT_EQ(fileNameOf("/home/ana/tema.mid"), "tema.mid");
    EXPECT_EQ(fileNameOf("C:\\ana\\tema.mid"), "tema.mid");
}

} // namespace
