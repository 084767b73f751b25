// The pv_ process functions against real processes: this test and children it starts.

#include "pv_proc_reader.hpp"
#include "pv_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pv::native {
namespace {

// A child process that runs `body` (which reports through the pipe) and then waits to be signalled.
class Child {
public:
    // Forks right away: the child gets the pipe's write end and never leaves this constructor,
    // while the parent keeps the read end. If the pipe or the fork fails, pid_ stays -1 and a
    // later read() or ready() returns false, so tests assert on those first.
    explicit Child(const std::function<void(int reportFd)>& body) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            body(fds[1]);
            // A handled signal makes pause() return, hence the loop. Leaving it would let the
            // child run on through the rest of the test as a second copy of the program.
            for (;;)
                pause();
        }
        // With the parent's copy closed, a child that dies early shows up as end of file in read()
        // instead of costing the full timeout.
        close(fds[1]);
        report_ = fds[0];
    }
    // SIGKILL also ends children that are stopped or ignore SIGTERM. A child already reaped by
    // wait() is left alone, because its pid may belong to another process by now.
    ~Child() {
        if (report_ >= 0) close(report_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would close the same descriptor and kill the same pid a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // Reads exactly `size` bytes of the child's report, waiting at most 10 s.
    bool read(void* out, std::size_t size) {
        auto* bytes = static_cast<char*>(out);
        std::size_t got = 0;
        while (got < size) {
            pollfd p{report_, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) return false;
            const ssize_t n = ::read(report_, bytes + got, size - got);
            // A result of 0 is end of file: the child ended before it had sent all that was asked
            // for.
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Blocks until the body calls sendReady(), so whatever the body did before that call is in
    // place once this returns true.
    bool ready() {
        char c = 0;
        return read(&c, 1) && c == 'r';
    }

    // With WUNTRACED this also returns for a child that has merely stopped. Such a child still
    // exists, so reaped_ stays false and the destructor still kills it.
    int wait(int options = 0) {
        int status = 0;
        if (waitpid(pid_, &status, options) == pid_ && (WIFEXITED(status) || WIFSIGNALED(status)))
            reaped_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    int report_ = -1;
    bool reaped_ = false;
};

void sendReady(int fd) {
    const char c = 'r';
    (void)!write(fd, &c, 1);
}

// Returns 0 for every failure: no such process, an empty read or a line parseStat() refuses.
char stateOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    char buffer[2048];
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    StatFields f;
    return n > 0 && parseStat({buffer, static_cast<std::size_t>(n)}, f) ? f.state : 0;
}

// Checks every 5 ms, 1000 times, so it gives up after about 5 s. A process that is gone gives the
// state 0, which is not found in a string such as "T" and so never counts as a match.
bool waitForState(pid_t pid, const std::string& states) {
    for (int i = 0; i < 1000; ++i) {
        if (states.find(stateOf(pid)) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Wall clock time since the epoch, the scale startMicros is compared on. For example 2 s and
// 3500000 ns give 2003500.
uint64_t nowMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000ULL + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

TEST(LiveProbes, ReadsThisProcess) {
    PVProcessInfo info;
    ASSERT_EQ(pv_process(getpid(), &info), 1);
    EXPECT_EQ(info.pid, getpid());
    EXPECT_EQ(info.ppid, getppid());
    EXPECT_EQ(info.uid, geteuid());
    char exe[PATH_MAX] = {};
    // readlink() writes no terminator; the zeroed array with its last byte held back supplies it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_STREQ(info.path, exe);
    char cwd[PATH_MAX] = {};
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(info.cwd, cwd);
    // The kernel cuts this program's name to 15 bytes; the executable completes it.
    const std::string exeName = std::string(exe).substr(std::string(exe).rfind('/') + 1);
    EXPECT_EQ(std::string(info.name), exeName.size() < 256 ? exeName : std::string(info.name));
    EXPECT_GT(info.cpuNanos, 0u);
    EXPECT_GT(info.residentBytes, 0u);
    EXPECT_EQ(info.hasRusage, 1);
    EXPECT_GT(info.footprintBytes, 0u);
    EXPECT_EQ(info.isSuspended, 0);
    // Started a moment ago (allowing for a clock adjusted since boot).
    EXPECT_LT(info.startMicros, nowMicros() + 5000000);
    // The lower bound is one hour: 3600 s times 1000000. The test program must not have been
    // running longer than that.
    EXPECT_GT(info.startMicros + 3600ULL * 1000000, nowMicros());

    // The pid alone does not identify a process. The right start time gives 1, one that is 10 ms
    // off counts as another instance and gives 0, and a start time of 0 gives -1, which is neither
    // answer.
    EXPECT_EQ(pv_presence(getpid(), info.startMicros), 1);
    EXPECT_EQ(pv_presence(getpid(), info.startMicros + 10000), 0);
    EXPECT_EQ(pv_presence(getpid(), 0), -1);
    EXPECT_EQ(pv_process(getpid(), nullptr), 0);
}

// The kernel's boot time comes from the clocks; it must be /proc/stat's btime to the second, or no start
// time would match those of other readers.
TEST(LiveProbes, BootTimeIsTheBtimeOfProcStat) {
    // The btime line comes after the cpu and intr lines, which grow with the number of processors
    // and interrupts, so the buffer has to be large.
    char text[65536];
    const ssize_t n = readFileAt(AT_FDCWD, "/proc/stat", text, sizeof text);
    uint64_t btime = 0;
    ASSERT_TRUE(n > 0 && parseBootTime({text, static_cast<std::size_t>(n)}, btime));
    // Each round builds a new reader, so a boot time that comes out a second off only at certain
    // moments has many chances to show.
    for (int i = 0; i < 100; ++i) {
        const ProcReader reader("/proc", true);
        ASSERT_TRUE(reader.hasBootTime());
        ASSERT_EQ(reader.bootSeconds(), btime);
    }
}

// The identity reading of the hook's ancestor search says what pv_process says.
TEST(LiveProbes, IdentityReadingAgreesWithTheFullOne) {
    Child child([](int report) { sendReady(report); });
    ASSERT_TRUE(child.ready());
    // Process 1 normally belongs to root. Unless the test runs as root too, this also covers a
    // process whose exe and cwd links may not be read, where both readings must still succeed and
    // agree.
    for (const int pid : {static_cast<int>(getpid()), static_cast<int>(getppid()), 1, child.pid()}) {
        SCOPED_TRACE(pid);
        PVProcessInfo info;
        ProcessIdentity identity;
        ASSERT_EQ(pv_process(pid, &info), 1);
        ASSERT_EQ(ProcReader::system().readIdentity(pid, identity), 1);
        EXPECT_EQ(identity.pid, info.pid);
        EXPECT_EQ(identity.ppid, info.ppid);
        EXPECT_EQ(identity.startMicros, info.startMicros);
        EXPECT_STREQ(identity.name, info.name);
        EXPECT_STREQ(identity.path, info.path);
        EXPECT_STREQ(identity.cwd, info.cwd);
    }
    kill(child.pid(), SIGKILL);
    // Reaping comes before the last reading, since a killed child keeps its /proc entry until its
    // parent has waited for it.
    child.wait();
    ProcessIdentity identity;
    EXPECT_EQ(ProcReader::system().readIdentity(child.pid(), identity), 0);
}

// The reading that tells copies of a program apart: the file the exe link leads to, as stat finds it, with
// the path and name pv_process gives, and whether the process is stopped.
TEST(LiveProbes, ProgramFileIsTheExecutablesFileAndSaysWhenItIsStopped) {
    Child child([](int report) { sendReady(report); });
    ASSERT_TRUE(child.ready());
    // The child is forked without an exec and so runs the same executable; this one stat result
    // therefore holds for both pids.
    struct stat own {};
    ASSERT_EQ(stat("/proc/self/exe", &own), 0);
    for (const int pid : {static_cast<int>(getpid()), child.pid()}) {
        SCOPED_TRACE(pid);
        ProgramFile program;
        PVProcessInfo info;
        ASSERT_EQ(ProcReader::system().readProgramFile(pid, program), 1);
        ASSERT_EQ(pv_process(pid, &info), 1);
        EXPECT_EQ(program.device, own.st_dev);
        EXPECT_EQ(program.inode, own.st_ino);
        EXPECT_STREQ(program.path, info.path);
        EXPECT_STREQ(program.name, info.name);
        EXPECT_FALSE(program.stopped);
    }
    kill(child.pid(), SIGSTOP);
    // kill() can return before the child has actually stopped, so the state is awaited before it
    // is read.
    ASSERT_TRUE(waitForState(child.pid(), "T"));
    ProgramFile program;
    ASSERT_EQ(ProcReader::system().readProgramFile(child.pid(), program), 1);
    EXPECT_TRUE(program.stopped);
    kill(child.pid(), SIGKILL);
    child.wait();
    EXPECT_EQ(ProcReader::system().readProgramFile(child.pid(), program), 0);
}

TEST(LiveProbes, ProcessorTimeCountsEveryThread) {
    PVProcessInfo before;
    ASSERT_EQ(pv_process(getpid(), &before), 1);
    // Each thread spins until it has used 200 ms of processor time of its own, however loaded the machine.
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([] {
            timespec ts{};
            // volatile keeps the compiler from dropping a loop whose result nobody uses.
            volatile uint64_t x = 0;
            do {
                // The clock is read only once per 100000 steps, so the time goes into the spinning
                // and not into the clock calls.
                for (int i = 0; i < 100000; ++i)
                    x = x + 1;
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            } while (ts.tv_sec * 1000000000LL + ts.tv_nsec < 200000000LL);
        });
    // Both threads have ended before the second reading, so the total must also keep the time of
    // threads that no longer exist.
    for (auto& t : threads)
        t.join();
    PVProcessInfo after;
    ASSERT_EQ(pv_process(getpid(), &after), 1);
    // The main thread only waited: the 400 ms must come from the other threads.
    EXPECT_GE(after.cpuNanos - before.cpuNanos, 400000000u);
}

// The list is a snapshot, and processes may end before their turn comes. A failed reading is
// therefore held against stateOf() before it counts as an error.
TEST(LiveProbes, EveryProcessReadsOrHasEnded) {
    std::vector<int32_t> pids;
    ASSERT_TRUE(ProcReader::system().listPids(pids));
    ASSERT_FALSE(pids.empty());
    std::vector<int32_t> unreadable;
    int own = 0;
    for (const int32_t pid : pids) {
        PVProcessInfo info;
        if (pv_process(pid, &info) == 1) {
            EXPECT_EQ(info.pid, pid);
            EXPECT_NE(info.startMicros, 0u);
            if (info.uid == getuid()) ++own;
            continue;
        }
        // Only a process that ended (or is a zombie) meanwhile may fail.
        const char state = stateOf(pid);
        if (state != 0 && state != 'Z' && state != 'X') unreadable.push_back(pid);
    }
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(unreadable.empty()) << "first unreadable pid " << unreadable.front();
    // This test is itself a process of the user, so at least one must have been counted.
    EXPECT_GT(own, 0);
}

TEST(LiveProbes, NameWithSpacesAndParenthesesAndStoppedState) {
    Child child([](int fd) {
        // The stat line then reads like "123 (a) (b c) S ...". Parsing that ended the name at the
        // first closing parenthesis would give "a" and take the state from the wrong place; the
        // last one is the true end.
        prctl(PR_SET_NAME, "a) (b c", 0, 0, 0);
        sendReady(fd);
    });
    ASSERT_TRUE(child.ready());
    PVProcessInfo info;
    ASSERT_EQ(pv_process(child.pid(), &info), 1);
    EXPECT_STREQ(info.name, "a) (b c");
    EXPECT_EQ(info.ppid, getpid());
    EXPECT_EQ(info.isSuspended, 0);

    ASSERT_EQ(kill(child.pid(), SIGSTOP), 0);
    // WUNTRACED makes this return once the stop has taken effect, so the next reading cannot come
    // too early.
    child.wait(WUNTRACED);
    ASSERT_EQ(pv_process(child.pid(), &info), 1);
    EXPECT_EQ(info.isSuspended, 1);
    EXPECT_EQ(pv_presence(child.pid(), info.startMicros), 1); // stopped is still alive

    ASSERT_EQ(kill(child.pid(), SIGCONT), 0);
    // Once continued, the child goes back to sleeping in pause(), which is state S.
    ASSERT_TRUE(waitForState(child.pid(), "S"));
    ASSERT_EQ(pv_process(child.pid(), &info), 1);
    EXPECT_EQ(info.isSuspended, 0);
}

TEST(LiveProbes, AnotherUsersProcessNeverReadsAsOurs) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
    constexpr uid_t nobody = 65534;
    Child child([](int fd) {
        // The group has to change first, because after setuid() the process no longer has the
        // right to change it. If either call fails, the exit closes the pipe and ready() returns
        // false.
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(1);
        sendReady(fd);
    });
    ASSERT_TRUE(child.ready());
    PVProcessInfo info;
    ASSERT_EQ(pv_process(child.pid(), &info), 1);
    EXPECT_EQ(info.uid, nobody);
    // The working directory is expected to be empty although this test runs as root here.
    EXPECT_STREQ(info.cwd, "");

    // Refused without touching it: another user's id, then our id against its record.
    EXPECT_EQ(pv_signal(child.pid(), info.startMicros, nobody, 0), 1);
    // The id passed in is the caller's own, but the process belongs to someone else. That gives
    // 70, the same result as a start time that does not match.
    EXPECT_EQ(pv_signal(child.pid(), info.startMicros, getuid(), 1), 70);
    EXPECT_EQ(pv_presence(child.pid(), info.startMicros), 1);
}

// Sent through the pipe as raw bytes, which works because both ends are the same program. A port
// of 0 means that the socket could not be set up.
struct PortReport {
    uint16_t tcp4 = 0, tcp6 = 0, tcpAny = 0, udp4 = 0, udp6 = 0, udpMapped = 0, client = 0;
};

// The port is stored in network byte order: the bytes 0x1F 0x90 are port 8080.
uint16_t boundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                              : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

// Leaves the port at 0 so that the kernel picks a free one, and returns that port, or 0 on
// failure. The descriptor stays open on purpose, as the socket must still exist when the parent
// lists it.
uint16_t bindSocket(int type, int family, const char* address, bool listening, bool v6only = true) {
    const int fd = socket(family, type, 0);
    if (fd < 0) return 0;
    if (family == AF_INET6) {
        const int on = v6only ? 1 : 0;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    sockaddr_storage storage{};
    socklen_t length;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, address, &a->sin_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, address, &a->sin6_addr);
        length = sizeof *a;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) return 0;
    if (listening && listen(fd, 8) != 0) return 0;
    return boundPort(fd);
}

// Turns each entry into text such as "TCP ::1 8080 loopback" and sorts the result, so that the
// comparison does not depend on the order of the list.
std::vector<std::string> describe(const PVPort* ports, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::string(ports[i].protocol == 6 ? "TCP " : "UDP ") + ports[i].address + " " +
                      std::to_string(ports[i].port) + (ports[i].loopback ? " loopback" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(LiveProbes, ListsListeningAndBoundSockets) {
    Child child([](int fd) {
        PortReport r;
        r.tcp4 = bindSocket(SOCK_STREAM, AF_INET, "127.0.0.1", true);
        r.tcp6 = bindSocket(SOCK_STREAM, AF_INET6, "::1", true);
        r.tcpAny = bindSocket(SOCK_STREAM, AF_INET6, "::", true, false);
        r.udp4 = bindSocket(SOCK_DGRAM, AF_INET, "127.0.0.1", false);
        r.udp6 = bindSocket(SOCK_DGRAM, AF_INET6, "::1", false);
        r.udpMapped = bindSocket(SOCK_DGRAM, AF_INET6, "::ffff:127.0.0.1", false, false);
        // Neither a connected TCP socket nor an unbound UDP socket is listed.
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(r.tcp4);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        // The connection completes through the listen queue without an accept(), and connect()
        // gives the client a port of its own.
        if (connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) r.client = boundPort(client);
        (void)socket(AF_INET, SOCK_DGRAM, 0);
        (void)!write(fd, &r, sizeof r);
    });
    PortReport r;
    ASSERT_TRUE(child.read(&r, sizeof r));
    // Only the IPv4 sockets are required. The IPv6 ones are expected further down only if the
    // child could create them, so the test also runs on machines without IPv6.
    ASSERT_NE(r.tcp4, 0);
    ASSERT_NE(r.udp4, 0);
    ASSERT_NE(r.client, 0);

    std::vector<std::string> expected = {"TCP 127.0.0.1 " + std::to_string(r.tcp4) + " loopback",
                                         "UDP 127.0.0.1 " + std::to_string(r.udp4) + " loopback"};
    if (r.tcp6 != 0) expected.push_back("TCP ::1 " + std::to_string(r.tcp6) + " loopback");
    if (r.tcpAny != 0) expected.push_back("TCP :: " + std::to_string(r.tcpAny));
    if (r.udp6 != 0) expected.push_back("UDP ::1 " + std::to_string(r.udp6) + " loopback");
    // The mapped address must be listed in its IPv4 form and still count as loopback.
    if (r.udpMapped != 0) expected.push_back("UDP 127.0.0.1 " + std::to_string(r.udpMapped) + " loopback");
    std::sort(expected.begin(), expected.end());

    PVPort ports[16];
    int32_t incomplete = 0;
    const int32_t n = pv_ports(child.pid(), ports, 16, &incomplete);
    EXPECT_EQ(incomplete, 0);
    EXPECT_EQ(describe(ports, n), expected);

    incomplete = 0;
    // There are at least two sockets but room for one: the result is the number written, and the
    // flag says that more exist.
    EXPECT_EQ(pv_ports(child.pid(), ports, 1, &incomplete), 1);
    EXPECT_EQ(incomplete, 1);

    // A process with no sockets of either kind.
    incomplete = 0;
    Child quiet([](int fd) { sendReady(fd); });
    ASSERT_TRUE(quiet.ready());
    EXPECT_EQ(pv_ports(quiet.pid(), ports, 16, &incomplete), 0);
    EXPECT_EQ(incomplete, 0);
}

TEST(LiveProbes, SocketsInAnotherNetworkNamespaceMarkTheListIncomplete) {
    Child child([](int fd) {
        // The order matters: only a socket created after unshare() belongs to the new namespace.
        const char ok = unshare(CLONE_NEWNET) == 0 && bindSocket(SOCK_STREAM, AF_INET, "0.0.0.0", true) != 0;
        (void)!write(fd, &ok, 1);
    });
    char ok = 0;
    ASSERT_TRUE(child.read(&ok, 1));
    if (!ok) GTEST_SKIP() << "cannot create a network namespace here";
    PVPort ports[4];
    int32_t incomplete = 0;
    // No port is listed, yet the flag is set, so a caller can tell this from a process without
    // sockets.
    EXPECT_EQ(pv_ports(child.pid(), ports, 4, &incomplete), 0);
    EXPECT_EQ(incomplete, 1);
}

TEST(LiveProbes, SignalRefusesBeforeTouchingAnything) {
    // To kill(), 0 means the caller's own process group and -4 means group 4, so these must be
    // refused as pids. Process 1 and the caller itself are refused as well.
    EXPECT_EQ(pv_signal(0, 1, getuid(), 0), 1);
    EXPECT_EQ(pv_signal(1, 1, getuid(), 0), 1);
    EXPECT_EQ(pv_signal(-4, 1, getuid(), 0), 1);
    EXPECT_EQ(pv_signal(getpid(), 1, getuid(), 0), 1);

    Child child([](int fd) { sendReady(fd); });
    ASSERT_TRUE(child.ready());
    PVProcessInfo info;
    ASSERT_EQ(pv_process(child.pid(), &info), 1);
    EXPECT_EQ(pv_signal(child.pid(), info.startMicros, getuid() + 1, 0), 1);
    EXPECT_EQ(pv_signal(child.pid(), info.startMicros + 10000, getuid(), 1), 70);
    EXPECT_EQ(pv_presence(child.pid(), info.startMicros), 1); // still running: nothing was sent
    // 0 from WNOHANG means that the child exists and has not ended.
    EXPECT_EQ(waitpid(child.pid(), nullptr, WNOHANG), 0);
}

TEST(LiveProbes, SignalStopsTheCheckedInstance) {
    Child child([](int fd) { sendReady(fd); });
    ASSERT_TRUE(child.ready());
    PVProcessInfo info;
    ASSERT_EQ(pv_process(child.pid(), &info), 1);
    // The last argument chooses the signal: 0 ends the child with SIGTERM here, 1 ends the one
    // below with SIGKILL.
    ASSERT_EQ(pv_signal(child.pid(), info.startMicros, getuid(), 0), 0);
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(pv_presence(child.pid(), info.startMicros), 0);
    EXPECT_EQ(pv_signal(child.pid(), info.startMicros, getuid(), 0), 3);

    Child stubborn([](int fd) {
        // Ignored before the ready byte is sent, so the parent cannot signal too early. Only
        // SIGKILL can then end this child.
        signal(SIGTERM, SIG_IGN);
        sendReady(fd);
    });
    ASSERT_TRUE(stubborn.ready());
    ASSERT_EQ(pv_process(stubborn.pid(), &info), 1);
    ASSERT_EQ(pv_signal(stubborn.pid(), info.startMicros, getuid(), 1), 0);
    const int forced = stubborn.wait();
    ASSERT_TRUE(WIFSIGNALED(forced));
    EXPECT_EQ(WTERMSIG(forced), SIGKILL);
}

TEST(LiveProbes, ZombieCountsAsGone) {
    PVProcessInfo info;
    Child child([](int fd) {
        sendReady(fd);
        _exit(0);
    });
    ASSERT_TRUE(child.ready());
    // Nothing reaps the child before the destructor does, so it stays a zombie for the rest of the
    // test.
    ASSERT_TRUE(waitForState(child.pid(), "Z"));
    EXPECT_EQ(pv_process(child.pid(), &info), 0);
    // Its start time from the still-readable stat line.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", child.pid());
    char buffer[2048];
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    StatFields f;
    ASSERT_TRUE(parseStat({buffer, static_cast<std::size_t>(n)}, f));
    // Converted by the same reader, so the start time matches the zombie's. The 0 below then comes
    // from its state and not from a mismatch.
    const uint64_t start = ProcReader::system().startMicros(f.startTicks);
    EXPECT_EQ(pv_presence(child.pid(), start), 0);
    EXPECT_EQ(pv_signal(child.pid(), start, getuid(), 0), 3);
}

} // namespace
} // namespace pv::native
