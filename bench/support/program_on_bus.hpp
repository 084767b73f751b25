#pragma once

// The built program run as a user would, on a private session bus and offscreen, with folders of its own; for
// the benchmarks that measure it from outside (tests/support/private_bus.hpp gives the bus).

#include "private_bus.hpp"
#include "temp_folder.hpp"

#include <systemd/sd-bus.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pv::bench {

// A client connection to the bus at `address`, or nothing.
inline sd_bus* connectTo(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

inline bool appNameOwned(sd_bus* bus) {
    sd_bus_message* reply = nullptr;
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                           nullptr, &reply, "s", "com.brightfold.pulsevorix.App") >= 0)
        sd_bus_message_read(reply, "b", &owned);
    sd_bus_message_unref(reply);
    return owned != 0;
}

class ProgramOnBus {
public:
    explicit ProgramOnBus(std::string program) : program_(std::move(program)) {
        if (bus_.address().empty()) return;
        ::mkdir((folder_.path() / "runtime").c_str(), 0700);
        for (char** e = environ; *e; ++e) {
            const std::string_view v(*e);
            if (!v.starts_with("DBUS_SESSION_BUS_ADDRESS=") && !v.starts_with("QT_QPA_PLATFORM=") &&
                !v.starts_with("XDG_") && !v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY="))
                environment_.emplace_back(v);
        }
        environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_.address());
        environment_.push_back("QT_QPA_PLATFORM=offscreen");
        for (const char* name : {"DATA", "CONFIG", "CACHE", "STATE"})
            environment_.push_back(std::string("XDG_") + name + "_HOME=" + (folder_.path() / name).string());
        environment_.push_back("XDG_RUNTIME_DIR=" + (folder_.path() / "runtime").string());
    }
    ~ProgramOnBus() {
        for (pid_t pid : launched_) {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    const std::string& busAddress() const { return bus_.address(); }

    // Starts the program (its output thrown away); -1 when it could not start.
    pid_t launch() {
        std::vector<char*> envp;
        for (auto& e : environment_)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* args[] = {program_.data(), nullptr};
        // The program's own messages (the offscreen platform's complaints) would bury the figures.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, program_.c_str(), &quiet, nullptr, args, envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) return -1;
        launched_.push_back(pid);
        return pid;
    }

    // Ends a launched program and reaps it.
    void end(pid_t pid) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        std::erase(launched_, pid);
    }
    // Reaps a launched program that ended by itself; true when it did, with its exit status.
    bool ended(pid_t pid, int* status) {
        if (::waitpid(pid, status, WNOHANG) != pid) return false;
        std::erase(launched_, pid);
        return true;
    }

    // Starts the first instance and waits (a minute at most) until it owns its bus name.
    pid_t launchFirst() {
        const pid_t pid = launch();
        if (pid < 0) return -1;
        sd_bus* probe = connectTo(bus_.address());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (probe && !appNameOwned(probe) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const bool started = probe && appNameOwned(probe);
        sd_bus_flush_close_unref(probe);
        if (started) return pid;
        end(pid);
        return -1;
    }

private:
    std::string program_;
    test::PrivateBus bus_;
    const test::TempFolder folder_{"pv-bench-program"};
    std::vector<std::string> environment_;
    std::vector<pid_t> launched_;
};

} // namespace pv::bench
