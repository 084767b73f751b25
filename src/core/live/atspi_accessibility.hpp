#pragma once

// The accessibility service of a Linux desktop: AT-SPI. The session bus's accessibility-bus launcher says
// where the accessibility bus is and whether the desktop's accessibility support is on; applications that
// take part hold a connection on that bus and answer accessibility questions from their main loop, so the
// time their root object takes to say its role tells a hung application from a slow machine.

#include "live/app_response_reader.hpp"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace pv {

struct AtspiNameWatch;

class AtspiAccessibility final : public AccessibilityProbe {
public:
    // The launcher's well-known name, object and interfaces on the session bus.
    static constexpr const char* launcherName = "org.a11y.Bus";
    static constexpr const char* launcherPath = "/org/a11y/bus";
    static constexpr const char* launcherInterface = "org.a11y.Bus";
    static constexpr const char* statusInterface = "org.a11y.Status";
    // Every application's root accessible object, and the question it is asked.
    static constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
    static constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
    // The result code of an application that holds no connection on the accessibility bus.
    static constexpr int noElement = -25202;
    // Other refusals by the bus or the application.
    static constexpr int failure = -25200;
    // Connections of the accessibility bus whose process is remembered; a desktop has a few dozen.
    static constexpr std::size_t connectionCap = 4096;

    // `sessionBusAddress` empty: the session bus of the environment (DBUS_SESSION_BUS_ADDRESS).
    explicit AtspiAccessibility(std::string sessionBusAddress = {});
    ~AtspiAccessibility() override;
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

    // Whether the launcher answers and reports accessibility on; connects to the accessibility bus on the
    // first yes. Waits on the session bus for at most `callTimeout`; never starts the launcher.
    bool trusted() override;
    // Finds the connection of `pid` on the accessibility bus for the next question, and its timeout.
    int setMessagingTimeout(std::int32_t pid, double seconds) override;
    // Asks that connection's root for its role, waiting at most the messaging timeout: `noElement` when the
    // application holds no connection.
    int copyRole(std::int32_t pid) override;

    // How long a question to the session bus or the accessibility bus daemon itself may wait.
    static constexpr std::uint64_t callTimeoutMicros = 2'000'000;

private:
    bool connectSession();
    bool readEnabled();
    bool connectAccessibilityBus();
    void dropAccessibilityBus();
    // Reads the name changes the accessibility bus announced since the last call and asks the process of
    // each new connection once.
    void catchUp();
    void learnPid(const std::string& name);
    void noteNameChange(sd_bus_message* message);
    friend struct AtspiNameWatch;

    std::mutex mutex_;
    std::string sessionAddress_;
    sd_bus* session_ = nullptr;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* nameWatch_ = nullptr;
    std::unordered_map<std::string, std::int32_t> pids_; // unique connection name -> process id
    std::vector<std::string> arrived_;                   // new connections whose process is not asked yet
    std::string element_;                                // the connection the next question goes to
    std::uint64_t timeoutMicros_ = 250'000;
};

} // namespace pv
