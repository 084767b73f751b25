#pragma once

// The product's shell launcher, watched by a test: the pid of every shell it started, a hook at every read
// (with what that shell wrote so far) and at every close; and the processes a shell's group or session left.

#include "investigations/shell_launcher.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace pv::test {

namespace fs = std::filesystem;

struct ProcStat {
    pid_t parent = 0, group = 0, session = 0;
    char state = 0;
};

inline std::optional<ProcStat> procStat(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    ProcStat s;
    long parent = 0, group = 0, session = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld %ld", &s.state, &parent, &group, &session) != 4)
        return std::nullopt;
    s.parent = static_cast<pid_t>(parent);
    s.group = static_cast<pid_t>(group);
    s.session = static_cast<pid_t>(session);
    return s;
}

// Live (not yet dead) processes in the process group or the session that `leader` started.
inline std::vector<pid_t> leftOf(pid_t leader) {
    std::vector<pid_t> left;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto s = procStat(name);
        if (s && s->state != 'Z' && s->state != 'X' && (s->group == leader || s->session == leader))
            left.push_back(std::stoi(name));
    }
    return left;
}

// Waits for the kernel to finish what SIGKILL started; a loaded machine only makes this take longer.
inline std::vector<pid_t> leftAfterKill(pid_t leader) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<pid_t> left = leftOf(leader);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = leftOf(leader);
    }
    return left;
}

// The product's launcher, watched: the pid of each shell it started, what each wrote, and a hook at each
// read and at each close.
class WatchedLauncher : public pv::ShellLauncher {
public:
    std::vector<pid_t> shells;
    std::function<void(std::size_t launch, const std::string& output)> onRead;
    std::function<void(std::size_t launch)> onClose;

    std::unique_ptr<Session> start(const char* const* arguments, const char* const* environment,
                                   const char* directory) override {
        auto session = ShellLauncher::native()->start(arguments, environment, directory);
        if (!session) return nullptr;
        // The shell is this process's only child at this moment.
        pid_t shell = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const auto name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const auto s = procStat(name);
            const pid_t pid = std::stoi(name);
            if (s && s->parent == ::getpid() && std::find(shells.begin(), shells.end(), pid) == shells.end())
                shell = pid;
        }
        shells.push_back(shell);
        return std::make_unique<Watched>(*this, shells.size() - 1, std::move(session));
    }

private:
    class Watched : public Session {
    public:
        Watched(WatchedLauncher& owner, std::size_t launch, std::unique_ptr<Session> inner)
            : owner_(owner), launch_(launch), inner_(std::move(inner)) {}
        ~Watched() override {
            inner_.reset();
            if (owner_.onClose) owner_.onClose(launch_);
        }
        std::size_t read(char* buffer, std::size_t capacity) override {
            const std::size_t n = inner_->read(buffer, capacity);
            output_.append(buffer, n);
            if (owner_.onRead) owner_.onRead(launch_, output_);
            return n;
        }
        bool status(std::int32_t& code) override { return inner_->status(code); }

    private:
        WatchedLauncher& owner_;
        std::size_t launch_;
        std::unique_ptr<Session> inner_;
        std::string output_;
    };
};

} // namespace pv::test
