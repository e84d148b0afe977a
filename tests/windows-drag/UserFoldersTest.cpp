// SPDX-License-Identifier: ISC
// The Windows answers about the user's folders that a drag needs: where dragged files live, and
// making that folder.
#include "UserFolders.h"
#include "NonAsciiFolder.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace brinmoor {
namespace {

namespace fs = std::filesystem;

// The expected folder is built from the LOCALAPPDATA variable in UTF-8, joined with backslashes.
// draggedMidiFolder must produce exactly that string.
TEST(WindowsUserFolders, DraggedFilesLiveInTheUsersLocalApplicationData) {
    wchar_t local[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    ASSERT_GT(length, 0u) << "LOCALAPPDATA is not set";
    const std::string expected = fs::path(local).u8string() + "\\Brinmoor Assistant\\Dragged MIDI";
    EXPECT_EQ(draggedMidiFolder(), expected);
}

// Creates three missing levels at once, the last with a non-ASCII name. A second call on the
// existing folder must still report success. A backslash-separated path under the scratch folder
// must also work.
TEST(WindowsUserFolders, MakeFoldersMakesEveryMissingParentOnce) {
    test::NonAsciiFolder scratch;
    const std::string nested = scratch / "Brinmoor Assistant/Dragged MIDI/canci\xc3\xb3n";
    EXPECT_TRUE(makeFolders(nested));
    EXPECT_TRUE(fs::is_directory(test::pathOf(nested)));
    EXPECT_TRUE(makeFolders(nested)) << "an existing folder is made already";
    const std::string backslashed = scratch.path() + "\\otra\\m\xc3\xa1s";
    EXPECT_TRUE(makeFolders(backslashed));
    EXPECT_TRUE(fs::is_directory(test::pathOf(backslashed)));
}

// A regular file already holds the name, so making a folder there, or beneath it, must fail. An
// empty path must fail too.
TEST(WindowsUserFolders, MakeFoldersRefusesWhereAFileHasTheName) {
    test::NonAsciiFolder scratch;
    const std::string file = scratch / "tema.mid";
    std::ofstream(test::pathOf(file)) << "MThd";
    EXPECT_FALSE(makeFolders(file));
    EXPECT_FALSE(makeFolders(file + "/dentro"));
    EXPECT_FALSE(makeFolders(""));
}

} // namespace
} // namespace brinmoor
