#pragma once

// A session bus of the test's own (dbus-daemon --session), and a listener on it that collects every agent
// status message. Independent of whatever bus the test runner provides.

#include "agents/agent_wall_signal.hpp"

#include <systemd/sd-bus.h>

#include <chrono>
#include <string>
#include <vector>

namespace pv::test {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool running() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    // A new client connection to this bus, or null.
    sd_bus* connect() const;

private:
    int pid_ = -1;
    std::string address_;
};

// Collects the user-info of every agent status message on the bus from construction on.
class AgentSignalListener {
public:
    explicit AgentSignalListener(const PrivateSessionBus& bus);
    ~AgentSignalListener();
    AgentSignalListener(const AgentSignalListener&) = delete;
    AgentSignalListener& operator=(const AgentSignalListener&) = delete;

    bool ready() const { return bus_ != nullptr; }
    // Processes the connection until `count` messages have arrived in total or the time is up.
    const std::vector<std::optional<AgentSignalUserInfo>>& waitFor(std::size_t count,
                                                                   std::chrono::milliseconds timeout);
    void clear() { received_.clear(); }

private:
    static int onMessage(sd_bus_message* message, void* self, sd_bus_error*);

    sd_bus* bus_ = nullptr;
    sd_bus_slot* slot_ = nullptr;
    std::vector<std::optional<AgentSignalUserInfo>> received_;
};

} // namespace pv::test
