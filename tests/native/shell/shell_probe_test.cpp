#include "pv_process_table.hpp"
#include "pv_shell.h"
#include "temp_folder.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Owns a started shell; the probe's own close runs at the end of the test at the latest.
struct Shell {
    PVShell* handle = nullptr;
    std::string output;

    Shell(std::vector<std::string> args, std::vector<std::string> env, const std::string& directory) {
        std::vector<const char*> argv, envp;
        for (const auto& a : args)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        for (const auto& e : env)
            envp.push_back(e.c_str());
        envp.push_back(nullptr);
        handle = pv_shell_start(argv.data(), envp.data(), directory.c_str());
    }
    ~Shell() { close(); }
    void close() {
        pv_shell_close(handle);
        handle = nullptr;
    }

    void drain() {
        char buffer[4096];
        while (size_t n = pv_shell_read(handle, buffer, sizeof buffer))
            output.append(buffer, n);
    }

    // The bounded wait a caller runs: polls output and status until `needle` shows up, the shell ends
    // or the deadline passes. True only when the needle showed up.
    bool waitFor(const std::string& needle, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            drain();
            if (output.find(needle) != std::string::npos) return true;
            int32_t code = 0;
            if (pv_shell_status(handle, &code)) {
                drain();
                return output.find(needle) != std::string::npos;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    std::optional<int32_t> waitExit(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            drain();
            int32_t code = -1;
            if (pv_shell_status(handle, &code)) return code;
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }
};

struct ProcEntry {
    pid_t pid;
    pid_t group;
    pid_t session;
    char state;
};

std::optional<ProcEntry> readProc(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    ProcEntry e{pid, 0, 0, 0};
    long parent = 0, group = 0, session = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld %ld", &e.state, &parent, &group, &session) != 4)
        return std::nullopt;
    e.group = static_cast<pid_t>(group);
    e.session = static_cast<pid_t>(session);
    return e;
}

std::vector<ProcEntry> sessionMembers(pid_t session) {
    std::vector<ProcEntry> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (auto e = readProc(std::stoi(name)); e && e->session == session) out.push_back(*e);
    }
    return out;
}

bool exists(pid_t pid) {
    return fs::exists("/proc/" + std::to_string(pid));
}

const std::vector<std::string> plainEnv = {"PATH=/usr/bin:/bin", "LANG=C"};

TEST(ShellProbe, StartsInteractiveZshOnAPseudoTerminalAndReadsItsOutput) {
    const pv::test::TempFolder home("pv-shell");
    home.write(".zshrc", "print -r -- rc-loaded\n");
    Shell shell(
        {"zsh", "-i", "-c", "[[ -t 0 && -t 1 ]] && print -r -- \"tty:$(stty size):$PWD:$PV_MARK\"; exit 3"},
        {"PATH=/usr/bin:/bin", "HOME=" + home.path().string(), "ZDOTDIR=" + home.path().string(), "PV_MARK=here"},
        home.path().string());
    ASSERT_NE(shell.handle, nullptr);
    EXPECT_GT(shell.handle->pid, 1);

    // The descriptor the caller reads must never block and must not leak into other programs.
    EXPECT_TRUE(fcntl(shell.handle->masterFD, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(shell.handle->masterFD, F_GETFD) & FD_CLOEXEC);

    EXPECT_EQ(shell.waitExit(10s), 3);
    EXPECT_NE(shell.output.find("rc-loaded"), std::string::npos) << shell.output;
    EXPECT_NE(shell.output.find("tty:24 100:" + home.path().string() + ":here"), std::string::npos)
        << shell.output;

    // Once reaped, the status is final and answers without asking the system again.
    const pid_t pid = shell.handle->pid;
    EXPECT_FALSE(exists(pid)) << "a reaped shell leaves no zombie";
    int32_t code = 0;
    EXPECT_EQ(pv_shell_status(shell.handle, &code), 1);
    EXPECT_EQ(code, 3);
}

TEST(ShellProbe, ReportsHowTheShellEnded) {
    struct Case {
        const char* name;
        std::string script;
        std::string directory;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"normal exit", "exit 0", "/", 0},
        {"exit status", "exit 3", "/", 3},
        {"killed by SIGKILL", "kill -9 $$", "/", 137},
        {"terminated by SIGTERM", "kill -TERM $$", "/", 143},
        {"missing working directory", "exit 0", "/nonexistent/pulsevorix-shell-test", 126},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell shell({"zsh", "-f", "-c", c.script}, plainEnv, c.directory);
        ASSERT_NE(shell.handle, nullptr) << "the start itself succeeds; the child reports the failure";
        EXPECT_EQ(shell.waitExit(10s), c.code);
    }
}

TEST(ShellProbe, ReadsNothingAtOnceAndTimesOutAShellThatNeverAnswers) {
    // The shell waits for a line on its terminal that never comes.
    Shell shell({"zsh", "-f", "-c", "read -r line; print -r -- answered"}, plainEnv, "/");
    ASSERT_NE(shell.handle, nullptr);

    char buffer[256];
    const auto before = Clock::now();
    EXPECT_EQ(pv_shell_read(shell.handle, buffer, sizeof buffer), 0u);
    EXPECT_LT(Clock::now() - before, 50ms) << "a read with nothing to read returns at once";

    const auto start = Clock::now();
    EXPECT_FALSE(shell.waitFor("answered", 400ms));
    EXPECT_LT(Clock::now() - start, 2s) << "the bounded wait ends at its deadline";
    int32_t code = -1;
    EXPECT_EQ(pv_shell_status(shell.handle, &code), 0);
    EXPECT_EQ(code, 0);

    const pid_t pid = shell.handle->pid;
    ASSERT_TRUE(exists(pid));
    const auto closing = Clock::now();
    shell.close();
    EXPECT_LT(Clock::now() - closing, 2s);
    EXPECT_FALSE(exists(pid)) << "the killed shell is reaped, not left a zombie";
}

TEST(ShellProbe, CloseLeavesNoChildBehind) {
    // Orphans come to this test process rather than to an init that may never reap them, so the process
    // table below shows exactly what the tear-down left.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    // With job control on, each background job runs in its own process group, as in an interactive
    // shell whose start-up files start something in the background.
    Shell shell({"zsh", "-f", "-c", "setopt monitor; sleep 300 & sleep 300 & print -r -- started; wait"},
                plainEnv, "/");
    ASSERT_NE(shell.handle, nullptr);
    ASSERT_TRUE(shell.waitFor("started", 10s)) << shell.output;

    const pid_t pid = shell.handle->pid;
    std::vector<ProcEntry> members;
    const auto deadline = Clock::now() + 5s;
    while ((members = sessionMembers(pid)).size() < 3 && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(members.size(), 3u) << "the shell and its two jobs";
    bool otherGroup = false;
    for (const auto& m : members)
        otherGroup = otherGroup || m.group != pid;
    EXPECT_TRUE(otherGroup) << "a job outside the shell's process group";

    shell.close();
    EXPECT_FALSE(exists(pid));

    // The killed jobs are now zombies of this process; reap them and check that none was left running.
    const auto reapDeadline = Clock::now() + 5s;
    std::vector<ProcEntry> left;
    do {
        int status = 0;
        while (waitpid(-1, &status, WNOHANG) > 0) {
        }
        left = sessionMembers(pid);
        if (left.empty()) break;
        std::this_thread::sleep_for(10ms);
    } while (Clock::now() < reapDeadline);
    for (const auto& m : left)
        ADD_FAILURE() << "process " << m.pid << " (state " << m.state << ") outlived the shell";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The live processes that carry `mark` in their environment.
std::vector<pid_t> carrying(const std::string& mark) {
    std::vector<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto e = readProc(std::stoi(name));
        if (!e || e->state == 'Z') continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(in, variable, '\0'))
            if (variable == mark) out.push_back(e->pid);
    }
    return out;
}

// A shell that ends by itself still has its jobs ended at close: one left in its session and one that left the
// session with setsid. Both became this process's children and are reaped, and whether this process is a
// subreaper is as it was.
TEST(ShellProbe, CloseEndsWhatAShellThatEndedLeftRunningInOrOutOfItsSession) {
    int before = -1;
    ASSERT_EQ(prctl(PR_GET_CHILD_SUBREAPER, &before), 0);
    // Job control on and no hang-up at exit, as start-up files often leave jobs: each in its own process group,
    // which neither the shell's exit nor the terminal's hang-up reaches.
    Shell shell({"zsh", "-f", "-c", "setopt monitor nohup; sleep 300 & setsid sleep 301 & print -r -- started"},
                plainEnv, "/");
    ASSERT_NE(shell.handle, nullptr);
    const std::string mark = shell.handle->mark;
    ASSERT_TRUE(mark.starts_with("PULSEVORIX_SHELL_TRIAL="));
    ASSERT_EQ(shell.waitExit(10s), 0) << shell.output;
    // setsid forks when its caller leads a process group, as a job does: for a moment three processes carry
    // the mark, then the two sleeps.
    const auto bothSleeping = [](const std::vector<pid_t>& pids) {
        return pids.size() == 2 && std::ranges::all_of(pids, [](pid_t pid) {
                   std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
                   std::string name;
                   return std::getline(comm, name) && name == "sleep";
               });
    };
    std::vector<pid_t> jobs;
    const auto deadline = Clock::now() + 5s;
    while (!bothSleeping(jobs = carrying(mark)) && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(bothSleeping(jobs)) << "both sleeps outlived the shell: " << jobs.size() << " found";

    shell.close();
    EXPECT_EQ(carrying(mark), std::vector<pid_t>{});
    for (const pid_t job : jobs)
        EXPECT_FALSE(exists(job)) << "process " << job << " is still there (not reaped)";
    int after = -1;
    ASSERT_EQ(prctl(PR_GET_CHILD_SUBREAPER, &after), 0);
    EXPECT_EQ(after, before);
}

TEST(ShellProbe, TheShellInheritsOnlyItsTerminal) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(dup2(pipeEnds[1], 57), 57); // no close-on-exec
    Shell shell(
        {"zsh", "-f", "-c", "[[ -e /proc/$$/fd/57 ]] && print -r -- fd57:open || print -r -- fd57:closed"},
        plainEnv, "/");
    ::close(57);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ASSERT_NE(shell.handle, nullptr);
    EXPECT_EQ(shell.waitExit(10s), 0);
    EXPECT_NE(shell.output.find("fd57:closed"), std::string::npos) << shell.output;
}

TEST(ShellProbe, RefusesMissingListsAndIgnoresAMissingHandle) {
    const char* argv[] = {"zsh", nullptr};
    const char* envp[] = {nullptr};
    EXPECT_EQ(pv_shell_start(nullptr, envp, "/"), nullptr);
    EXPECT_EQ(pv_shell_start(argv, nullptr, "/"), nullptr);
    EXPECT_EQ(pv_shell_start(argv, envp, nullptr), nullptr);
    pv_shell_close(nullptr);
}

} // namespace

namespace {

TEST(ShellProbe, TheShellGetsTheDescriptorLimitThisProgramStartedWith) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 2048)
        GTEST_SKIP() << "hard limit too low to raise";
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    {
        // Sampling raises the soft limit for this process to keep files of every process open.
        pv::native::ProcessTable table(pv::native::ProcessTable::Options{});
        std::vector<int32_t> pids;
        table.list(pids);
    }
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur <= 1024) GTEST_SKIP() << "the sampler did not raise the limit in this process";

    Shell shell({"zsh", "-f", "-c", "print -r -- limit:$(ulimit -n)"}, plainEnv, "/");
    ASSERT_NE(shell.handle, nullptr);
    EXPECT_EQ(shell.waitExit(10s), 0);
    EXPECT_NE(shell.output.find("limit:1024"), std::string::npos) << shell.output;
}

} // namespace
