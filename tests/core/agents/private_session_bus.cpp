/*
 * Starts a private dbus-daemon as a child process, learns its address through a pipe, and collects
 * agent status signals from it over sd-bus. The daemon has to be up before a listener is built,
 * since the listener opens its own connection through connect(). Signals are dispatched while
 * waitFor() runs, so a test sees nothing new until it calls that.
 */
#include "private_session_bus.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

extern char** environ;

namespace pv::test {

PrivateSessionBus::PrivateSessionBus() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe is close-on-exec, so the daemon inherits just this copy, at the descriptor that
    // --print-address=3 names.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::array<char*, 6> argv{const_cast<char*>("dbus-daemon"),       const_cast<char*>("--session"),
                              const_cast<char*>("--nofork"),          const_cast<char*>("--nopidfile"),
                              const_cast<char*>("--print-address=3"), nullptr};
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (r != 0) {
        ::close(fds[0]);
        return;
    }
    pid_ = pid;
    std::string line;
    char c;
    // Blocks until the daemon has printed its address line. With the parent's write end closed, a
    // daemon that exits early gives end of file here instead of a hang.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(fds[0]);
    address_ = line;
}

PrivateSessionBus::~PrivateSessionBus() {
    // pid_ stays -1 when nothing was spawned, and kill(-1) would signal every process this user
    // may reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

sd_bus* PrivateSessionBus::connect() const {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    // Being a bus client makes sd_bus_start() send the Hello call that the daemon expects first.
    if (sd_bus_set_address(bus, address_.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

AgentSignalListener::AgentSignalListener(const PrivateSessionBus& bus) : bus_(bus.connect()) {
    if (!bus_) return;
    const std::string rule = AgentWallSignal::busAddress().matchRule();
    if (sd_bus_add_match(bus_, &slot_, rule.c_str(), &AgentSignalListener::onMessage, this) < 0) {
        sd_bus_unref(bus_);
        bus_ = nullptr;
    }
}

AgentSignalListener::~AgentSignalListener() {
    sd_bus_slot_unref(slot_);
    sd_bus_flush_close_unref(bus_);
}

int AgentSignalListener::onMessage(sd_bus_message* message, void* self, sd_bus_error*) {
    static_cast<AgentSignalListener*>(self)->received_.push_back(AgentWallSignal::userInfo(message));
    return 0;
}

const std::vector<std::optional<AgentSignalUserInfo>>&
AgentSignalListener::waitFor(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bus_ && received_.size() < count) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) break;
        // Something was handled, so check the count again before waiting; queued messages are
        // drained even past the deadline.
        if (r > 0) continue;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        sd_bus_wait(bus_, static_cast<std::uint64_t>(
                              std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
    }
    return received_;
}

} // namespace pv::test
