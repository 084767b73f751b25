#pragma once

// A client connection to a D-Bus bus, made with sd-bus, and the loop that serves one on a thread of its own.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include <systemd/sd-bus.h>

namespace pv {

// A started client connection to the bus at `address`, or to the user's session bus when `address` is empty
// (DBUS_SESSION_BUS_ADDRESS); nothing when it cannot be reached. The caller owns it
// (sd_bus_flush_close_unref). Nothing here waits for the bus: the connection and its greeting are finished by
// the first call or by serving it.
sd_bus* openBusConnection(const std::string& address);

// Sends `call` and waits on the calling thread for its answer, `timeout` at most in all, the connection's own
// start included (sd-bus's blocking call first waits up to 90 s for a daemon that accepted the connection and
// never greeted it). As sd_bus_call: the reply in `reply` (the caller unrefs it) and >= 0, or a negative error
// number (-ETIMEDOUT for no answer in time) with `error` set when the peer answered with an error.
int callWithin(sd_bus* bus, sd_bus_message* call, std::chrono::milliseconds timeout, sd_bus_error* error,
               sd_bus_message** reply);

// Wakes a thread that serves a bus connection or rests between connections, from any thread.
class BusWake {
public:
    BusWake();
    ~BusWake();
    BusWake(const BusWake&) = delete;
    BusWake& operator=(const BusWake&) = delete;

    bool valid() const { return fd_ >= 0; }
    void notify();
    // For the waiting thread: what to poll, emptying it once it woke, and whether notify() came since the last
    // time it asked (a thread kept busy by what arrives asks between messages, not only when it waits).
    int fd() const { return fd_; }
    void drain() const;
    bool take() { return notified_.exchange(false); }

private:
    int fd_ = -1;
    std::atomic<bool> notified_{false};
};

enum class BusServed { done, lost };

// Dispatches what arrives on `bus` on the calling thread until `done()` holds (asked before each message and
// after each wake) or the connection ends. `woken` runs on this thread after `wake` was notified, between two
// messages at the latest; the loop
// also wakes at `askBy` (when still ahead) to ask `done()` again.
BusServed serveBus(sd_bus* bus, BusWake& wake, const std::function<bool()>& done,
                   const std::function<void()>& woken = {},
                   std::chrono::steady_clock::time_point askBy = std::chrono::steady_clock::time_point::max());

// Waits `duration`, or less when `wake` is notified and `done()` then holds; returns `done()`.
bool restUnless(const BusWake& wake, std::chrono::milliseconds duration, const std::function<bool()>& done);

// The pauses of a thread that connects again to a bus that went away or did not answer: the first is short,
// each one after an attempt that failed is twice as long, up to a bound; a connection that was heard starts
// them over.
class BusRetry {
public:
    static constexpr std::chrono::milliseconds firstPause{250};
    static constexpr std::chrono::milliseconds longestPause{15000};

    // Rests the next pause, cut short when `wake` is notified and `done()` then holds; returns `done()`.
    bool rest(const BusWake& wake, const std::function<bool()>& done);
    void heard() { pause_ = firstPause; }

private:
    std::chrono::milliseconds pause_ = firstPause;
};

} // namespace pv
