/*
 * Reads the three system clocks for the running program and offers a settable clock with the same
 * interface. SystemClock asks the kernel at each call and keeps no fields, so its one instance can
 * be shared. ManualClock keeps its three readings under one mutex, which every access takes.
 */
#include "common/clock.hpp"

#include <chrono>
#include <condition_variable>
#include <ctime>

namespace pv {
namespace {

double secondsOn(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class SystemClock final : public WaitingClock {
public:
    Date now() const override { return Date::now(); }
    double uptime() const override { return secondsOn(CLOCK_MONOTONIC); }
    double sinceBoot() const override { return secondsOn(CLOCK_BOOTTIME); }

    // steady_clock is CLOCK_MONOTONIC, the clock of uptime().
    bool sleep(double seconds, std::stop_token stop) override {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(seconds));
        // Nothing ever notifies this condition: it only lets a stop request end the wait early.
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is constantly false, so a spurious wakeup goes back to waiting and only
        // the deadline or a stop request ends the call. Its result would be false in both cases,
        // which is why the stop token is asked afterwards.
        wake.wait_until(lock, stop, deadline, [] { return false; });
        return !stop.stop_requested();
    }
};

} // namespace

const std::shared_ptr<WaitingClock>& Clock::system() {
    static const std::shared_ptr<WaitingClock> clock = std::make_shared<SystemClock>();
    return clock;
}

ManualClock::ManualClock(Date now, double uptime, double sinceBoot)
    : now_(now), uptime_(uptime), sinceBoot_(sinceBoot) {}

Date ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

double ManualClock::uptime() const {
    std::lock_guard lock(mutex_);
    return uptime_;
}

double ManualClock::sinceBoot() const {
    std::lock_guard lock(mutex_);
    return sinceBoot_;
}

// Takes no lock itself, because advance() locks the same non-recursive mutex. From uptime 10, a
// wait of 2 returns true at uptime 12; with a stop already requested the readings stay put.
bool ManualClock::sleep(double seconds, std::stop_token stop) {
    if (stop.stop_requested()) return false;
    advance(seconds);
    return true;
}

void ManualClock::setNow(Date now) {
    std::lock_guard lock(mutex_);
    now_ = now;
}

void ManualClock::setUptime(double uptime) {
    std::lock_guard lock(mutex_);
    uptime_ = uptime;
}

void ManualClock::setSinceBoot(double sinceBoot) {
    std::lock_guard lock(mutex_);
    sinceBoot_ = sinceBoot;
}

void ManualClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ = now_.adding(seconds);
    uptime_ += seconds;
    sinceBoot_ += seconds;
}

} // namespace pv
