#pragma once

// The accessibility service of a Linux desktop: AT-SPI. The session bus's accessibility-bus launcher says
// where the accessibility bus is and whether the desktop's accessibility support is on; applications that
// take part hold a connection on that bus and answer accessibility questions from their main loop, so the
// time their root object takes to say its role tells a hung application from a slow machine.

#include "live/app_response_reader.hpp"

#include <chrono>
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
    // Connections of the accessibility bus whose process is remembered; a desktop has a few dozen. Past
    // this, a connection's process is looked up only when the probe asks for its application.
    static constexpr std::size_t connectionCap = 4096;

    // How long the whole trust question may take: the launcher's two answers, connecting to the
    // accessibility bus and listing its connections, together.
    static constexpr std::chrono::milliseconds trustDeadline{2000};
    // How long the probe may spend finding the target's connection, and how long the bus daemon gets to
    // show it is alive when an application does not answer.
    static constexpr std::chrono::milliseconds lookupDeadline{500};
    static constexpr std::chrono::milliseconds pingDeadline{250};

    // `sessionBusAddress` empty: the session bus of the environment (DBUS_SESSION_BUS_ADDRESS). `cap`: the
    // connections remembered (tests lower it).
    explicit AtspiAccessibility(std::string sessionBusAddress = {}, std::size_t cap = connectionCap);
    ~AtspiAccessibility() override;
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

    // Whether the launcher reports accessibility on, and its bus can be reached: connects to the
    // accessibility bus on the first yes. Only a local socket owned by this user or root is taken as that
    // bus. Waits at most `trustDeadline` in all; never starts the launcher, and never waits on the
    // processes of the bus's connections (they are asked in the background).
    AccessibilityTrust trust() override;
    // Finds the connection of `pid` on the accessibility bus for the next question, and its timeout.
    int setMessagingTimeout(std::int32_t pid, double seconds) override;
    // Asks that connection's root for its role, waiting at most the messaging timeout: `noElement` when the
    // application holds no connection, `serviceSilent` when the bus itself stopped answering.
    int copyRole(std::int32_t pid) override;

private:
    using Deadline = std::chrono::steady_clock::time_point;
    enum class Enabled { on, off, silent };

    bool connectSession();
    // `why` says what went wrong when the answer is `silent`.
    Enabled readEnabled(Deadline deadline, std::string& why);
    // Empty when connected; otherwise why not.
    std::string connectAccessibilityBus(Deadline deadline);
    void dropAccessibilityBus();
    // Reads what the accessibility bus announced since the last call (new and departed connections, the
    // processes asked about) and asks, without waiting, the process of each new connection.
    void catchUp();
    void askPid(const std::string& name);
    void notePid(sd_bus_message* reply);
    void noteNameChange(sd_bus_message* message);
    // Runs the accessibility bus until `done` or the deadline.
    template <class Done> void pump(Deadline deadline, Done done);
    // The connection of `pid` among those known, or empty.
    std::string connectionOf(std::int32_t pid) const;
    // Past the cap: lists the bus's connections again and asks those not known, until `pid`'s turns up.
    void searchConnection(std::int32_t pid, Deadline deadline);
    bool busAnswers();
    friend struct AtspiNameWatch;

    std::mutex mutex_;
    std::string sessionAddress_;
    std::size_t cap_;
    sd_bus* session_ = nullptr;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* nameWatch_ = nullptr;
    std::unordered_map<std::string, std::int32_t> pids_;   // unique connection name -> process id
    std::vector<std::string> arrived_;                     // new connections whose process is not asked yet
    std::unordered_map<std::uint64_t, std::string> asked_; // question's cookie -> connection asked about
    std::size_t overflow_ = 0;                             // connections seen past the cap
    std::int32_t sought_ = 0;                              // the pid a search is after
    std::string element_;                                  // the connection the next question goes to
    std::uint64_t timeoutMicros_ = 250'000;
};

} // namespace pv
