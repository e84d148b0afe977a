// SPDX-License-Identifier: ISC
#include "FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brinmoor {

namespace {

// O_NONBLOCK keeps open() from waiting for the writer of a named pipe.
int openReadOnly(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

std::FILE* openFileForReading(const std::string& path) {
    const int fd = openReadOnly(path);
    if (fd < 0) return nullptr;
    // Back to blocking reads, so a short read always means end of file or an error.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
}

bool identifyFile(const std::string& path, FileIdentity& identity) {
    const int fd = openReadOnly(path);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return false;
    identity.volume = static_cast<uint64_t>(st.st_dev);
    identity.index = static_cast<uint64_t>(st.st_ino);
    return true;
}

NewFileOutcome writeNewFile(const std::string& path, const uint8_t* data, std::size_t size) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return NewFileOutcome::notCreated;
    bool ok = writeAll(fd, data, size);
    ok = ok && ::fsync(fd) == 0;
    // close() is not retried on EINTR: the descriptor is gone either way on Linux.
    if (::close(fd) != 0) ok = false;
    return ok ? NewFileOutcome::written : NewFileOutcome::incomplete;
}

bool replaceFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // The new name is durable only once the folder's entry has reached the disk. The rename has
    // already happened, so a folder that cannot be flushed (some file systems refuse) does not
    // turn a finished replacement into a failure.
    int dir;
    do {
        dir = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (dir < 0 && errno == EINTR);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

} // namespace brinmoor
