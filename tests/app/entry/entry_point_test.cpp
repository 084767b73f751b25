// The windowed roads of the entry point, run as a user's shell would run the built executable: from the
// build folder, from a copy whose resources are damaged, and from an installed tree.

#include "command_run.hpp"
#include "name_squatter.hpp"
#include "private_bus.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::runCommand;

const std::string executable = PV_PULSEVORIX_EXECUTABLE;
const std::string loaded = "PulseVorix UI resources loaded\n";
const std::string missing = "PulseVorix UI resources missing or invalid\n";

// An X display that no server on this machine holds: neither its socket nor its lock file exists (another
// test run's Xvfb may hold any fixed number).
std::string unservedDisplay() {
    for (int display = 97; display < 1000; ++display) {
        const std::string number = std::to_string(display);
        std::error_code error;
        if (!fs::exists("/tmp/.X11-unix/X" + number, error) &&
            !fs::exists("/tmp/.X" + number + "-lock", error))
            return ":" + number;
    }
    return ":999";
}

class EntryPoint : public ::testing::Test {
protected:
    void SetUp() override {
        // The check needs neither a display nor a runtime folder.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("QT_QPA_PLATFORM");
    }

    // The executable, its library and its resources copied to a folder of their own.
    fs::path copyProgram() {
        const fs::path from = fs::path(executable).parent_path();
        for (const char* name : {"pulsevorix", "libpulsevorix-app.so"})
            fs::copy(from / name, folder / name);
        fs::copy(from / "tidewell-ui", folder / "tidewell-ui",
                 fs::copy_options::recursive);
        return folder / "pulsevorix";
    }

    const test::TempFolder temp{"pv-entry"};
    const fs::path folder = temp.path();
};

TEST_F(EntryPoint, TheResourceCheckFromTheBuildFolder) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--check-ui-resources"},
                                                 {"--check-ui-resources", "--check-ui-resources"},
                                                 // The hook word is not first: the check runs.
                                                 {"--check-ui-resources", "--agent-hook"},
                                                 {"-platform", "offscreen", "--check-ui-resources"}}) {
        auto r = runCommand(executable, args);
        EXPECT_EQ(r.status, 0) << args.size();
        EXPECT_EQ(r.out, loaded);
        EXPECT_EQ(r.err, "");
    }
    // Any other word is refused as on the window's road, before the check runs.
    const std::string tryHelp = "Try 'pulsevorix --help' for more information.\n";
    for (const auto& [args, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--check-ui-resources", "--bogus"}, "pulsevorix: unknown option '--bogus'\n" + tryHelp},
             {{"--check-ui-resources", "--check-app-startup"},
              "pulsevorix: unknown option '--check-app-startup'\n" + tryHelp},
             {{"x", "--check-ui-resources"}, "pulsevorix: unexpected argument 'x'\n" + tryHelp},
         }) {
        auto r = runCommand(executable, args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
    }
    // The process-id refusal comes first.
    auto pid = runCommand(executable, {"--check-ui-resources", "--pid=3"});
    EXPECT_EQ(pid.status, 2);
    EXPECT_EQ(pid.err.size(), 51u);
    EXPECT_EQ(pid.out, "");
}

TEST_F(EntryPoint, AMissingOrCorruptFontFileFailsTheCheck) {
    const fs::path program = copyProgram();
    const fs::path fonts = folder / "tidewell-ui" / "fonts";
    auto good = runCommand(program, {"--check-ui-resources"});
    EXPECT_EQ(good.out, loaded);

    fs::rename(fonts / "Geist_500Medium.ttf", folder / "aside.ttf");
    auto r = runCommand(program, {"--check-ui-resources"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, missing);

    fs::rename(folder / "aside.ttf", fonts / "Geist_500Medium.ttf");
    fs::resize_file(fonts / "InstrumentSerif_400Regular_Italic.ttf", 700);
    r = runCommand(program, {"--check-ui-resources"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, missing);

    fs::remove_all(folder / "tidewell-ui");
    r = runCommand(program, {"--check-ui-resources"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, missing);
}

TEST_F(EntryPoint, TheStartupCheckOpensTheRealWindowAndSaysSoOnOneLine) {
    // The user's stores and settings stay out of it; no display is set, so the check runs offscreen.
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    auto r = runCommand(executable, {"--check-app-startup"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "PulseVorix app startup verified\n");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
}

// The session the programs a test starts run in, while the object lives: the session bus at `busAddress`,
// offscreen, with data, settings and runtime folders under `folder`.
class SessionEnvironment {
public:
    SessionEnvironment(const std::string& busAddress, const fs::path& folder) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // As in a session: without a runtime folder Qt would say so on standard error.
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    }
    ~SessionEnvironment() {
        for (const char* name :
             {"DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            ::unsetenv(name);
    }
    SessionEnvironment(const SessionEnvironment&) = delete;
    SessionEnvironment& operator=(const SessionEnvironment&) = delete;
};

// A first windowed instance on a private session bus, offscreen, with folders of its own; ended with the test.
class FirstInstance {
public:
    explicit FirstInstance(const fs::path& folder) {
        if (bus.address().empty()) return;
        session.emplace(bus.address(), folder);
        char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
        if (::posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv, environ) != 0) pid = -1;
    }
    ~FirstInstance() {
        if (pid > 0) {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Waits (without a deadline of its own: ctest's timeout ends a hung run) until the instance answers
    // Activate, as a launch would find it once it is up; false when it ended first.
    bool answering() {
        while (runCommand("/usr/bin/dbus-send", {"--session", "--print-reply", "--reply-timeout=60000",
                                                 "--dest=com.brightfold.pulsevorix.App", "/com/brightfold/pulsevorix/App",
                                                 "com.brightfold.pulsevorix.App.Activate"})
                   .status != 0) {
            if (!running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // A child found ended is reaped here and forgotten, so nothing later signals a pid the system gave again.
    bool running() {
        if (pid <= 0) return false;
        if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
        pid = -1;
        return false;
    }

    test::PrivateBus bus;
    std::optional<SessionEnvironment> session;
    pid_t pid = -1;
};

// Runs a later launch of the program; a launch still running after two minutes (a second instance) is ended
// and reported as status -1.
test::CommandResult laterLaunch() {
    const fs::path out = fs::temp_directory_path() / ("pv-later-launch-" + std::to_string(::getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (out.string() + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (out.string() + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    test::CommandResult result;
    if (spawned != 0) return result;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (status != -1) result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (auto [suffix, sink] : {std::pair{".out", &result.out}, std::pair{".err", &result.err}}) {
        std::ifstream file(out.string() + suffix);
        sink->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        fs::remove(out.string() + suffix);
    }
    return result;
}

TEST_F(EntryPoint, ASecondWindowedLaunchBringsTheFirstForwardAndEnds) {
    FirstInstance first(folder);
    ASSERT_FALSE(first.bus.address().empty());
    ASSERT_TRUE(first.answering()) << "the first instance ended";
    auto second = laterLaunch();
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    // The first goes on running: closing or activating never ends it.
    EXPECT_TRUE(first.running());
}

// A first instance that cannot answer (stopped here; hung or under a debugger alike) still holds the name: a
// later launch never runs beside it, but says who holds it and what to do, and ends.
TEST_F(EntryPoint, ALaunchBesideAStoppedFirstSaysWhoHoldsTheNameAndEnds) {
    FirstInstance first(folder);
    ASSERT_FALSE(first.bus.address().empty());
    ASSERT_TRUE(first.answering()) << "the first instance ended";
    ::kill(first.pid, SIGSTOP);
    auto second = laterLaunch();
    EXPECT_EQ(second.status, 1) << "-1: it ran as a second instance";
    EXPECT_EQ(second.out, "");
    const std::string pid = std::to_string(first.pid);
    EXPECT_EQ(second.err, "PulseVorix: already running as process " + pid +
                              " (pulsevorix), which is stopped and cannot answer; resume it (kill -CONT " + pid +
                              ") or end it (kill " + pid + "), then start PulseVorix again.\n");
    // Resumed, it answers the next launch.
    ::kill(first.pid, SIGCONT);
    EXPECT_EQ(laterLaunch().status, 0);
}

// A process that is not PulseVorix holds the name and answers Activate(): the launch never calls it (that
// would end it with no window anywhere), says who holds the name and what to do, and ends.
TEST_F(EntryPoint, ALaunchBesideANameHolderThatIsNotPulseVorixSaysSoAndEnds) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    test::NameSquatter squatter(bus.address());
    ASSERT_TRUE(squatter.ready());
    const SessionEnvironment session(bus.address(), folder);
    auto second = laterLaunch();
    EXPECT_EQ(second.status, 1) << "-1: it ran as a second instance";
    EXPECT_EQ(second.out, "");
    const std::string pid = std::to_string(squatter.pid());
    EXPECT_EQ(second.err, "PulseVorix: process " + pid +
                              " (pv_bus_name_squatter) holds PulseVorix's session-bus name "
                              "(com.brightfold.pulsevorix.App) but is not PulseVorix; end that process (kill " +
                              pid + ") and start PulseVorix again.\n");
    EXPECT_FALSE(squatter.called());
}

TEST_F(EntryPoint, WithoutItsLibraryTheWindowedRoadsSayWhyOnOneLine) {
    const fs::path program = copyProgram();
    fs::remove(folder / "libpulsevorix-app.so");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1); // a platform that needs no display
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--check-ui-resources"}, {"--check-app-startup"}}) {
        auto r = runCommand(program, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("PulseVorix: the application library could not be opened")) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    }
    ::unsetenv("QT_QPA_PLATFORM");
    // The command-line roads never needed it.
    auto hook = runCommand(program, {"--agent-hook", "Codex"}, "{}");
    EXPECT_EQ(hook.status, 0);
    EXPECT_EQ(hook.err, "");
}

// Help, the version and a mistyped option are answered on the terminal: no window, no display, nothing of Qt
// (tests/app/entry/qt_free_roads_test.cpp checks the libraries), whatever display the environment names.
TEST_F(EntryPoint, HelpVersionAndAMistypedOptionAnswerWithoutAWindow) {
    ::setenv("DISPLAY", unservedDisplay().c_str(), 1); // reaching for it would fail
    const std::string unknownEnd = "'\nTry 'pulsevorix --help' for more information.\n";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out, err;
    } cases[] = {
        {{"--version"}, 0, "PulseVorix " PV_PROJECT_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "pulsevorix: unknown option '--bogus" + unknownEnd},
        {{"-platform", "offscreen", "--hepl", "--help"}, 2, "", "pulsevorix: unknown option '--hepl" + unknownEnd},
        {{"stray"}, 2, "", "pulsevorix: unexpected argument 'stray" + unknownEnd},
        {{"-"}, 2, "", "pulsevorix: unexpected argument '-" + unknownEnd},
        // Whatever was typed is shown as plain text on one line.
        {{"-\x1b[2J\nx"}, 2, "", "pulsevorix: unknown option '-\\x1b[2J\\x0ax" + unknownEnd},
        // A value of the toolkit's option is not an option of the program's: this is the window's road, and
        // the display named cannot be reached.
        {{"-style", "--help"},
         1,
         "",
         "PulseVorix: the window needs a graphical session, and none can be reached here; "
         "--capture-diagnostic works without one.\n"},
    };
    for (const auto& c : cases) {
        const auto r = runCommand(executable, c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments.front();
        EXPECT_EQ(r.out, c.out) << c.arguments.front();
        EXPECT_EQ(r.err, c.err) << c.arguments.front();
    }
    // Help names every road, as the README lists them.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--check-app-startup", "-style=fusion", "--help"}}) {
        const auto r = runCommand(executable, arguments);
        EXPECT_EQ(r.status, 0) << arguments.front();
        EXPECT_EQ(r.err, "") << arguments.front();
        for (const char* road : {"Usage:\n", "\n  pulsevorix   ", "--capture-diagnostic <3..120 seconds> <new output.json>",
                                 "--capture-diagnostic --help", "--agent-hook <Agent>", "Gemini CLI", "--check-ui-resources",
                                 "--check-app-startup", "--help, -h", "--version", "-platform, -style"})
            EXPECT_NE(r.out.find(road), std::string::npos) << arguments.front() << ": " << road;
    }
    ::unsetenv("DISPLAY");
}

// The toolkit's own options, with one dash or two and with their values, still reach the window.
TEST_F(EntryPoint, TheToolkitsOwnOptionsReachTheWindow) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    auto r = runCommand(executable, {"-platform", "offscreen", "--style=fusion", "-reverse", "-qwindowtitle", "--x",
                                     "--check-app-startup"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "PulseVorix app startup verified\n");
    for (const char* name : {"QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        ::unsetenv(name);
}

// In an SSH shell or on a console the window cannot open: one line says so and what works instead, and the
// process ends with status 1 instead of aborting inside Qt with a core dump.
TEST_F(EntryPoint, WithoutADisplayTheWindowSaysSoOnOneLine) {
    const std::string expected =
        "PulseVorix: the window needs a graphical session, and none can be reached here; "
        "--capture-diagnostic works without one.\n";
    const fs::path runtime = folder / "runtime";
    fs::create_directories(runtime);
    struct Session {
        const char* name;
        std::vector<std::pair<const char*, std::string>> environment;
    };
    std::vector<Session> sessions = {
        {"nothing set", {}},
        {"a display nobody serves", {{"DISPLAY", unservedDisplay()}}},
        {"a compositor socket that is not there",
         {{"WAYLAND_DISPLAY", "wayland-97"}, {"XDG_RUNTIME_DIR", runtime.string()}}},
        {"X11 asked for, only Wayland named",
         {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-97"}}},
        // Qt would abort on a platform whose plugin is not installed.
        {"a platform that is not installed", {{"QT_QPA_PLATFORM", "pv-no-such-platform"}}},
        {"only platforms that are not installed", {{"QT_QPA_PLATFORM", "pv-missing;pv-absent:size=10x10"}}},
        // The console's platforms abort inside Qt when their device does not open, whatever comes after them.
        {"linuxfb without its framebuffer", {{"QT_QPA_PLATFORM", "linuxfb:fb=" + (folder / "fb0").string()}}},
        {"linuxfb on a device that is no framebuffer",
         {{"QT_QPA_PLATFORM", "linuxfb:fb=/dev/null;offscreen"}}},
        {"eglfs without its framebuffer",
         {{"QT_QPA_PLATFORM", "eglfs"},
          {"QT_QPA_EGLFS_INTEGRATION", "none"},
          {"QT_QPA_EGLFS_FB", (folder / "fb0").string()}}},
        {"eglfs through a display nobody serves",
         {{"QT_QPA_PLATFORM", "eglfs;offscreen"}, {"DISPLAY", unservedDisplay()}}},
    };
    // eglfs on its own draws through DRM: where a card opens, Qt would take this machine's screen.
    const bool cardOpens = [] {
        std::error_code error;
        for (const auto& node : fs::directory_iterator("/dev/dri", error))
            if (node.path().filename().string().starts_with("card") && ::access(node.path().c_str(), R_OK | W_OK) == 0)
                return true;
        return false;
    }();
    if (!cardOpens) sessions.push_back({"eglfs without a DRM card", {{"QT_QPA_PLATFORM", "eglfs"}}});
    for (const auto& session : sessions) {
        for (const auto& [name, value] : session.environment)
            ::setenv(name, value.c_str(), 1);
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--check-app-startup"}}) {
            if (session.environment.empty() && !args.empty()) continue; // that check runs offscreen
            auto r = runCommand(executable, args);
            EXPECT_EQ(r.status, 1) << session.name;
            EXPECT_EQ(r.out, "") << session.name;
            EXPECT_EQ(r.err, expected) << session.name;
        }
        for (const auto& [name, value] : session.environment)
            ::unsetenv(name);
    }
}

// Whatever sits at the names the program opens at start-up (a fifo at each, a settings file nested 150,000
// levels deep), the window opens: nothing blocks on a fifo, and the deep file reads as no settings.
TEST_F(EntryPoint, HostileFilesAtFixedNamesDoNotStopTheStart) {
    const fs::path data = folder / "data", config = folder / "config";
    const fs::path fifos[] = {
        config / "autostart" / "com.brightfold.pulsevorix.desktop",
        data / "PulseVorix" / "diagnostic-history-v1.json",
        data / "PulseVorix" / "known-good-baseline-v1.json",
        data / "PulseVorix" / "process-lifecycle-v1.json",
        data / "applications" / "com.brightfold.pulsevorix.desktop",
    };
    for (const auto& path : fifos) {
        fs::create_directories(path.parent_path());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    fs::create_directories(config / "PulseVorix");
    for (const bool deep : {false, true}) {
        const fs::path settings = config / "PulseVorix" / "defaults.json";
        fs::remove(settings);
        if (deep) std::ofstream(settings) << std::string(150'000, '[') << std::string(150'000, ']');
        else ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
        auto r = runCommand(executable, {"--check-app-startup"});
        EXPECT_EQ(r.status, 0) << (deep ? "deep settings" : "fifo settings") << r.err;
        EXPECT_EQ(r.out, "PulseVorix app startup verified\n");
    }
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(EntryPoint, AnInstalledTreeHasEverythingItNeeds) {
    const fs::path prefix = folder / "prefix";
    auto install = runCommand(PV_CMAKE_COMMAND, {"--install", PV_BINARY_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.status, 0) << install.err;
    for (const char* file : {"bin/pulsevorix", "lib/pulsevorix/libpulsevorix-app.so",
                             "share/pulsevorix/tidewell-ui/fonts/Figtree_800ExtraBold.ttf",
                             "share/pulsevorix/tidewell-ui/fonts/figtree-OFL.txt",
                             "share/pulsevorix/artwork/PulseVorix.png",
                             "share/pulsevorix/artwork/PageDoodles.png",
                             "share/icons/hicolor/256x256/apps/com.brightfold.pulsevorix.png",
                             "share/applications/com.brightfold.pulsevorix.desktop"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    std::ifstream entry(prefix / "share/applications/com.brightfold.pulsevorix.desktop");
    const std::string text((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=" + (prefix / "bin/pulsevorix").string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Icon=com.brightfold.pulsevorix\n"), std::string::npos);

    auto r = runCommand(prefix / "bin/pulsevorix", {"--check-ui-resources"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, loaded);
    EXPECT_EQ(r.err, "");
}

} // namespace
} // namespace pv
