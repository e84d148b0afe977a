// SPDX-License-Identifier: ISC
#include "DialogProgram.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// environ is handed to posix_spawn, so the dialog gets the editor's environment.
extern char** environ;

namespace brinmoor {

namespace {

// stat follows symbolic links, so a link to a regular executable file passes. access checks
// execute permission for this process.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The loop runs while from <= size so that the entry after the last colon is also checked. For
// example, "/usr/bin:" yields "/usr/bin" and then "", which is skipped. Relative entries are
// skipped too.
std::string findInPath(const char* name, const std::string& pathVariable) {
    std::size_t from = 0;
    while (from <= pathVariable.size()) {
        std::size_t colon = pathVariable.find(':', from);
        if (colon == std::string::npos) colon = pathVariable.size();
        // An empty entry would mean the current folder: never run a program found there.
        const std::string folder = pathVariable.substr(from, colon - from);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + name;
            if (isExecutableFile(candidate)) return candidate;
        }
        // When the last entry has been read, colon equals size, so from becomes size + 1 and the
        // loop ends.
        from = colon + 1;
    }
    return std::string();
}

class PosixDialogProcess final : public DialogProcess {
  public:
    // startedPid keeps the id after pid is cleared, so processId still answers once the program
    // has ended.
    PosixDialogProcess(pid_t child, int outputFd) : pid(child), startedPid(child), fd(outputFd) {}

    // Only a child not yet reaped (pid > 0) is killed and waited for. The wait is retried on EINTR
    // so the child is reaped.
    ~PosixDialogProcess() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (fd >= 0) ::close(fd);
    }

    DialogOutcome poll(std::string& path) override {
        // Once poll has reported an outcome, pid is 0, and every later poll returns Failed.
        if (pid <= 0) return DialogOutcome::Failed;
        // Reading before the wait keeps the pipe from filling up, which would leave the program
        // blocked on its write.
        drain();
        int status = 0;
        pid_t done;
        do {
            done = ::waitpid(pid, &status, WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == 0) return DialogOutcome::Running;
        // A second read collects output written just before the exit.
        drain();
        if (done < 0) {
            // A host that ignores SIGCHLD has its children reaped for it: the end of the output
            // tells that the dialog closed, and a cancelled one wrote nothing.
            if (!outputClosed) return DialogOutcome::Running;
            pid = 0;
            // This is read as a normal exit with status 0: a printed path gives Chosen, and empty
            // output gives Cancelled.
            return outcomeOfExit(true, 0, output, path);
        }
        pid = 0;
        // An abnormal exit passes -1, which outcomeOfExit ignores because exitedNormally is false.
        return outcomeOfExit(WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1, output, path);
    }

    int64_t processId() const override { return startedPid; }

  private:
    // The descriptor is non-blocking, so drain reads until no data is left, end of file, or an
    // error. Only EINTR is retried.
    void drain() {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                output.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            // End of file means the program closed its output, which is the sign poll uses when
            // waitpid cannot report the exit.
            if (got == 0) outputClosed = true;
            if (got < 0 && errno == EINTR) continue;
            return;
        }
    }

    pid_t pid;
    const pid_t startedPid;
    int fd;
    std::string output;
    bool outputClosed = false;
};

} // namespace

// zenity is preferred over kdialog. A null PATH is treated as empty, so nothing is found.
FoundDialogProgram findDialogProgram(const char* pathVariable) {
    const std::string path = pathVariable != nullptr ? pathVariable : "";
    for (const auto& [kind, name] :
         {std::pair{DialogProgramKind::Zenity, "zenity"}, std::pair{DialogProgramKind::Kdialog, "kdialog"}}) {
        std::string found = findInPath(name, path);
        if (!found.empty()) return {kind, found};
    }
    // The kind is meaningless here; callers check for the empty path.
    return {DialogProgramKind::Zenity, std::string()};
}

std::unique_ptr<DialogProcess> startDialogProcess(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return nullptr;
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of any other program this process starts. The child's stdout
    // gets its own copy through dup2.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
    // The editor only ever reads what is there: a dialog left open never blocks the idle callback.
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin reads from /dev/null and stderr is discarded, so only stdout, which carries the chosen
    // path, reaches the pipe.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The host may block or ignore signals; the dialog starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no signals blocked and every handler at its default.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so argv[0] must be a full path, such as one from
    // findDialogProgram.
    const int failed = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeFds[1]);
    if (failed != 0) {
        ::close(pipeFds[0]);
        return nullptr;
    }
    return std::make_unique<PosixDialogProcess>(pid, pipeFds[0]);
}

} // namespace brinmoor
