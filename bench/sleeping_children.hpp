#pragma once

// Children of a benchmark that only wait, to bring the machine to a chosen process count: each dies with
// its parent (PR_SET_PDEATHSIG) or after ten minutes at the latest, at most 12,000 of them, and all are
// ended and reaped when the object goes.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pv::bench {

// The processes this machine lists now.
inline long processCount() {
    long count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            ++count;
    }
    return count;
}

class SleepingChildren {
public:
    static constexpr long maximum = 12000;
    static constexpr unsigned lifetimeSeconds = 600;

    explicit SleepingChildren(long total) {
        const long wanted = std::min(total - processCount(), maximum);
        const pid_t parent = getpid();
        for (long i = 0; i < wanted; ++i) {
            const pid_t pid = fork();
            if (pid < 0) break; // the machine's process limit: measure with what there is
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent) _exit(0);
                alarm(lifetimeSeconds);
                for (;;)
                    pause();
            }
            children_.push_back(pid);
        }
    }
    ~SleepingChildren() {
        for (const pid_t pid : children_)
            kill(pid, SIGKILL);
        for (const pid_t pid : children_)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    SleepingChildren(const SleepingChildren&) = delete;
    SleepingChildren& operator=(const SleepingChildren&) = delete;

private:
    std::vector<pid_t> children_;
};

} // namespace pv::bench
