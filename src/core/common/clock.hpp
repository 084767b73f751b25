#pragma once

// The clocks the core reads. Whatever needs the time takes a Clock, so a test can hold time still or move it
// at will; the program hands out Clock::system().

#include "common/date.hpp"

#include <memory>
#include <mutex>
#include <stop_token>

namespace pv {

class WaitingClock;

class Clock {
public:
    virtual ~Clock() = default;

    // The wall date (CLOCK_REALTIME), which records are dated with. It jumps when the time is set.
    virtual Date now() const = 0;
    // Seconds since boot while the system was awake (CLOCK_MONOTONIC): processes gather no processor time
    // while the machine sleeps, so a rate measured across a sleep must not count the sleep either. Input
    // events are stamped on it too.
    virtual double uptime() const = 0;
    // Seconds since boot, the time asleep included (CLOCK_BOOTTIME), for counters that keep moving across
    // a sleep.
    virtual double sinceBoot() const = 0;

    // The system's clocks. One shared instance: it holds no state.
    static const std::shared_ptr<WaitingClock>& system();
};

// A clock that can also wait on its own time.
class WaitingClock : public Clock {
public:
    // Waits `seconds` of uptime; false as soon as `stop` is requested (at once when it already is).
    virtual bool sleep(double seconds, std::stop_token stop) = 0;
};

// Reads what it was set to, for tests and benchmarks. advance() moves all three readings together, and a
// wait ends at once, having advanced the clock by its length. Thread-safe; a test may derive from it to
// add to the wait.
class ManualClock : public WaitingClock {
public:
    explicit ManualClock(Date now = {}, double uptime = 0, double sinceBoot = 0);

    Date now() const override;
    double uptime() const override;
    double sinceBoot() const override;
    bool sleep(double seconds, std::stop_token stop) override;

    void setNow(Date now);
    void setUptime(double uptime);
    void setSinceBoot(double sinceBoot);
    void advance(double seconds);

private:
    mutable std::mutex mutex_;
    Date now_;
    double uptime_;
    double sinceBoot_;
};

} // namespace pv
