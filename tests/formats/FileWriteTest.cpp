// SPDX-License-Identifier: ISC
#include "AtomicFileWrite.h"
#include "FileBytes.h"
#include "FileSystem.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "SameFile.h"
#include "ScratchFolder.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brinmoor;
using namespace brinmoor::test;

namespace {

// Returns the UserError message, or an empty string when the write succeeds; other exceptions
// propagate.
std::string writeRefusal(const std::string& path, const std::vector<uint8_t>& bytes) {
    try {
        writeFileAtomically(path, bytes);
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

std::vector<uint8_t> songBytes() {
    return buildMidiFileBytes(phraseOf({{0, 1, C4}, {1, 1, E4}, {2, 2, G4}}), 0);
}

// A big export: 8192 notes, about 50 KB.
std::vector<uint8_t> bigSongBytes() {
    // Starts step by 1/32 of a beat while each note lasts 0.03, so no two notes overlap; pitches
    // cycle through 48 to 71.
    Phrase p;
    for (int i = 0; i < 8192; ++i) {
        Note n;
        n.start = i * 0.03125;
        n.length = 0.03;
        n.pitch = 48 + i % 24;
        p.notes.push_back(n);
    }
    return buildMidiFileBytes(p, 0);
}

// Gives 0 when stat fails, so a missing file reads as inode 0.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A tmpfs of `bytes` bytes mounted on a new folder, in a mount namespace of this test process
// only. Needs the right to mount; the tests that use it skip otherwise.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(std::size_t bytes) {
        // Without a private mount namespace nothing is mounted and mounted_ stays false, which the
        // tests use to skip.
        if (!privateMounts()) return;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        // MNT_DETACH detaches even while something under it is still open; this runs in the
        // destructor body, before folder_ is destroyed.
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string operator/(const std::string& name) const { return folder_ / name; }
    std::vector<std::string> entries() const { return folder_.entries(); }
    bool makeReadOnly() {
        // Remounts the same tmpfs read-only in place, so writes fail even for the superuser.
        return ::mount(nullptr, folder_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    static bool privateMounts() {
        // The static local makes the namespace switch happen once per process, and later instances
        // reuse its result; making "/" recursively private keeps these mounts from spreading
        // outside this process.
        static const bool ok =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return ok;
    }
    // Declared before mounted_ and built before the constructor body runs, so the folder exists
    // before the tmpfs is mounted over it.
    ScratchFolder folder_;
    bool mounted_ = false;
};

} // namespace

TEST(SameFile, TellsWhetherTwoPathsNameOneFile) {
    ScratchFolder folder;
    const std::string source = folder / "melodia.mid";
    writeBytes(source, songBytes());
    writeBytes(folder / "copia.mid", songBytes());
    ASSERT_EQ(::link(source.c_str(), (folder / "enlace-duro.mid").c_str()), 0);
    ASSERT_EQ(::symlink(source.c_str(), (folder / "enlace.mid").c_str()), 0);
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);

    struct Case {
        const char* what;
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {"the identical path", source, true},
        {"a hard link", folder / "enlace-duro.mid", true},
        {"a symlink", folder / "enlace.mid", true},
        {"another spelling", folder / "sub/../melodia.mid", true},
        {"a copy with the same bytes", folder / "copia.mid", false},
        {"a destination that does not exist yet", folder / "nueva.mid", false},
        {"an empty path", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isSameFile(source, c.other), c.same);
        EXPECT_EQ(isSameFile(c.other, source), c.same);
    }
    // Two empty paths name no file, even though they are equal byte for byte.
    EXPECT_FALSE(isSameFile("", ""));
    // Byte-for-byte equal paths are one file even before it exists.
    EXPECT_TRUE(isSameFile(folder / "nueva.mid", folder / "nueva.mid"));
}

TEST(AtomicFileWrite, WritesANewFileAndLeavesNothingElse) {
    ScratchFolder folder;
    const std::vector<uint8_t> bytes = songBytes();
    writeFileAtomically(folder / "propuesta 1.mid", bytes);
    EXPECT_EQ(readBytes(folder / "propuesta 1.mid"), bytes);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"propuesta 1.mid"});
}

TEST(AtomicFileWrite, ReplacesAnExistingFileInOneStep) {
    ScratchFolder folder;
    const std::string path = folder / "propuesta.mid";
    writeBytes(path, std::vector<uint8_t>(100000, 0xAA));
    // Taken before the write, so a new inode afterwards proves the file was renamed over rather
    // than rewritten.
    const ino_t before = inodeOf(path);
    const std::vector<uint8_t> bytes = songBytes();
    writeFileAtomically(path, bytes);
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_NE(inodeOf(path), before); // renamed over, never rewritten in place
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"propuesta.mid"});
}

TEST(AtomicFileWrite, TemporaryNamesLieBesideTheDestinationAndNeverRepeat) {
    const std::string a = temporaryPathFor("/musica/tema.mid");
    const std::string b = temporaryPathFor("/musica/tema.mid");
    for (const std::string& t : {a, b}) {
        const std::string prefix = "/musica/tema.mid.brinmoor-";
        ASSERT_EQ(t.compare(0, prefix.size(), prefix), 0) << t;
        ASSERT_EQ(t.substr(t.size() - 4), ".tmp") << t;
        // The digits are whatever lies between ".brinmoor-" and ".tmp"; they must be present and
        // all decimal.
        const std::string digits = t.substr(prefix.size(), t.size() - 4 - prefix.size());
        EXPECT_FALSE(digits.empty());
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << t;
    }
    EXPECT_NE(a, b);
}

TEST(AtomicFileWrite, NewFilesNeverFollowOrReuseAnExistingName) {
    ScratchFolder folder;
    const std::vector<uint8_t> old = {1, 2, 3};
    writeBytes(folder / "otro.mid", old);
    // The symlink points at an existing file, so following it would overwrite otro.mid; the final
    // byte check catches that.
    ASSERT_EQ(::symlink((folder / "otro.mid").c_str(), (folder / "trampa.tmp").c_str()), 0);
    const std::vector<uint8_t> bytes = songBytes();
    EXPECT_EQ(writeNewFile(folder / "trampa.tmp", bytes.data(), bytes.size()), NewFileOutcome::notCreated);
    EXPECT_EQ(writeNewFile(folder / "otro.mid", bytes.data(), bytes.size()), NewFileOutcome::notCreated);
    EXPECT_EQ(readBytes(folder / "otro.mid"), old);
}

TEST(AtomicFileWrite, FailuresLeaveTheDestinationAndNoTemporaryFile) {
    ScratchFolder folder;
    const std::vector<uint8_t> old = {'v', 'i', 'e', 'j', 'o'};
    writeBytes(folder / "tema.mid", old);
    ASSERT_EQ(::mkdir((folder / "carpeta.mid").c_str(), 0755), 0);
    // A file inside gives the folder content that every case must leave in place.
    writeBytes(folder / "carpeta.mid/dentro.txt", old);
    const std::vector<std::string> before = folder.entries();

    struct Case {
        const char* what;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"an empty destination", "", "Elige un archivo de destino."},
        {"a folder that does not exist", folder / "falta/tema.mid", "No se pudo guardar el MIDI."},
        {"a path under a regular file", folder / "tema.mid/otro.mid", "No se pudo guardar el MIDI."},
        {"a destination that is a folder", folder / "carpeta.mid", "No se pudo finalizar el archivo MIDI."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(writeRefusal(c.path, songBytes()), c.message);
        EXPECT_EQ(folder.entries(), before);
        EXPECT_EQ(readBytes(folder / "tema.mid"), old);
        EXPECT_EQ(readBytes(folder / "carpeta.mid/dentro.txt"), old);
    }
}

TEST(AtomicFileWrite, AShortWriteIsReportedAndCleanedUp) {
    // A file-size limit makes the write stop part-way, as a full disk would.
    ScratchFolder folder;
    const std::vector<uint8_t> old = {'v', 'i', 'e', 'j', 'o'};
    writeBytes(folder / "tema.mid", old);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the size limit raises SIGXFSZ, which by default ends the process; ignoring it
    // turns the overrun into a failed write.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    // The 1000-byte limit lies well below the roughly 50 KB export, so the write stops part way.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = writeRefusal(folder / "tema.mid", bigSongBytes());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(message, "No se completo la exportacion.");
    EXPECT_EQ(readBytes(folder / "tema.mid"), old);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"tema.mid"});
}

TEST(AtomicFileWrite, AFullFileSystemIsReportedAndCleanedUp) {
    // A 64 KiB tmpfs, small enough to fill with a few writes.
    SmallFileSystem disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs the right to mount, which this run lacks";
    const std::vector<uint8_t> old = {'v', 'i', 'e', 'j', 'o'};
    writeBytes(disk / "tema.mid", old);
    // Fill what is left, so the 50 KB export cannot fit.
    {
        const int fd = ::open((disk / "relleno").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::vector<uint8_t> block(4096, 0);
        // Writes 4096-byte blocks until a write returns 0 or fails, which leaves no free space.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    EXPECT_EQ(writeRefusal(disk / "tema.mid", bigSongBytes()), "No se completo la exportacion.");
    EXPECT_EQ(readBytes(disk / "tema.mid"), old);
    // The filler stays, and no temporary file may remain beside the two names.
    EXPECT_EQ(disk.entries(), (std::vector<std::string>{"relleno", "tema.mid"}));
}

TEST(AtomicFileWrite, AReadOnlyFolderIsReportedAndLeftAlone) {
    // File permissions do not stop the superuser, so the folder is a tmpfs mounted read-only.
    SmallFileSystem disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs the right to mount, which this run lacks";
    const std::vector<uint8_t> old = {'v', 'i', 'e', 'j', 'o'};
    writeBytes(disk / "tema.mid", old);
    ASSERT_TRUE(disk.makeReadOnly());
    // The same message is expected both when replacing an existing file and when creating a new
    // one.
    EXPECT_EQ(writeRefusal(disk / "tema.mid", songBytes()), "No se pudo guardar el MIDI.");
    EXPECT_EQ(writeRefusal(disk / "nuevo.mid", songBytes()), "No se pudo guardar el MIDI.");
    EXPECT_EQ(readBytes(disk / "tema.mid"), old);
    EXPECT_EQ(disk.entries(), std::vector<std::string>{"tema.mid"});
}
