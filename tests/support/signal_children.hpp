#pragma once

// Real child processes that wait to be stopped, with the sampled record of each, for tests of the stop
// road: what was sent, to whom, and in which order the children ended.

#include "process/live_process.hpp"
#include "pv_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace pv::test {

class SignalChild {
public:
    enum class Handling {
        plain,      // the default action for every signal
        ignoreTerm, // ignores SIGTERM, so only SIGKILL ends it
        exitAtOnce, // exits right after starting; nobody reaps it until wait()
    };

    explicit SignalChild(Handling handling = Handling::plain) {
        // The child reports that it is ready on one pipe; an exiting child then waits for the other to
        // close, so its start time is read while it still runs.
        int ready[2], release[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        if (pipe2(release, O_CLOEXEC) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            if (handling == Handling::ignoreTerm) signal(SIGTERM, SIG_IGN);
            const char r = 'r';
            (void)!write(ready[1], &r, 1);
            if (handling == Handling::exitAtOnce) {
                char c;
                (void)!read(release[0], &c, 1);
                _exit(0);
            }
            for (;;)
                pause();
        }
        close(ready[1]);
        close(release[0]);
        char r = 0;
        pollfd p{ready[0], POLLIN, 0};
        const bool ok = pid_ > 0 && poll(&p, 1, 10000) == 1 && read(ready[0], &r, 1) == 1;
        close(ready[0]);
        PVProcessInfo info;
        if (ok && pv_process(pid_, &info) == 1) started_ = info.startMicros;
        close(release[1]);
        if (ok && handling == Handling::exitAtOnce) awaitEnd();
    }
    ~SignalChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    SignalChild(const SignalChild&) = delete;
    SignalChild& operator=(const SignalChild&) = delete;

    pid_t pid() const { return pid_; }
    // Whether the child started and its start time could be read.
    bool valid() const { return pid_ > 0 && started_ != 0; }
    std::uint64_t started() const { return started_; }

    // The record a sampling pass would have made of it, with the executable it was sampled with.
    LiveProcess record(std::string executable = "/usr/bin/pv-test-child") const {
        return LiveProcess(ProcessIdentity{pid_, started_}, getpid(), getuid(), "pv-test-child",
                           std::move(executable), "", std::nullopt, 0, false, false, {}, false, std::nullopt,
                           std::nullopt, std::nullopt);
    }

    // Still running (not ended, not reaped).
    bool running() {
        if (reaped_) return false;
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    // Waits for the child to end (at most 10 s) without reaping it; true when it ended.
    bool awaitEnd() {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0u));
        if (pidfd < 0) return false;
        pollfd p{pidfd, POLLIN, 0};
        const bool ended = poll(&p, 1, 10000) == 1;
        close(pidfd);
        return ended;
    }

    // Reaps the child (waiting at most 10 s for it) and returns the signal that ended it, 0 when it exited
    // by itself, -1 when it did not end.
    int reap() {
        if (reaped_ || !awaitEnd()) return -1;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    pid_t pid_ = -1;
    std::uint64_t started_ = 0;
    bool reaped_ = false;
};

} // namespace pv::test
