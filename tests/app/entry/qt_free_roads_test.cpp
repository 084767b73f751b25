// Coding agents run the hook on every event, so the command-line roads must never pay for loading Qt.
// Each road runs under ptrace and is stopped at its exit, where the test reads every file the process
// then has mapped: that covers libraries linked in and libraries opened on the way.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace pv {
namespace {

const std::string executable = PV_PULSEVORIX_EXECUTABLE;

struct MappedRun {
    int status = -1;
    std::set<std::string> files;
};

std::set<std::string> mappedFiles(pid_t pid) {
    std::set<std::string> files;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash != std::string::npos) files.insert(line.substr(slash));
    }
    return files;
}

MappedRun runToExit(const std::vector<std::string>& arguments, const std::string& input) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return {};
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // LeakSanitizer stops the process's threads with ptrace at exit, which a traced process cannot do:
    // under the sanitizers the traced child runs without the leak check.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("ASAN_OPTIONS=")) environment.emplace_back(*e);
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execve(executable.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    MappedRun run;
    int status = 0;
    // The first stop is the exec itself.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        ::close(in[1]);
        return run;
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    if (!input.empty()) [[maybe_unused]]
        auto n = ::write(in[1], input.data(), input.size());
    ::close(in[1]);
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
            break;
        }
        if (WIFSIGNALED(status)) {
            run.status = 128 + WTERMSIG(status);
            break;
        }
        int deliver = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            run.files = mappedFiles(pid);
        else if (WSTOPSIG(status) != SIGTRAP)
            deliver = WSTOPSIG(status);
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    return run;
}

std::vector<std::string> qtLibraries(const std::set<std::string>& files) {
    std::vector<std::string> qt;
    for (const auto& f : files)
        if (f.find("libQt") != std::string::npos || f.find("pulsevorix-app") != std::string::npos)
            qt.push_back(f);
    return qt;
}

TEST(QtFreeRoads, HookCaptureAndRefusalMapNoQtLibrary) {
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        int status;
    } roads[] = {
        {{"--agent-hook", "Codex"}, R"({"hook_event_name":"Stop","cwd":"/tmp"})", 0},
        {{"--agent-hook", "Claude"}, R"({"hook_event_name":"UserPromptSubmit","prompt":"fix the build"})", 0},
        {{"--capture-diagnostic", "--help"}, "", 0},
        {{"--capture-diagnostic", "1", "out.json"}, "", 2},
        {{"--pid", "12"}, "", 2},
        {{"--help"}, "", 0},
        {{"-h"}, "", 0},
        {{"--version"}, "", 0},
        {{"--no-such-option"}, "", 2},
    };
    for (const auto& road : roads) {
        const auto run = runToExit(road.arguments, road.input);
        EXPECT_EQ(run.status, road.status) << road.arguments.front();
        ASSERT_FALSE(run.files.empty()) << road.arguments.front();
        EXPECT_EQ(qtLibraries(run.files), std::vector<std::string>{}) << road.arguments.front();
    }
}

// Without a display the window road ends before it opens the application library: nothing of Qt is mapped.
TEST(QtFreeRoads, TheWindowRoadWithoutADisplayMapsNoQtLibrary) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        ::unsetenv(name);
    const auto run = runToExit({}, "");
    EXPECT_EQ(run.status, 1);
    ASSERT_FALSE(run.files.empty());
    EXPECT_EQ(qtLibraries(run.files), std::vector<std::string>{});
}

TEST(QtFreeRoads, TheResourceCheckDoesLoadQt) {
    // The same reading sees Qt where it is loaded, so the test above cannot pass by seeing nothing.
    const auto run = runToExit({"--check-ui-resources"}, "");
    EXPECT_FALSE(qtLibraries(run.files).empty());
}

} // namespace
} // namespace pv
