#include "platform/posixshell.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gw {

namespace {

constexpr std::size_t kKeptOutput = 64 * 1024;

class PosixProcess : public Process {
public:
    PosixProcess(pid_t pid, int readFd) : pid_(pid), fd_(readFd) {}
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
        if (r == pid_ || (r < 0 && errno == ECHILD))
            setEnded(r == pid_ ? status : -1);
        if (done_)
            drain();
        return done_;
    }

    int exitCode() const override { return code_; }

    std::string output() override {
        drain();
        return out_;
    }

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
        code_ = (status >= 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    }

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

bool PosixShell::open(const std::string& document, std::string& error) {
    // xdg-open is left running in the background; the shell around it ends at once.
    const char* script =
        "command -v xdg-open >/dev/null 2>&1 || exit 127; xdg-open \"$1\" >/dev/null 2>&1 &";
    SpawnSetup s;
    std::string doc = document;
    char* argv[] = {const_cast<char*>("/bin/sh"),
                    const_cast<char*>("-c"),
                    const_cast<char*>(script),
                    const_cast<char*>("sh"),
                    doc.data(),
                    nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/sh", &s.actions, &s.attr, argv, environ);
    if (rc != 0) {
        error = std::strerror(rc);
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        error = "xdg-open was not found";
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
    posix_spawn_file_actions_addchdir_np(&s.actions, workdir.c_str());
    posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&s.actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&s.actions, fds[1], 2);
    // Its own process group, so that kill() reaches java as well as the shell.
    posix_spawnattr_setpgroup(&s.attr, 0);
    posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETPGROUP);
    std::string commands;
    if (!batchCommands(script, commands, error)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    std::string name = script.string();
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
