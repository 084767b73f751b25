#include "pv_process_table.hpp"
#include "sampling_fixtures.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>

using pv::native::ProcessSample;
using pv::native::ProcessTable;
using pv::test::CraftedProcess;
using pv::test::CraftedTree;
using pv::test::TempFolder;
using pv::test::TestChild;

namespace {

constexpr ProcessTable::Options everything{.workingDirectory = true, .resourceUsage = true};

bool readOnce(ProcessTable& table, int pid, ProcessSample& out) {
    table.beginPass();
    const bool ok = table.read(pid, out);
    table.endPass();
    return ok;
}

// Restores the default descriptor budget after a test that lowered it.
struct BudgetGuard {
    explicit BudgetGuard(long budget) { ProcessTable::setDescriptorBudgetForTesting(budget); }
    ~BudgetGuard() { ProcessTable::setDescriptorBudgetForTesting(-1); }
};

void waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A child that waits in pause() and, on a signal, moves to the next of three folders: on SIGUSR1 it then
// writes one byte to a pipe the test reads, on SIGUSR2 it does nothing else.
namespace mover {
std::array<std::string, 3> folders;
const char* paths[3];
volatile sig_atomic_t next = 0;
int announce = -1;

void move(int signal) {
    const int saved = errno;
    if (chdir(paths[next]) == 0) next = (next + 1) % 3;
    if (signal == SIGUSR1) {
        // Runs long enough for its processor ticks to move, as a process that does some work after moving
        // does: a chdir and one write alone may fall between two ticks.
        timespec start{}, now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        do {
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        } while ((now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec) < 20'000'000L);
        const char done = 1;
        (void)!write(announce, &done, 1);
    }
    errno = saved;
}
} // namespace mover

class FolderMover {
public:
    explicit FolderMover(const std::string& root) {
        for (std::size_t i = 0; i < mover::folders.size(); ++i) {
            mover::folders[i] = root + "/folder-" + std::to_string(i);
            mkdir(mover::folders[i].c_str(), 0700);
            mover::paths[i] = mover::folders[i].c_str();
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            mover::announce = fds[1];
            struct sigaction action {};
            action.sa_handler = mover::move;
            sigaction(SIGUSR1, &action, nullptr);
            sigaction(SIGUSR2, &action, nullptr);
            const char ready = 1;
            (void)!write(fds[1], &ready, 1);
            for (;;)
                pause();
        }
        close(fds[1]);
        done_ = fds[0];
        char ready = 0;
        if (read(done_, &ready, 1) != 1) stop();
    }
    ~FolderMover() {
        stop();
        if (done_ >= 0) close(done_);
    }
    FolderMover(const FolderMover&) = delete;
    FolderMover& operator=(const FolderMover&) = delete;

    int pid() const { return pid_; }

    // Moves the child and returns the folder it is in now, once it has moved.
    std::string moveAndWrite() {
        const int before = mover::next;
        kill(pid_, SIGUSR1);
        char done = 0;
        return read(done_, &done, 1) == 1 ? advance(before) : std::string();
    }
    std::string moveSilently() {
        const std::string folder = advance(mover::next);
        kill(pid_, SIGUSR2);
        waitUntil([&] { return currentFolder() == folder; });
        return folder;
    }
    std::string currentFolder() const {
        char link[4096];
        const std::string path = "/proc/" + std::to_string(pid_) + "/cwd";
        return std::string(pv::native::readLinkAt(AT_FDCWD, path.c_str(), link, sizeof link));
    }

private:
    // The parent follows the child's position in its own copy of the counter.
    static std::string advance(int at) {
        mover::next = (at + 1) % 3;
        return mover::folders[static_cast<std::size_t>(at)];
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int done_ = -1;
};

} // namespace

// The kept-descriptor reading says what the one-off probe says, on every pass and with the fallback too.
TEST(ProcessTableLive, AgreesWithTheOneOffProbeKeptOrNot) {
    for (const long budget : {-1L, 0L}) {
        BudgetGuard guard(budget);
        ProcessTable table(everything);
        for (int pass = 0; pass < 3; ++pass) {
            ProcessSample sample;
            PVProcessInfo info;
            ASSERT_TRUE(readOnce(table, getpid(), sample));
            ASSERT_EQ(pv_process(getpid(), &info), 1);
            EXPECT_EQ(sample.pid, info.pid);
            EXPECT_EQ(sample.ppid, info.ppid);
            EXPECT_EQ(sample.uid, info.uid);
            EXPECT_EQ(sample.startMicros, info.startMicros);
            EXPECT_EQ(sample.name, std::string_view(info.name));
            EXPECT_EQ(sample.path, std::string_view(info.path));
            EXPECT_EQ(sample.cwd, std::string_view(info.cwd));
            EXPECT_TRUE(sample.hasRusage);
            EXPECT_EQ(sample.hasRusage, info.hasRusage == 1);
            EXPECT_LE(sample.cpuNanos, info.cpuNanos);
            EXPECT_GT(sample.residentBytes, 0u);
            EXPECT_FALSE(sample.isSuspended);
        }
        EXPECT_EQ(table.keptDescriptors(), budget == 0 ? 0u : 1u);
    }
}

// A child that waits for one-byte orders on a pipe and answers each with what `act` returns for it; it ends
// when the pipe closes, which the destructor does before reaping it.
class ObedientChild {
public:
    explicit ObedientChild(const std::function<uint16_t(char)>& act) {
        int orders[2], answers[2];
        if (pipe(orders) != 0) return;
        if (pipe(answers) != 0) {
            close(orders[0]);
            close(orders[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(orders[1]);
            close(answers[0]);
            char order = 0;
            while (read(orders[0], &order, 1) == 1) {
                const uint16_t answer = act(order);
                (void)!write(answers[1], &answer, sizeof answer);
            }
            _exit(0);
        }
        close(orders[0]);
        close(answers[1]);
        orders_ = orders[1];
        answers_ = answers[0];
    }
    ~ObedientChild() {
        if (orders_ >= 0) close(orders_);
        if (answers_ >= 0) close(answers_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    ObedientChild(const ObedientChild&) = delete;
    ObedientChild& operator=(const ObedientChild&) = delete;

    pid_t pid() const { return pid_; }
    // Sends the order and returns the child's answer, once it has acted; 0 when the child cannot be reached.
    uint16_t tell(char order) const {
        uint16_t answer = 0;
        return write(orders_, &order, 1) == 1 && read(answers_, &answer, sizeof answer) == sizeof answer ? answer
                                                                                                        : 0;
    }

private:
    pid_t pid_ = -1;
    int orders_ = -1;
    int answers_ = -1;
};

namespace io {

// The kernel's storage-write figure of a whole process (0: this one).
uint64_t writtenBytes(pid_t pid = 0) {
    std::ifstream in(pid == 0 ? std::string("/proc/self/io") : "/proc/" + std::to_string(pid) + "/io");
    std::string key;
    uint64_t value = 0;
    while (in >> key >> value)
        if (key == "write_bytes:") return value;
    return 0;
}

// Writes `bytes` to a new file in the folder (the page cache counts them as this thread's storage writes).
void writeFile(const std::string& path, std::size_t bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string block(1 << 20, 'x');
    for (std::size_t done = 0; fd >= 0 && done < bytes; done += block.size())
        if (write(fd, block.data(), block.size()) < 0) break;
    if (fd >= 0) close(fd);
}

// Writes `bytes` to a new file and waits until they reach the storage.
void writeSynced(const std::string& path, std::size_t bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string block(1 << 20, 'x');
    for (std::size_t done = 0; done < bytes; done += block.size())
        if (write(fd, block.data(), std::min(block.size(), bytes - done)) < 0) break;
    fsync(fd);
    close(fd);
}

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == pid) out.push_back(std::stoi(entry.path().filename().string()));
    }
    return out;
}

} // namespace io

// A real parent runs twenty children that write 1 MiB each with fsync and end between two passes, beside a
// long child that writes before its first reading, between its two readings and after its last one, and is
// then reaped. The parent's figure grows by the short children's bytes and by the long child's head and
// tail; what the long child wrote between its readings is counted in it alone.
TEST(ProcessTableLive, ShortLivedChildrensWritesAreTheirParentsAndNoByteCountsTwice) {
    constexpr uint64_t mib = 1u << 20;
    constexpr int shortChildren = 20;
    const TempFolder temp("pv-children-io");
    int files = 0;
    const auto fresh = [&] {
        return (temp.path() / ("file-" + std::to_string(getpid()) + "-" + std::to_string(files++))).string();
    };
    // Known in the parent only: the long child and its pipes.
    pid_t longChild = -1;
    int toLong = -1;
    int fromLong = -1;
    const auto askLong = [&](char order) {
        char done = 0;
        return write(toLong, &order, 1) == 1 && read(fromLong, &done, 1) == 1;
    };
    const ObedientChild parent([&](char order) -> uint16_t {
        switch (order) {
        case 'L': { // start the long child, which writes 2 MiB before it answers
            int orders[2], answers[2];
            if (pipe(orders) != 0 || pipe(answers) != 0) return 0;
            longChild = fork();
            if (longChild == 0) {
                close(orders[1]);
                close(answers[0]);
                io::writeSynced(fresh(), 2 * mib);
                // Answers when ready and after each 1 MiB; ends when its orders end.
                char o = 0;
                while (write(answers[1], &o, 1) == 1 && read(orders[0], &o, 1) == 1 && o == 'w')
                    io::writeSynced(fresh(), mib);
                _exit(0);
            }
            close(orders[0]);
            close(answers[1]);
            toLong = orders[1];
            fromLong = answers[0];
            char ready = 0;
            return longChild > 0 && read(fromLong, &ready, 1) == 1 ? 1 : 0;
        }
        case 'w': // the long child writes 1 MiB more
            return askLong('w') ? 1 : 0;
        case 'q': { // the long child ends and is reaped
            close(toLong);
            return waitpid(longChild, nullptr, 0) == longChild ? 1 : 0;
        }
        case 's': // twenty short children, one after the other
            for (int i = 0; i < shortChildren; ++i) {
                const pid_t child = fork();
                if (child == 0) {
                    io::writeSynced(fresh(), mib);
                    _exit(0);
                }
                if (child < 0 || waitpid(child, nullptr, 0) != child) return 0;
            }
            return 1;
        }
        return 0;
    });
    const pid_t p = parent.pid();
    ASSERT_GT(p, 0);
    ASSERT_EQ(parent.tell('L'), 1);
    const std::vector<pid_t> children = io::childrenOf(p);
    ASSERT_EQ(children.size(), 1u);
    const pid_t l = children[0];

    ProcessTable table(everything);
    ProcessSample p0, l0, p1, l1, p2, l2, p3;
    table.beginPass();
    ASSERT_TRUE(table.read(p, p0));
    ASSERT_TRUE(table.read(l, l0));
    table.endPass();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(parent.tell('w'), 1);
    table.beginPass();
    ASSERT_TRUE(table.read(p, p1));
    ASSERT_TRUE(table.read(l, l1));
    table.endPass();
    ASSERT_EQ(parent.tell('w'), 1); // the tail
    ASSERT_EQ(parent.tell('q'), 1);
    ASSERT_EQ(parent.tell('s'), 1);
    table.beginPass();
    ASSERT_TRUE(table.read(p, p2));
    EXPECT_FALSE(table.read(l, l2));
    table.endPass();
    ASSERT_TRUE(readOnce(table, p, p3));

    if (io::writtenBytes(p) < (shortChildren + 6) * mib)
        GTEST_SKIP() << "this file system does not count page-cache writes as storage writes";
    // The file system may add a few pages of its own per new file (directory and inode blocks), far below
    // the 1 MiB that a child counted twice or lost would move a figure by.
    const auto near = [](uint64_t value, uint64_t expected, uint64_t newFiles) {
        const uint64_t slack = newFiles * 4 * 4096;
        return value + slack >= expected && value <= expected + slack;
    };
    EXPECT_EQ(p1.diskWrittenBytes, p0.diskWrittenBytes);
    EXPECT_PRED3(near, l1.diskWrittenBytes - l0.diskWrittenBytes, 3 * mib, 3);
    EXPECT_PRED3(near, p2.diskWrittenBytes - p1.diskWrittenBytes, (shortChildren + 2 + 1) * mib,
                 shortChildren + 2);
    EXPECT_EQ(p3.diskWrittenBytes, p2.diskWrittenBytes);
    // Every byte once: the growth of the two figures is the kernel's for the whole family, exactly.
    EXPECT_EQ((p3.diskWrittenBytes - p0.diskWrittenBytes) + (l1.diskWrittenBytes - l0.diskWrittenBytes),
              io::writtenBytes(p) - p0.diskWrittenBytes);
}

// A process that sleeps between passes keeps its figures; the pass after it wrote shows the bytes, and
// every reading equals a new table's.
TEST(ProcessTableLive, DiskBytesFollowAProcessThatWakesToWrite) {
    constexpr std::size_t written = 16u << 20;
    const TempFolder temp("pv-waking-io");
    int round = 0;
    const ObedientChild writer([&](char) {
        io::writeFile((temp.path() / ("file-" + std::to_string(round++))).string(), written);
        return uint16_t{1};
    });
    const pid_t child = writer.pid();
    ASSERT_GT(child, 0);
    const auto expectAsCold = [&](const ProcessSample& s) {
        ProcessTable cold(everything);
        ProcessSample c;
        ASSERT_TRUE(readOnce(cold, child, c));
        EXPECT_EQ(s.diskWrittenBytes, c.diskWrittenBytes);
        EXPECT_EQ(s.diskReadBytes, c.diskReadBytes);
        EXPECT_EQ(s.footprintBytes, c.footprintBytes);
    };

    ProcessTable table(everything);
    ProcessSample first, asleep, woken, again;
    ASSERT_TRUE(readOnce(table, child, first));
    ASSERT_TRUE(readOnce(table, child, asleep));
    EXPECT_EQ(asleep.diskWrittenBytes, first.diskWrittenBytes);
    expectAsCold(asleep);

    const uint64_t before = io::writtenBytes(child);
    ASSERT_EQ(writer.tell('w'), 1);
    const bool counted = io::writtenBytes(child) - before >= written;
    ASSERT_TRUE(readOnce(table, child, woken));
    ASSERT_TRUE(readOnce(table, child, again));
    expectAsCold(again);
    if (!counted) GTEST_SKIP() << "this file system does not count page-cache writes as storage writes";
    EXPECT_GE(woken.diskWrittenBytes - asleep.diskWrittenBytes, written);
    EXPECT_EQ(again.diskWrittenBytes, woken.diskWrittenBytes);
}

// Without swap in use the footprint comes from statm (resident - shared), else from status.
TEST(ProcessTableLive, FootprintFromStatmEqualsTheStatusFigures) {
    ProcessTable table(everything);
    ProcessSample fromStatus, fromStatm;
    std::vector<char> ballast(64 << 20, 1); // anonymous memory that stays put during the two readings
    for (int attempt = 0; attempt < 5; ++attempt) {
        table.beginPass(true);
        ASSERT_TRUE(table.read(getpid(), fromStatus));
        table.endPass();
        table.beginPass(false);
        ASSERT_TRUE(table.read(getpid(), fromStatm));
        table.endPass();
        if (fromStatus.footprintBytes == fromStatm.footprintBytes) break;
    }
    ASSERT_TRUE(fromStatm.hasRusage);
    // statm has no swap figure: it matches status less this process's swapped memory.
    char text[16384];
    const ssize_t n = pv::native::readFileAt(AT_FDCWD, "/proc/self/status", text, sizeof text);
    pv::native::StatusFields status;
    ASSERT_TRUE(n > 0 && pv::native::parseStatus({text, static_cast<std::size_t>(n)}, status));
    EXPECT_NEAR(static_cast<double>(fromStatm.footprintBytes),
                static_cast<double>(fromStatus.footprintBytes - status.vmSwapBytes), 1 << 20);
    EXPECT_GE(fromStatm.footprintBytes, 64u << 20);
    EXPECT_EQ(ballast[12345], 1);
}

TEST(ProcessTableLive, EndedProcessReadsAsGoneAndReleasesItsDescriptors) {
    ProcessTable table({});
    TestChild child(TestChild::Kind::sleep);
    ProcessSample sample;
    ASSERT_TRUE(readOnce(table, child.pid(), sample));
    EXPECT_EQ(table.keptDescriptors(), 1u);
    EXPECT_TRUE(sample.cwd.empty()); // not asked for
    EXPECT_FALSE(sample.hasRusage);
    child.stop();
    table.beginPass();
    EXPECT_FALSE(table.read(child.pid(), sample));
    table.endPass();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.keptDescriptors(), 0u);
}

TEST(ProcessTableLive, StoppedChildIsSuspendedAndResumedIsNot) {
    ProcessTable table({});
    TestChild child(TestChild::Kind::sleep);
    ProcessSample sample;
    kill(child.pid(), SIGSTOP);
    waitUntil([&] { return readOnce(table, child.pid(), sample) && sample.isSuspended; });
    EXPECT_TRUE(sample.isSuspended);
    kill(child.pid(), SIGCONT);
    waitUntil([&] { return readOnce(table, child.pid(), sample) && !sample.isSuspended; });
    EXPECT_FALSE(sample.isSuspended);
}

// exec keeps the instance but changes the program: the texts follow the kernel's name.
TEST(ProcessTableLive, ExecRereadsExecutableAndName) {
    ProcessTable table({});
    TestChild child = TestChild::running("/bin/sh", {"sh", "-c", "sleep 0.4; exec /bin/sleep 30"});
    ProcessSample sample;
    waitUntil([&] { return readOnce(table, child.pid(), sample) && sample.name == "sh"; });
    ASSERT_EQ(sample.name, "sh");
    const uint64_t started = sample.startMicros;
    waitUntil([&] { return readOnce(table, child.pid(), sample) && sample.name == "sleep"; });
    EXPECT_EQ(sample.name, "sleep");
    EXPECT_TRUE(sample.path.ends_with("/sleep")) << sample.path;
    EXPECT_EQ(sample.startMicros, started);
    // Its control groups, read with the texts through the kept folder.
    std::ifstream file("/proc/" + std::to_string(child.pid()) + "/cgroup");
    const std::string cgroup((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(cgroup.empty());
    EXPECT_EQ(sample.cgroup, cgroup);
}

// A wrapper that execs a program of its own file name from another folder keeps the kernel's name; the
// executable still follows.
TEST(ProcessTableLive, ExecIntoASameNamedProgramElsewhereRereadsTheExecutable) {
    const TempFolder temp("pv-shim");
    const std::string root = temp.path().string();
    for (const char* folder : {"/wrapper", "/real"}) {
        ASSERT_EQ(mkdir((root + folder).c_str(), 0700), 0);
        const std::string copy = "cp /bin/sh " + root + folder + "/worker";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    }
    {
        ProcessTable table({});
        const std::string wrapper = root + "/wrapper/worker", real = root + "/real/worker";
        // The real program waits in the shell itself (opening a FIFO nobody writes), so no grandchild
        // outlives the test holding its output.
        const std::string fifo = root + "/fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string script = "sleep 0.4; exec " + real + " -c 'read x < " + fifo + "'";
        TestChild child = TestChild::running(wrapper.c_str(), {"worker", "-c", script.c_str()});
        ProcessSample sample;
        waitUntil([&] { return readOnce(table, child.pid(), sample) && sample.path == wrapper; });
        ASSERT_EQ(sample.path, wrapper);
        waitUntil([&] { return readOnce(table, child.pid(), sample) && sample.path == real; });
        EXPECT_EQ(sample.path, real);
        EXPECT_EQ(sample.name, "worker");
    }
}

// A steady reading (descriptors kept, texts and user remembered, processor time from ticks) says exactly
// what a cold one of a new table says, with every folder kept, with the budget spent after the first child
// (a crowded machine) and with nothing kept. The children are stopped, so nothing of theirs moves between the readings.
TEST(ProcessTableLive, SteadyReadingsEqualColdOnes) {
    const TempFolder temp("pv-steady");
    const std::string root = temp.path().string();
    const std::string program = root + "/a-rather-long-program-name"; // cut by the kernel, completed
    ASSERT_EQ(std::system(("cp /bin/sleep " + program + " && mkdir " + root + "/work").c_str()), 0);
    {
        const std::string script = "cd " + root + "/work && exec " + program + " 60";
        std::vector<TestChild> children;
        children.push_back(TestChild(TestChild::Kind::sleep));
        children.push_back(TestChild::running("/bin/sh", {"sh", "-c", script.c_str()}));
        ProcessSample probe;
        ProcessTable watcher({});
        waitUntil([&] { return readOnce(watcher, children[1].pid(), probe) && probe.path == program; });
        ASSERT_EQ(probe.path, program);
        for (const auto& child : children) {
            kill(child.pid(), SIGSTOP);
            waitUntil([&] { return readOnce(watcher, child.pid(), probe) && probe.isSuspended; });
        }

        struct Mode {
            const char* what;
            long budget;
            std::size_t kept;
        };
        // The watcher above keeps the folder of the child it read last, so a budget of 2 leaves room for one.
        for (const Mode mode :
             {Mode{"folders kept", -1, 2}, Mode{"budget spent", 2, 1}, Mode{"nothing kept", 0, 0}}) {
            SCOPED_TRACE(mode.what);
            BudgetGuard guard(mode.budget);
            ProcessTable steady(everything);
            std::vector<int32_t> pids;
            ASSERT_TRUE(steady.list(pids));
            std::vector<ProcessSample> readings(children.size());
            // A reading's texts stay valid only until the table's next read; keep them for the comparison.
            std::vector<std::array<std::string, 3>> texts(children.size());
            for (int pass = 0; pass < 3; ++pass) {
                steady.beginPass();
                for (std::size_t i = 0; i < children.size(); ++i) {
                    ASSERT_TRUE(steady.read(children[i].pid(), readings[i]));
                    const ProcessSample& r = readings[i];
                    texts[i] = {std::string(r.name), std::string(r.path), std::string(r.cwd)};
                }
                steady.endPass();
            }
            EXPECT_EQ(steady.keptDescriptors(), mode.kept);
            for (std::size_t i = 0; i < children.size(); ++i) {
                ProcessTable cold(everything);
                ProcessSample c;
                ASSERT_TRUE(readOnce(cold, children[i].pid(), c));
                const ProcessSample& s = readings[i];
                EXPECT_EQ(s.pid, c.pid);
                EXPECT_EQ(s.ppid, c.ppid);
                EXPECT_EQ(s.uid, c.uid);
                EXPECT_EQ(s.startMicros, c.startMicros);
                EXPECT_EQ(s.cpuNanos, c.cpuNanos);
                EXPECT_EQ(s.residentBytes, c.residentBytes);
                EXPECT_EQ(s.hasRusage, c.hasRusage);
                EXPECT_EQ(s.footprintBytes, c.footprintBytes);
                EXPECT_EQ(s.diskReadBytes, c.diskReadBytes);
                EXPECT_EQ(s.diskWrittenBytes, c.diskWrittenBytes);
                EXPECT_EQ(s.hasControllingTerminal, c.hasControllingTerminal);
                EXPECT_EQ(s.isSuspended, c.isSuspended);
                EXPECT_EQ(texts[i][0], c.name);
                EXPECT_EQ(texts[i][1], c.path);
                EXPECT_EQ(texts[i][2], c.cwd);
            }
            EXPECT_EQ(texts[1][0], "a-rather-long-program-name");
            EXPECT_EQ(texts[1][2], root + "/work");
        }
    }
}

// The working folder is read again only when the process shows it has run, or every few passes: a process
// that moves and then works (its ticks move) shows its new folder on the very next pass, one that moves and
// does nothing else within the recheck interval. Both with the folder descriptor kept and without it (the link is then
// read by process id).
TEST(ProcessTableLive, WorkingFolderFollowsAProcessThatMoves) {
    const TempFolder temp("pv-moving");
    const std::string root = temp.path().string();
    for (const long budget : {-1L, 0L}) {
        SCOPED_TRACE(budget < 0 ? "folder kept" : "no folder");
        BudgetGuard guard(budget);
        FolderMover child(root);
        ASSERT_GT(child.pid(), 0);
        ProcessTable table(everything);
        std::vector<int32_t> pids;
        ASSERT_TRUE(table.list(pids));
        ProcessSample sample;
        ASSERT_TRUE(readOnce(table, child.pid(), sample));
        EXPECT_EQ(sample.cwd, child.currentFolder());
        EXPECT_EQ(table.keptDescriptors(), budget < 0 ? 1u : 0u);

        for (int round = 0; round < 4; ++round) {
            const std::string folder = child.moveAndWrite();
            ASSERT_FALSE(folder.empty());
            ASSERT_TRUE(readOnce(table, child.pid(), sample));
            EXPECT_EQ(sample.cwd, folder) << "round " << round;
        }

        const std::string folder = child.moveSilently();
        ASSERT_EQ(child.currentFolder(), folder);
        uint64_t passes = 0;
        do {
            ASSERT_TRUE(readOnce(table, child.pid(), sample));
            ++passes;
        } while (sample.cwd != folder && passes < 3 * ProcessTable::workingFolderRecheckPasses);
        EXPECT_EQ(sample.cwd, folder);
        EXPECT_LE(passes, ProcessTable::workingFolderRecheckPasses);
    }
}

// Through the kept folder and, with the budget spent, through the folder opened by process id.
TEST(ProcessTableLive, PortsOfAListeningChild) {
    for (const long budget : {-1L, 0L}) {
        SCOPED_TRACE(budget);
        const BudgetGuard guard(budget);
        ProcessTable table({});
        TestChild child = TestChild::listening();
        ASSERT_GT(child.port(), 0);
        const auto sockets = pv::native::SocketTable::capture();
        ProcessSample sample;
        table.beginPass();
        ASSERT_TRUE(table.read(child.pid(), sample));
        EXPECT_EQ(table.keptDescriptors(), budget == 0 ? 0u : 1u);
        PVPort ports[8];
        int32_t incomplete = 0;
        const int32_t n = table.ports(child.pid(), sockets, ports, 8, &incomplete);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(incomplete, 0);
        EXPECT_EQ(ports[0].port, child.port());
        EXPECT_EQ(ports[0].protocol, 6);
        EXPECT_EQ(ports[0].loopback, 1);
        // A process that this pass did not read has no list.
        incomplete = 0;
        EXPECT_EQ(table.ports(getppid() == 1 ? 2 : getppid(), sockets, ports, 8, &incomplete), 0);
        EXPECT_EQ(incomplete, 1);
        // Nor has one that ended since its reading.
        child.stop();
        incomplete = 0;
        EXPECT_EQ(table.ports(child.pid(), sockets, ports, 8, &incomplete), 0);
        EXPECT_EQ(incomplete, 1);
        table.endPass();
    }
}

namespace sockets {

// A loopback TCP socket listening on a port of the kernel's choice; -1 when that fails.
int listenOnLoopback(uint16_t& port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(s, 4) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
        return s;
    }
    if (s >= 0) close(s);
    return -1;
}

// The ports one scan of the table finds for a process: a pass that reads it, then its listing.
std::vector<uint16_t> scan(ProcessTable& table, pid_t pid) {
    const auto captured = pv::native::SocketTable::capture();
    std::vector<uint16_t> found;
    ProcessSample sample;
    table.beginPass(true);
    if (table.read(pid, sample)) {
        PVPort ports[8];
        int32_t incomplete = 0;
        const int32_t n = table.ports(pid, captured, ports, 8, &incomplete);
        for (int32_t i = 0; i < n; ++i) found.push_back(ports[i].port);
    }
    table.endPass();
    return found;
}

} // namespace sockets

// A process that opens and closes listening sockets between scans shows each change at the next scan.
TEST(ProcessTableLive, PortsFollowAProcessThatOpensAndClosesSockets) {
    int open = -1;
    const ObedientChild listener([&](char order) {
        uint16_t port = 0;
        if (open >= 0) close(open);
        open = order == 'l' ? sockets::listenOnLoopback(port) : -1;
        return port;
    });
    const pid_t child = listener.pid();
    ASSERT_GT(child, 0);

    ProcessTable table(everything);
    EXPECT_TRUE(sockets::scan(table, child).empty());
    EXPECT_TRUE(sockets::scan(table, child).empty());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const uint16_t port = listener.tell('l');
        ASSERT_GT(port, 0);
        EXPECT_EQ(sockets::scan(table, child), std::vector<uint16_t>{port});
        EXPECT_EQ(sockets::scan(table, child), std::vector<uint16_t>{port});
        EXPECT_EQ(listener.tell('c'), 0);
        EXPECT_TRUE(sockets::scan(table, child).empty());
    }
}

// A process that shares its descriptor table with another one (clone with CLONE_FILES) gains a socket
// without running; its listing is taken again within socketRecheckScans scans.
TEST(ProcessTableLive, PortsOfAProcessSharingItsDescriptorsShowWithinTheRecheck) {
    const long child = syscall(SYS_clone, CLONE_FILES | SIGCHLD, nullptr, nullptr, nullptr, 0);
    if (child == 0) {
        for (;;)
            pause();
    }
    ASSERT_GT(child, 0);
    const auto pid = static_cast<pid_t>(child);
    ProcessTable table(everything);
    // Listed once it sleeps in pause(), so that it does not run again.
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    waitUntil([&] {
        char text[pv::native::statCapacity];
        const ssize_t n = pv::native::readFileAt(AT_FDCWD, stat.c_str(), text, sizeof text);
        pv::native::StatFields fields;
        return n > 0 && pv::native::parseStat({text, static_cast<std::size_t>(n)}, fields) && fields.state == 'S';
    });
    EXPECT_TRUE(sockets::scan(table, pid).empty());

    uint16_t port = 0;
    const int shared = sockets::listenOnLoopback(port); // in this process's table, which the child shares
    ASSERT_GE(shared, 0);
    bool shown = false;
    for (uint64_t scan = 0; scan < ProcessTable::socketRecheckScans && !shown; ++scan)
        shown = sockets::scan(table, pid) == std::vector<uint16_t>{port};
    EXPECT_TRUE(shown);
    close(shared);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(ProcessTableLive, ListsThisProcess) {
    ProcessTable table({});
    std::vector<int32_t> pids;
    ASSERT_TRUE(table.list(pids));
    EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
}

// ---- A crafted tree: no kernel behind it, so nothing is kept and every rule shows in the files.

class ProcessTableCrafted : public ::testing::Test {
protected:
    void SetUp() override { pv::test::writeBootStat(tree); }
    CraftedTree tree;
};

TEST_F(ProcessTableCrafted, ReadsTheFieldsOfTheFiles) {
    CraftedProcess p{.pid = 42, .name = "worker", .tty = 34816, .uid = getuid()};
    p.writeTo(tree);
    ProcessTable table(tree.root(), false, everything);
    ProcessSample s;
    ASSERT_TRUE(readOnce(table, 42, s));
    EXPECT_EQ(s.ppid, 1);
    EXPECT_EQ(s.uid, getuid());
    EXPECT_EQ(s.startMicros, 1700000000ull * 1000000 + 5000ull * 1000000 / sysconf(_SC_CLK_TCK));
    EXPECT_EQ(s.cpuNanos, 200ull * 1000000000 / sysconf(_SC_CLK_TCK));
    EXPECT_EQ(s.residentBytes, 300ull * sysconf(_SC_PAGESIZE));
    EXPECT_TRUE(s.hasControllingTerminal);
    EXPECT_TRUE(s.hasRusage);
    EXPECT_EQ(s.footprintBytes, (2048u + 512u) * 1024u);
    EXPECT_EQ(s.diskReadBytes, 4096u);
    EXPECT_EQ(s.diskWrittenBytes, 8192u);
    EXPECT_EQ(s.name, "worker");
    EXPECT_EQ(s.path, "/usr/bin/worker");
    EXPECT_EQ(s.cwd, "/home/someone/project");
    EXPECT_EQ(table.keptDescriptors(), 0u);
}

TEST_F(ProcessTableCrafted, RulesOfOneReading) {
    struct Case {
        const char* what;
        CraftedProcess process;
        bool readable;
        std::string name;
        bool rusage;
        std::string cwd;
    };
    const uint32_t me = getuid();
    const Case cases[] = {
        {"zombie", {.pid = 7, .state = 'Z', .uid = me}, false, "", false, ""},
        {"stopped", {.pid = 7, .state = 'T', .uid = me}, true, "worker", true, "/home/someone/project"},
        {"another user: no working directory", {.pid = 7, .uid = me + 1}, true, "worker", true, ""},
        {"io unreadable", {.pid = 7, .uid = me, .io = false}, true, "worker", false, "/home/someone/project"},
        {"cut name completed from the executable",
         {.pid = 7, .name = "very-long-progr", .uid = me, .exe = "/opt/very-long-program-name"},
         true,
         "very-long-program-name",
         true,
         "/home/someone/project"},
        {"cut name completed from argv[0]",
         {.pid = 7,
          .name = "python-helper-w",
          .uid = me,
          .exe = "/usr/bin/python3",
          .cmdline = std::string("/srv/python-helper-worker\0-x\0", 29)},
         true,
         "python-helper-worker",
         true,
         "/home/someone/project"},
        {"name with parentheses and blanks",
         {.pid = 7, .name = "a) (b", .uid = me},
         true,
         "a) (b",
         true,
         "/home/someone/project"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.remove("7");
        c.process.writeTo(tree);
        ProcessTable table(tree.root(), false, everything);
        ProcessSample s;
        ASSERT_EQ(readOnce(table, 7, s), c.readable);
        if (!c.readable) continue;
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.hasRusage, c.rusage);
        EXPECT_EQ(s.cwd, c.cwd);
        EXPECT_EQ(s.isSuspended, c.process.state == 'T');
    }
}

TEST_F(ProcessTableCrafted, MissingOrMalformedFilesAreUnreadable) {
    CraftedProcess p{.pid = 9, .uid = getuid()};
    p.writeTo(tree);
    ProcessTable table(tree.root(), false, everything);
    ProcessSample s;
    tree.write("9/stat", "9 (worker S 1 2 3\n");
    EXPECT_FALSE(readOnce(table, 9, s));
    p.writeTo(tree);
    tree.write("9/status", "Name:\tworker\n");
    EXPECT_FALSE(readOnce(table, 9, s));
    tree.remove("9");
    EXPECT_FALSE(readOnce(table, 9, s));
    EXPECT_FALSE(readOnce(table, 0, s));
    EXPECT_FALSE(readOnce(table, -3, s));
    EXPECT_EQ(table.size(), 0u);
}

// The full name is read once per instance: again only when the kernel's name or the executable link
// changes, or the id names a new instance.
TEST_F(ProcessTableCrafted, TextsAreReadOncePerInstanceAndName) {
    CraftedProcess p{.pid = 11, .name = "first", .uid = getuid(), .exe = "/usr/bin/first"};
    p.writeTo(tree);
    ProcessTable table(tree.root(), false, everything);
    ProcessSample s;
    ASSERT_TRUE(readOnce(table, 11, s));
    EXPECT_EQ(s.path, "/usr/bin/first");

    ASSERT_TRUE(readOnce(table, 11, s)); // nothing changed
    EXPECT_EQ(s.path, "/usr/bin/first");

    CraftedProcess::relink(tree, "11/exe", "/usr/bin/elsewhere"); // a same-named program elsewhere (a shim)
    ASSERT_TRUE(readOnce(table, 11, s));
    EXPECT_EQ(s.path, "/usr/bin/elsewhere");
    EXPECT_EQ(s.name, "first");

    p.name = "second"; // exec: new name, same instance
    p.exe = "/usr/bin/second";
    p.writeTo(tree);
    ASSERT_TRUE(readOnce(table, 11, s));
    EXPECT_EQ(s.name, "second");
    EXPECT_EQ(s.path, "/usr/bin/second");

    p.startTicks = 9000; // the id now names another process with the same name
    p.exe = "/usr/bin/third";
    p.name = "second";
    p.writeTo(tree);
    ASSERT_TRUE(readOnce(table, 11, s));
    EXPECT_EQ(s.path, "/usr/bin/third");
    EXPECT_EQ(s.startMicros, 1700000000ull * 1000000 + 9000ull * 1000000 / sysconf(_SC_CLK_TCK));
}

TEST_F(ProcessTableCrafted, TheFlatpakRecordIsOnlyEverAPlainFileWithinItsCap) {
    CraftedProcess{.pid = 12, .uid = getuid()}.writeTo(tree);
    tree.write("12/cgroup", "0::/\n");
    ProcessTable table(tree.root(), false, everything);
    ProcessSample s;
    std::string record;
    const auto recordNow = [&] {
        table.beginPass();
        EXPECT_TRUE(table.read(12, s));
        const bool found = table.flatpakInfo(12, record);
        table.endPass();
        return found;
    };
    EXPECT_FALSE(recordNow()); // none
    const std::string file = "12/root/.flatpak-info";
    tree.write(file, "[Application]\nname=org.example.Paint\n");
    EXPECT_TRUE(recordNow());
    EXPECT_EQ(record, "[Application]\nname=org.example.Paint\n");
    EXPECT_EQ(s.cgroup, "0::/\n");

    tree.write("elsewhere", "[Application]\nname=org.example.Other\n");
    tree.remove(file);
    std::filesystem::create_symlink(tree.path("elsewhere"), tree.path(file));
    EXPECT_FALSE(recordNow()) << "a link";
    tree.remove(file);
    ASSERT_EQ(mkfifo(tree.path(file).c_str(), 0600), 0);
    EXPECT_FALSE(recordNow()) << "a pipe, which must not hold the reader";
    tree.remove(file);
    tree.write(file, std::string(ProcessTable::flatpakInfoCapacity + 1, 'x'));
    EXPECT_FALSE(recordNow()) << "over the cap";
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(table.flatpakInfo(12, record)) << "not read in this pass";
}

// A Flatpak record lies at the root of a file system view of the instance's own: looked for only where the
// process sees another mount namespace than the tree's "self", where its groups name Flatpak, or where
// either cannot be told.
TEST_F(ProcessTableCrafted, TheFlatpakRecordIsLookedForOnlyWhereOneCanBe) {
    tree.write("host-mounts", "");
    tree.write("sandbox-mounts", "");
    const auto link = [&](const std::string& at, const std::string& target) {
        tree.remove(at);
        std::filesystem::create_directories(std::filesystem::path(tree.path(at)).parent_path());
        std::filesystem::create_symlink(tree.path(target), tree.path(at));
    };
    link("self/ns/mnt", "host-mounts");
    CraftedProcess{.pid = 12, .uid = getuid()}.writeTo(tree);
    tree.write("12/root/.flatpak-info", "[Application]\nname=org.example.Paint\n");
    const struct {
        const char* what;
        std::optional<std::string> mounts; // the target of the process's ns/mnt link; none: no link
        std::string cgroup;
        bool looked;
    } cases[] = {
        {"the program's own mounts", "host-mounts", "0::/user.slice/user-1000.slice/session-2.scope\n", false},
        {"mounts of its own", "sandbox-mounts", "0::/user.slice/user-1000.slice/session-2.scope\n", true},
        {"a group named for Flatpak", "host-mounts", "0::/user.slice/app.slice/flatpak-session-helper.service\n",
         true},
        {"mounts that cannot be told", std::nullopt, "0::/\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.remove("12/ns");
        if (c.mounts) link("12/ns/mnt", *c.mounts);
        tree.write("12/cgroup", c.cgroup);
        ProcessTable table(tree.root(), false, everything);
        ProcessSample s;
        std::string record;
        table.beginPass();
        ASSERT_TRUE(table.read(12, s));
        EXPECT_EQ(table.flatpakInfo(12, record), c.looked);
        EXPECT_EQ(record.empty(), !c.looked);
        table.endPass();
    }
}

// The groups of an instance met in the table's first pass are read again too: each pass reads those of a
// fixed number of instances, in turn from where the last pass stopped, so a move into or out of a unit
// long after the start shows within a few passes, and no pass reads more of them however many there are.
TEST_F(ProcessTableCrafted, EveryPassReadsTheGroupsOfAFewInstancesInTurn) {
    constexpr int count = 100;
    constexpr std::size_t perPass = ProcessTable::groupSweepPerPass;
    const std::string before = "0::/user.slice/user-1000.slice/session-2.scope\n";
    const std::string after = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-demo-7.scope\n";
    for (int pid = 10; pid < 10 + count; ++pid) {
        CraftedProcess{.pid = pid, .uid = getuid()}.writeTo(tree);
        tree.write(std::to_string(pid) + "/cgroup", before);
    }
    ProcessTable table(tree.root(), false, everything);
    // The pids whose groups read `text` after one pass over all of them.
    const auto pass = [&](const std::string& text) {
        std::set<int> out;
        ProcessSample s;
        table.beginPass();
        for (int pid = 10; pid < 10 + count; ++pid) {
            EXPECT_TRUE(table.read(pid, s));
            if (s.cgroup == text) out.insert(pid);
        }
        table.endPass();
        return out;
    };
    EXPECT_EQ(pass(before).size(), static_cast<std::size_t>(count));

    // Moved back and forth: each time, every instance shows its move within the passes the sweep needs to
    // come round, never more than its share in one pass.
    const std::size_t rounds = (count + perPass - 1) / perPass + 1;
    for (const std::string* moved : {&after, &before, &after}) {
        for (int pid = 10; pid < 10 + count; ++pid)
            tree.write(std::to_string(pid) + "/cgroup", *moved);
        std::size_t shown = 0;
        for (std::size_t round = 0; round < rounds && shown < count; ++round) {
            const std::size_t now = pass(*moved).size();
            EXPECT_LE(now - shown, perPass);
            shown = now;
        }
        EXPECT_EQ(shown, static_cast<std::size_t>(count));
    }
}

TEST_F(ProcessTableCrafted, InstancesNotReadInAPassAreForgotten) {
    for (int pid : {3, 4, 5})
        CraftedProcess{.pid = pid, .uid = getuid()}.writeTo(tree);
    ProcessTable table(tree.root(), false, {});
    ProcessSample s;
    table.beginPass();
    for (int pid : {3, 4, 5})
        ASSERT_TRUE(table.read(pid, s));
    table.endPass();
    EXPECT_EQ(table.size(), 3u);
    table.beginPass();
    ASSERT_TRUE(table.read(4, s));
    table.endPass();
    EXPECT_EQ(table.size(), 1u);
}

// A parent's disk bytes take in what its children wrote that no reading of theirs counted: a child never
// read, a child read once, and the head and tail of a child read more often. What a child counted between
// its readings is counted there only, whichever of the two is read first after the reap.
TEST_F(ProcessTableCrafted, ChildrensBytesAreCountedOnceInThemOrInTheirParent) {
    ProcessTable table(tree.root(), false, everything);
    // read_bytes is half of write_bytes throughout, so both counters are followed.
    const auto put = [&](CraftedProcess& p, uint64_t whole, std::vector<CraftedProcess::Thread> threads = {}) {
        p.writtenBytes = whole;
        p.readBytes = whole / 2;
        p.threads = std::move(threads);
        p.writeTo(tree);
    };
    const auto own = [](uint64_t written) { return CraftedProcess::Thread{42, written / 2, written}; };
    std::map<int, uint64_t> seen;
    const auto pass = [&](std::initializer_list<int> pids, const std::function<void()>& afterFirst = {}) {
        seen.clear();
        table.beginPass();
        for (const int pid : pids) {
            ProcessSample s;
            if (table.read(pid, s)) {
                EXPECT_EQ(s.diskReadBytes, s.diskWrittenBytes / 2) << pid;
                seen[pid] = s.diskWrittenBytes;
            }
            if (afterFirst && pid == *pids.begin()) afterFirst();
        }
        table.endPass();
    };
    const auto end = [&](int pid) { tree.remove(std::to_string(pid)); };

    CraftedProcess parent{.pid = 42, .uid = getuid()};
    CraftedProcess longChild{.pid = 43, .ppid = 42, .startTicks = 5100, .uid = getuid()};
    CraftedProcess onceChild{.pid = 44, .ppid = 42, .startTicks = 5200, .uid = getuid()};
    put(parent, 1'000, {own(1'000)});
    put(longChild, 500); // its head, written before the first reading
    pass({42, 43});
    EXPECT_EQ(seen, (std::map<int, uint64_t>{{42, 1'000}, {43, 500}}));

    put(longChild, 800); // 300 counted as its own
    put(onceChild, 200);
    pass({42, 43, 44});
    EXPECT_EQ(seen, (std::map<int, uint64_t>{{42, 1'000}, {43, 800}, {44, 200}}));

    // Both reaped: 900 (a tail of 100) and 250. The parent carries everything but the 300 counted.
    end(43);
    end(44);
    put(parent, 1'000 + 900 + 250, {own(1'000)});
    pass({42, 43, 44});
    EXPECT_EQ(seen, (std::map<int, uint64_t>{{42, 1'850}}));

    put(parent, 2'250, {own(1'100)});
    pass({42});
    EXPECT_EQ(seen[42], 1'950u) << "its own bytes";

    // A child reaped after its parent was read in a pass: settled when its own reading finds it gone, and
    // taken out of the parent's next growth.
    CraftedProcess late{.pid = 45, .ppid = 42, .startTicks = 5300, .uid = getuid()};
    put(late, 0);
    pass({42, 45});
    put(late, 400);
    pass({42, 45});
    EXPECT_EQ(seen, (std::map<int, uint64_t>{{42, 1'950}, {45, 400}}));
    pass({42, 45}, [&] {
        end(45);
        put(parent, 2'250 + 450, {own(1'100)});
    });
    EXPECT_EQ(seen, (std::map<int, uint64_t>{{42, 1'950}}));
    pass({42});
    EXPECT_EQ(seen[42], 2'000u);

    // A zombie is settled when its reading fails; its bytes reach the parent when it is collected.
    CraftedProcess zombie{.pid = 46, .ppid = 42, .startTicks = 5400, .uid = getuid()};
    put(zombie, 0);
    pass({42, 46});
    put(zombie, 600);
    pass({42, 46});
    zombie.state = 'Z';
    put(zombie, 600);
    pass({42, 46});
    EXPECT_EQ(seen, (std::map<int, uint64_t>{{42, 2'000}}));
    end(46);
    put(parent, 2'700 + 600, {own(1'100)});
    pass({42});
    EXPECT_EQ(seen[42], 2'000u);

    // Bytes owed for a child whose lifetime never reaches the parent's figure (the kernel collected it
    // without the parent) never take what the parent's own threads write.
    CraftedProcess lost{.pid = 47, .ppid = 42, .startTicks = 5500, .uid = getuid()};
    put(lost, 0);
    pass({42, 47});
    put(lost, 700);
    pass({42, 47});
    end(47);
    pass({42});
    put(parent, 3'300 + 300, {own(1'400)});
    pass({42});
    EXPECT_EQ(seen[42], 2'300u);
    // Growth above the threads' own (a child never read) pays the debt first.
    put(parent, 3'600 + 1'000, {own(1'400)});
    pass({42});
    EXPECT_EQ(seen[42], 2'600u);
}
