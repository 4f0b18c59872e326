/*
 * Runs batch files and opens documents through POSIX calls. start() spawns /bin/sh in a new
 * process group, with standard output and error on one non-blocking pipe. It hands back a
 * PosixProcess, which the caller polls: each poll drains the pipe and reaps the child without
 * blocking. open() runs xdg-open in the background and waits a few seconds on a second pipe for
 * its exit code.
 */
#include "platform/posixshell.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gw {

namespace {

// drain lets the output grow to twice this size and then cuts it back to its last kKeptOutput
// bytes, so between 64 and 128 KiB are held.
constexpr std::size_t kKeptOutput = 64 * 1024;

// Owns the child's pid and the read end of its output pipe.
class PosixProcess : public Process {
public:
    PosixProcess(pid_t pid, int readFd) : pid_(pid), fd_(readFd) {}
    // A process still running when this is destroyed is stopped and reaped first, so no zombie or
    // stray process group is left.
    ~PosixProcess() override {
        if (!done_)
            kill();
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool finished() override {
        drain();
        if (done_)
            return true;
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        // ECHILD means the child can no longer be reaped here, so it is taken as ended with code
        // -1.
        if (r == pid_ || (r < 0 && errno == ECHILD))
            setEnded(r == pid_ ? status : -1);
        // After the end, a last drain collects what the child wrote just before it exited.
        if (done_)
            drain();
        return done_;
    }

    int exitCode() const override { return code_; }

    std::string output() override {
        drain();
        return out_;
    }

    // SIGTERM goes to the whole group (negative pid), then the process is polled every 10 ms for
    // up to 2 seconds. A process that is still alive then gets SIGKILL and a blocking waitpid.
    void kill() override {
        if (done_)
            return;
        ::kill(-pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!finished() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done_)
            return;
        ::kill(-pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        setEnded(status);
    }

private:
    void setEnded(int status) {
        done_ = true;
        // Only a normal exit gives a real code. A death by signal, or the status -1 passed for
        // ECHILD, becomes -1.
        code_ = (status >= 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    }

    // The fd is non-blocking, so the loop reads until EAGAIN and then returns with the fd still
    // open. End of file closes it, and later calls return at once.
    void drain() {
        if (fd_ < 0)
            return;
        char buf[4096];
        while (true) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                out_.append(buf, static_cast<std::size_t>(n));
                if (out_.size() > 2 * kKeptOutput)
                    out_.erase(0, out_.size() - kKeptOutput);
                continue;
            }
            if (n == 0) { // every writer has closed the pipe
                ::close(fd_);
                fd_ = -1;
            } else if (errno == EINTR) {
                continue;
            }
            return;
        }
    }

    pid_t pid_;
    int fd_;
    bool done_ = false;
    int code_ = -1;
    std::string out_;
};

// posix_spawn with its attributes and file actions released on every path.
struct SpawnSetup {
    // Both objects are initialised in the constructor and destroyed in the destructor, so every
    // early return in open and start releases them.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

namespace {

// How long opening a document waits to hear whether xdg-open found a program for it; a viewer
// that is still starting after that is taken as started.
constexpr int kOpenAnswerMs = 3000;

// xdg-open's exit codes, in words.
std::string xdgOpenFault(int code) {
    switch (code) {
    case 1:
        return "xdg-open refused the request";
    case 2:
        return "the document was not found";
    case 3:
        return "no program is set up to open it";
    case 4:
        return "its program failed to start";
    default:
        return "xdg-open ended with code " + std::to_string(code);
    }
}

} // namespace

// The script exits with 127 when xdg-open is missing. Closing fd 3 for xdg-open (3>&-) means only
// the echo holds the pipe, so a viewer started by xdg-open cannot keep it open.
bool PosixShell::open(const std::string& document, std::string& error) {
    // xdg-open runs in the background, its end code written to fd 3 (a pipe) once it is
    // known; the shell around it ends at once. The answer is waited for a short while only: a
    // program that takes longer (or a desktop whose opener waits for the viewer) counts as
    // started.
    const char* script = "command -v xdg-open >/dev/null 2>&1 || exit 127; "
                         "{ xdg-open \"$1\" >/dev/null 2>&1 3>&-; echo $? >&3; } &";
    int fds[2];
    // O_CLOEXEC keeps both ends out of other children. The dup2 onto fd 3 gives the child a copy
    // without that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    SpawnSetup s;
    posix_spawn_file_actions_adddup2(&s.actions, fds[1], 3);
    // argv needs non-const char pointers, hence the copy. "sh" becomes $0 and the document $1 of
    // the script.
    std::string doc = document;
    char* argv[] = {const_cast<char*>("/bin/sh"),
                    const_cast<char*>("-c"),
                    const_cast<char*>(script),
                    const_cast<char*>("sh"),
                    doc.data(),
                    nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno. The parent closes its write
    // end at once, so the read end sees end of file when the background subshell is done with fd
    // 3.
    int rc = posix_spawn(&pid, "/bin/sh", &s.actions, &s.attr, argv, environ);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        error = std::strerror(rc);
        return false;
    }
    int status = 0;
    // This waits only for the outer shell, which ends at once because xdg-open runs in the
    // background.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        ::close(fds[0]);
        error = "xdg-open was not found";
        return false;
    }
    std::string answer;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenAnswerMs);
    // The loop ends at the deadline, at end of file, on a newline, or once more than 8 bytes have
    // come.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || answer.size() > 8)
            break;
        answer.append(buf, static_cast<std::size_t>(n));
        if (answer.find('\n') != std::string::npos)
            break;
    }
    ::close(fds[0]);
    // Leading digits are parsed, e.g. "4\n" gives 4 and the message about a program that failed to
    // start. No answer (timeout or end of file) leaves 0 and counts as started.
    int code = 0;
    for (char c : answer) {
        if (c < '0' || c > '9')
            break;
        code = code * 10 + (c - '0');
    }
    if (code != 0) {
        error = xdgOpenFault(code);
        return false;
    }
    return true;
}

std::unique_ptr<Process> PosixShell::start(const std::filesystem::path& script,
                                           const std::filesystem::path& workdir,
                                           std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    SpawnSetup s;
    // The working folder is changed only in the child. A folder that does not exist makes the
    // spawn fail.
    posix_spawn_file_actions_addchdir_np(&s.actions, workdir.c_str());
    // Standard input comes from /dev/null, so a command that reads input gets end of file at once.
    posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&s.actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&s.actions, fds[1], 2);
    // Its own process group, so that kill() reaches java as well as the shell.
    posix_spawnattr_setpgroup(&s.attr, 0);
    posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETPGROUP);
    std::string commands;
    // On a read failure both pipe ends are closed here. SpawnSetup's destructor releases the rest,
    // and error is already set by batchCommands.
    if (!batchCommands(script, commands, error)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    std::string name = script.string();
    // The script path is passed as $0, the name the shell uses in its messages.
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), commands.data(),
                    name.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/sh", &s.actions, &s.attr, argv, environ);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        error = std::strerror(rc);
        return nullptr;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    return std::make_unique<PosixProcess>(pid, fds[0]);
}

} // namespace gw
