#include "desktop/agent_signal_listener.hpp"

#include "agents/bus_connection.hpp"

#include <QMetaObject>
#include <QPointer>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pv {
namespace {

// The connection and the match are set up on the caller's thread, so the bus must answer quickly or not at all.
constexpr std::uint64_t setupTimeoutMicros = 5'000'000;
// Low enough to yield under load, not so low that the hook's signals wait long on a busy machine.
constexpr int listenerNice = 10;

// Milliseconds until the absolute CLOCK_MONOTONIC time sd-bus asks to be woken at, or -1 for never.
int pollTimeout(sd_bus* bus) {
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowMicros =
        static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    if (until <= nowMicros) return 0;
    return static_cast<int>(std::min<std::uint64_t>((until - nowMicros + 999) / 1000, 60'000));
}

} // namespace

AgentSignalListener::AgentSignalListener(std::string busAddress, Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    bus_ = openBusConnection(busAddress);
    if (bus_ == nullptr) return;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sd_bus_set_method_call_timeout(bus_, setupTimeoutMicros);
    const AgentSignalBusAddress& address = AgentWallSignal::busAddress();
    // No sender filter: the hook is a short-lived process of its own, with a new unique name each time.
    listening_ = wake_ >= 0 &&
                 sd_bus_match_signal(bus_, &match_, nullptr, address.path.c_str(), address.interface.c_str(),
                                     address.member.c_str(),
                                     [](sd_bus_message* message, void* self, sd_bus_error*) {
                                         received(message, self);
                                         return 0;
                                     },
                                     this) >= 0;
    if (!listening_) return;
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

AgentSignalListener::~AgentSignalListener() {
    if (thread_.joinable()) {
        thread_.request_stop();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    sd_bus_slot_unref(match_);
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    if (wake_ >= 0) ::close(wake_);
}

void AgentSignalListener::run(std::stop_token stop) {
    // Reading a flood takes processor time that the window's thread and the bus daemon need more: this thread
    // yields to them (a nice value of its own; a thread is a task of its own to the scheduler).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), listenerNice);
    while (!stop.stop_requested()) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) return; // the bus went away: nothing more will be heard
        if (r > 0) continue;
        pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, pollTimeout(bus_)) < 0 && errno != EINTR) return;
    }
}

void AgentSignalListener::received(sd_bus_message* message, void* self) {
    auto* listener = static_cast<AgentSignalListener*>(self);
    const auto info = AgentWallSignal::userInfo(message);
    if (!info) return;
    const auto signal = AgentWallSignal::fromUserInfo(&*info);
    if (!signal) return;
    // Dropped if the listener is gone by the time its thread gets to it.
    QMetaObject::invokeMethod(
        listener, [listener, signal = *signal] { listener->handler_(signal); }, Qt::QueuedConnection);
}

} // namespace pv
