#pragma once

// A real accessibility bus for tests: a private session bus on which at-spi2-core's bus launcher runs, as a
// desktop session runs it, with its settings in memory (the user's desktop settings are never touched) and
// its bus socket in a private runtime folder. The launcher starts the accessibility bus daemon, which starts
// the registry daemon when an application first registers. Also the Qt test application that takes part.

#include "private_bus.hpp"
#include "temp_folder.hpp"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pv::test {

inline constexpr const char* busLauncher = "/usr/libexec/at-spi-bus-launcher";

// Starts `argv` with `environment` added, in a process group of its own (so the daemons it starts end with
// it); its standard input and output are pipes when asked.
inline pid_t spawnGroup(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                        int* input = nullptr, int* output = nullptr) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (input && ::pipe2(in, O_CLOEXEC) != 0) return -1;
    if (output && ::pipe2(out, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        if (input) ::dup2(in[0], STDIN_FILENO);
        if (output) ::dup2(out[1], STDOUT_FILENO);
        for (const std::string& entry : environment)
            ::putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (input) {
        ::close(in[0]);
        *input = in[1];
    }
    if (output) {
        ::close(out[1]);
        *output = out[0];
    }
    return pid;
}

// Stops a process for the life of the object (a desktop service that hangs), and lets it go again.
class Stopped {
public:
    explicit Stopped(pid_t pid) : pid_(pid) {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGSTOP);
        // Until the kernel shows it stopped, so no question of the test's is answered on the way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stopped() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Stopped() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;

private:
    bool stopped() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
    }

    pid_t pid_;
};

inline void endGroup(pid_t pid) {
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    ::kill(pid, SIGCONT); // a stopped leader would not die of SIGTERM
    ::waitpid(pid, nullptr, 0);
}

class AccessibilityBus {
public:
    AccessibilityBus() {
        if (!std::filesystem::exists(busLauncher)) {
            problem_ = std::string(busLauncher) + " is missing: install at-spi2-core (scripts/test installs it)";
            return;
        }
        if (bus_.address().empty()) {
            problem_ = "the private session bus did not start";
            return;
        }
        launcher_ = spawnGroup({busLauncher}, environment());
        if (!waitForOwner()) problem_ = "the accessibility bus launcher did not take its name on the private bus";
    }
    ~AccessibilityBus() { endGroup(launcher_); }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Empty when the bus is up; otherwise what is missing.
    const std::string& problem() const { return problem_; }
    const std::string& sessionAddress() const { return bus_.address(); }
    // What a process of this test session needs to find the buses.
    std::vector<std::string> environment() const {
        return {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(), "GSETTINGS_BACKEND=memory",
                "XDG_RUNTIME_DIR=" + runtime_.path().string()};
    }

    // Switches the desktop's accessibility support, as a desktop's setting does.
    bool setEnabled(bool enabled) {
        sd_bus* bus = open();
        if (!bus) return false;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_set_property(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status", "IsEnabled", &error,
                                          "b", enabled ? 1 : 0);
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(bus);
        return r >= 0;
    }

    // The launcher's process, and the accessibility bus daemon's (which the launcher started); 0 when not
    // found. A test stops them to play a desktop service that hangs.
    pid_t launcherPid() const {
        sd_bus* bus = open();
        const pid_t pid = bus ? ownerPid(bus, "org.a11y.Bus") : 0;
        sd_bus_flush_close_unref(bus);
        return pid;
    }
    pid_t busDaemonPid() const {
        sd_bus* session = open();
        if (!session) return 0;
        sd_bus_message* reply = nullptr;
        const char* address = nullptr;
        pid_t pid = 0;
        if (sd_bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, &reply,
                               "") >= 0 &&
            sd_bus_message_read(reply, "s", &address) >= 0) {
            sd_bus* a11y = nullptr;
            if (sd_bus_new(&a11y) >= 0 && sd_bus_set_address(a11y, address) >= 0 && sd_bus_set_bus_client(a11y, 1) >= 0 &&
                sd_bus_start(a11y) >= 0)
                pid = ownerPid(a11y, "org.freedesktop.DBus"); // the daemon answers for its own name
            sd_bus_flush_close_unref(a11y);
        }
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(session);
        return pid;
    }

private:
    static pid_t ownerPid(sd_bus* bus, const char* name) {
        sd_bus_message* reply = nullptr;
        std::uint32_t pid = 0;
        if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetConnectionUnixProcessID", nullptr, &reply, "s", name) >= 0)
            sd_bus_message_read(reply, "u", &pid);
        sd_bus_message_unref(reply);
        return static_cast<pid_t>(pid);
    }
    sd_bus* open() const {
        sd_bus* bus = nullptr;
        if (sd_bus_new(&bus) < 0) return nullptr;
        if (sd_bus_set_address(bus, bus_.address().c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
            sd_bus_start(bus) < 0)
            return sd_bus_flush_close_unref(bus);
        return bus;
    }
    bool waitForOwner() const {
        sd_bus* bus = open();
        if (!bus) return false;
        // Generous: a loaded machine may take long to start the launcher; nothing here is timed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool owned = false;
        while (!owned && std::chrono::steady_clock::now() < deadline) {
            sd_bus_message* reply = nullptr;
            int has = 0;
            if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", nullptr, &reply, "s", "org.a11y.Bus") >= 0)
                sd_bus_message_read(reply, "b", &has);
            sd_bus_message_unref(reply);
            owned = has != 0;
            if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        sd_bus_flush_close_unref(bus);
        return owned;
    }

    PrivateBus bus_;
    TempFolder runtime_{"pv-a11y"};
    pid_t launcher_ = -1;
    std::string problem_;
};

// The Qt test application (tests/support/qt/atspi_test_app.cpp) with accessibility forced on, on an X
// display, in the accessibility bus's session.
class AccessibleTestApp {
public:
    AccessibleTestApp(const AccessibilityBus& bus, const std::string& display) {
        auto environment = bus.environment();
        environment.insert(environment.end(), {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_ACCESSIBILITY=1"});
        // A stand-in peer, not ours to check: under the sanitizers, xkbcommon's keymap reading (a strndup over
        // a text shorter than its bound) would stop it at start, and it is killed rather than left to exit.
        environment.emplace_back("ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0");
        pid_ = spawnGroup({PV_ATSPI_TEST_APP}, environment, &input_, &output_);
    }
    ~AccessibleTestApp() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        endGroup(pid_);
    }
    AccessibleTestApp(const AccessibleTestApp&) = delete;
    AccessibleTestApp& operator=(const AccessibleTestApp&) = delete;

    pid_t pid() const { return pid_; }
    // Holds the application's main thread for `milliseconds`; returns once it is held.
    bool block(int milliseconds) {
        const std::string line = "block " + std::to_string(milliseconds) + "\n";
        if (::write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
        std::string said;
        pollfd p{output_, POLLIN, 0};
        while (said.find("blocking\n") == std::string::npos && ::poll(&p, 1, 60000) > 0) {
            char c;
            if (::read(output_, &c, 1) != 1) return false;
            said += c;
        }
        return said.find("blocking\n") != std::string::npos;
    }
    // Ends it at once (the test's own child: reaped here, so its pid is free afterwards).
    void kill() {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

} // namespace pv::test
