#include "desktop/agent_signal_listener.hpp"

#include <QMetaObject>

#include <systemd/sd-bus.h>

#include <sys/resource.h>
#include <unistd.h>

namespace pv {
namespace {

// Low enough to yield under load, not so low that the hook's signals wait long on a busy machine.
constexpr int listenerNice = 10;

} // namespace

AgentSignalListener::AgentSignalListener(std::string busAddress, Handler handler, QObject* parent)
    : QObject(parent), address_(std::move(busAddress)), handler_(std::move(handler)) {
    if (!wake_.valid()) return;
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

AgentSignalListener::~AgentSignalListener() {
    if (thread_.joinable()) {
        thread_.request_stop();
        wake_.notify();
        thread_.join();
    }
}

void AgentSignalListener::run(std::stop_token stop) {
    // Reading a flood takes processor time that the window's thread and the bus daemon need more: this thread
    // yields to them (a nice value of its own; a thread is a task of its own to the scheduler).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), listenerNice);
    const auto stopping = [&stop] { return stop.stop_requested(); };
    BusRetry retry;
    while (!stopping()) {
        if (sd_bus* bus = openBusConnection(address_)) {
            sd_bus_set_method_call_timeout(bus, static_cast<std::uint64_t>(
                                                    std::chrono::microseconds(setupTimeout).count()));
            const AgentSignalBusAddress& address = AgentWallSignal::busAddress();
            sd_bus_slot* match = nullptr;
            matchRefused_ = false;
            // No sender filter: the hook is a short-lived process of its own, with a new unique name each time.
            if (sd_bus_match_signal_async(bus, &match, nullptr, address.path.c_str(), address.interface.c_str(),
                                          address.member.c_str(), &AgentSignalListener::received,
                                          &AgentSignalListener::matchAnswered, this) >= 0) {
                // A daemon that accepted the connection but does not answer within the bound is given up on
                // like one that refused it.
                const auto setupBy = std::chrono::steady_clock::now() + setupTimeout;
                serveBus(
                    bus, wake_,
                    [&] {
                        return stopping() || matchRefused_ ||
                               (!listening_ && std::chrono::steady_clock::now() >= setupBy);
                    },
                    {}, setupBy);
                if (listening_) retry.heard(); // the next attempt comes soon
                setListening(false);
            }
            sd_bus_slot_unref(match);
            // Never flushed: flushing waits for a daemon that may never answer.
            sd_bus_close_unref(bus);
        }
        if (retry.rest(wake_, stopping)) break;
    }
}

void AgentSignalListener::setListening(bool listening) {
    if (listening_.exchange(listening) == listening) return;
    QMetaObject::invokeMethod(
        this, [this, listening] { emit listeningChanged(listening); }, Qt::QueuedConnection);
}

int AgentSignalListener::matchAnswered(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* listener = static_cast<AgentSignalListener*>(self);
    if (sd_bus_message_is_method_error(reply, nullptr))
        listener->matchRefused_ = true;
    else
        listener->setListening(true);
    return 0;
}

int AgentSignalListener::received(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* listener = static_cast<AgentSignalListener*>(self);
    const auto info = AgentWallSignal::userInfo(message);
    if (!info) return 0;
    const auto signal = AgentWallSignal::fromUserInfo(&*info);
    if (!signal) return 0;
    // Dropped if the listener is gone by the time its thread gets to it.
    QMetaObject::invokeMethod(
        listener, [listener, signal = *signal] { listener->handler_(signal); }, Qt::QueuedConnection);
    return 0;
}

} // namespace pv
