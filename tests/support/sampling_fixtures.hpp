#pragma once

// Test helpers for the samplers: crafted /proc entries and real child processes that spin, sleep, listen
// or exec, each killed and reaped with the object.

#include "crafted_tree.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pv::test {

// Files of one crafted process below a proc tree.
struct CraftedProcess {
    int pid = 0;
    std::string name = "worker";
    char state = 'S';
    int ppid = 1;
    int tty = 0;
    uint64_t utime = 150; // ticks
    uint64_t stime = 50;
    uint64_t startTicks = 5000;
    uint64_t rssPages = 300;
    uint32_t uid = 1000;
    std::string exe = "/usr/bin/worker";
    std::string cwd = "/home/someone/project";
    std::string cmdline = std::string("/usr/bin/worker\0--flag\0", 23);
    bool io = true;
    uint64_t readBytes = 4096;
    uint64_t writtenBytes = 8192;
    uint64_t childTicks = 0; // cutime; cstime stays 0
    // Per-thread io files (task/TID/io), as {tid, read, written}; none written when empty.
    struct Thread {
        int tid;
        uint64_t read;
        uint64_t written;
    };
    std::vector<Thread> threads{};

    std::string statLine() const {
        return std::to_string(pid) + " (" + name + ") " + state + " " + std::to_string(ppid) + " 100 100 " +
               std::to_string(tty) + " -1 4194560 500 0 2 0 " + std::to_string(utime) + " " +
               std::to_string(stime) + " " + std::to_string(childTicks) + " 0 20 0 1 0 " +
               std::to_string(startTicks) + " 10000000 " +
               std::to_string(rssPages) +
               " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0 0 0 0 0 0 0 0\n";
    }
    std::string statusText() const {
        const std::string u = std::to_string(uid);
        return "Name:\t" + name + "\nState:\tS (sleeping)\nUid:\t" + u + "\t" + u + "\t" + u + "\t" + u +
               "\nGid:\t0\t0\t0\t0\nRssAnon:\t    2048 kB\nRssFile:\t    5000 kB\nVmSwap:\t     512 kB\n";
    }

    // Writes (or rewrites) the process's files.
    void writeTo(const CraftedTree& tree) const {
        const std::string dir = std::to_string(pid) + "/";
        tree.write(dir + "stat", statLine());
        tree.write(dir + "status", statusText());
        if (io)
            tree.write(dir + "io", ioText(readBytes, writtenBytes));
        else
            tree.remove(dir + "io");
        tree.remove(dir + "task");
        for (const Thread& t : threads)
            tree.write(dir + "task/" + std::to_string(t.tid) + "/io", ioText(t.read, t.written));
        tree.write(dir + "cmdline", cmdline);
        relink(tree, dir + "exe", exe);
        relink(tree, dir + "cwd", cwd);
    }

    static std::string ioText(uint64_t read, uint64_t written) {
        return "rchar: 1\nwchar: 2\nread_bytes: " + std::to_string(read) + "\nwrite_bytes: " +
               std::to_string(written) + "\n";
    }

    static void relink(const CraftedTree& tree, const std::string& relative, const std::string& target) {
        tree.remove(relative);
        std::filesystem::create_symlink(target, tree.path(relative));
    }
};

// A proc tree with a boot time and, optionally, processes.
inline void writeBootStat(const CraftedTree& tree,
                          const std::string& cpuLines = "cpu  1 2 3 4 5 6 7 0 0 0\n") {
    tree.write("stat", cpuLines + "intr 1 2\nctxt 99\nbtime 1700000000\nprocesses 5\n");
}

// A forked child, killed and reaped on destruction.
class TestChild {
public:
    enum class Kind { sleep, spin };

    explicit TestChild(Kind kind) {
        pid_ = fork();
        if (pid_ == 0) {
            if (kind == Kind::spin) {
                volatile unsigned long counter = 0;
                for (;;)
                    counter = counter + 1;
            }
            for (;;)
                pause();
        }
    }
    // A child that listens on a TCP port on the loopback address; port() tells which.
    static TestChild listening() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return TestChild(-1);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            uint16_t port = 0;
            if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(s, 4) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
                port = ntohs(address.sin_port);
            (void)!write(pipeFds[1], &port, sizeof port);
            for (;;)
                pause();
        }
        close(pipeFds[1]);
        TestChild child(pid);
        if (pid > 0 && read(pipeFds[0], &child.port_, sizeof child.port_) != sizeof child.port_)
            child.port_ = 0;
        close(pipeFds[0]);
        return child;
    }
    // A child that runs a program with arguments (execv), for exec and name tests.
    static TestChild running(const char* path, std::initializer_list<const char*> args) {
        std::vector<char*> argv;
        for (const char* a : args)
            argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            execv(path, argv.data());
            _exit(127);
        }
        return TestChild(pid);
    }

    // A child that allocates and touches `bytes` of anonymous memory and holds it; returns once it is
    // resident.
    static TestChild holding(std::size_t bytes) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return TestChild(-1);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            auto* memory = static_cast<volatile char*>(std::malloc(bytes));
            const long page = sysconf(_SC_PAGESIZE);
            for (std::size_t i = 0; memory && i < bytes; i += static_cast<std::size_t>(page))
                memory[i] = 1;
            const char ready = memory ? 1 : 0;
            (void)!write(pipeFds[1], &ready, 1);
            for (;;)
                pause();
        }
        close(pipeFds[1]);
        TestChild child(pid);
        char ready = 0;
        if (pid > 0 && (read(pipeFds[0], &ready, 1) != 1 || ready != 1)) child.stop();
        close(pipeFds[0]);
        return child;
    }

    TestChild(TestChild&& other) noexcept : pid_(other.pid_), port_(other.port_) { other.pid_ = -1; }
    TestChild& operator=(TestChild&&) = delete;
    ~TestChild() { stop(); }

    int pid() const { return pid_; }
    uint16_t port() const { return port_; }

    // Kills and reaps the child.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    explicit TestChild(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

// Processor time the kernel has counted for a process, in seconds (-1 when it cannot be read).
inline double processorSeconds(pid_t pid) {
    clockid_t clock{};
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The share of one core, in percent, that a process really got while `between` ran.
template <class F> double realPercentWhile(pid_t pid, F between) {
    const double cpu0 = processorSeconds(pid), wall0 = monotonicSeconds();
    between();
    const double cpu1 = processorSeconds(pid), wall1 = monotonicSeconds();
    return cpu0 < 0 || cpu1 < 0 ? -1 : (cpu1 - cpu0) / (wall1 - wall0) * 100;
}

// What a sampler may honestly report, in percent of one core, for a process's share between two of its
// passes. Each pass reads its clock and the process's counter at some moment inside its own call, so on a
// loaded machine (where one pass can take a long time and the process's share can change meanwhile) the
// only sure statement is a range: the least processor time over the longest window, and the most over the
// shortest. One clock tick at each end is allowed for counters kept in ticks.
struct ShareBounds {
    double low = -1;
    double high = -1;
    bool contains(double percent) const { return percent >= low && percent <= high; }
};

// A process's processor time and the monotonic clock, read together.
struct ShareMark {
    double cpu = -1;
    double wall = 0;
};

inline ShareMark shareMark(pid_t pid) { return {processorSeconds(pid), monotonicSeconds()}; }

// a and b bracket the first pass, c and d the second.
inline ShareBounds shareBounds(ShareMark a, ShareMark b, ShareMark c, ShareMark d) {
    if (a.cpu < 0 || b.cpu < 0 || c.cpu < 0 || d.cpu < 0) return {};
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return {std::max(0.0, (c.cpu - b.cpu - 2 * tick) / (d.wall - a.wall) * 100),
            (d.cpu - a.cpu + 2 * tick) / (c.wall - b.wall) * 100};
}

template <class First, class Between, class Second>
ShareBounds shareBoundsAcross(pid_t pid, First first, Between between, Second second) {
    const ShareMark a = shareMark(pid);
    first();
    const ShareMark b = shareMark(pid);
    between();
    const ShareMark c = shareMark(pid);
    second();
    return shareBounds(a, b, c, shareMark(pid));
}

} // namespace pv::test
