/*
 * Opens sd-bus client connections and drives them from the calling thread, either for one call
 * with a deadline or in a loop that dispatches until told to stop. Both process pending work until
 * sd_bus_process reports none, and only then sleep. The loop polls the bus descriptor together
 * with an eventfd, so notify() from another thread can interrupt it. That eventfd also cuts short
 * the rest between connection attempts, which grows until heard() resets it.
 */
#include "agents/bus_connection.hpp"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pv {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds until the absolute CLOCK_MONOTONIC time sd-bus asks to be woken at, or until `askBy` if that
// comes first and is still ahead; -1 for never.
int pollTimeout(sd_bus* bus, SteadyClock::time_point askBy) {
    int millis = -1;
    std::uint64_t until = 0;
    // UINT64_MAX is how sd-bus reports that it has no deadline, so `millis` stays -1.
    if (sd_bus_get_timeout(bus, &until) >= 0 && until != UINT64_MAX) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowMicros =
            static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
        // Rounds up, so 1 microsecond left gives 1 ms instead of a zero timeout that would spin.
        // The 60 s cap just makes the caller's loop wake and compute again.
        millis = until <= nowMicros
                     ? 0
                     : static_cast<int>(std::min<std::uint64_t>((until - nowMicros + 999) / 1000, 60'000));
    }
    const auto now = SteadyClock::now();
    // A time already past is skipped, since it would give a zero timeout on every round and keep
    // the serving loop busy.
    if (askBy != SteadyClock::time_point::max() && askBy > now) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(askBy - now).count();
        const int ask = static_cast<int>(std::min<long long>(left, 60'000));
        millis = millis < 0 ? ask : std::min(millis, ask);
    }
    return millis;
}

} // namespace

sd_bus* openBusConnection(const std::string& address) {
    sd_bus* bus = nullptr;
    if (address.empty()) return sd_bus_open_user(&bus) < 0 ? nullptr : bus;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0)
        return sd_bus_flush_close_unref(bus);
    return bus;
}

int callWithin(sd_bus* bus, sd_bus_message* call, std::chrono::milliseconds timeout, sd_bus_error* error,
               sd_bus_message** reply) {
    struct Answer {
        sd_bus_message* reply = nullptr;
    } answer;
    sd_bus_slot* slot = nullptr;
    const auto micros = static_cast<std::uint64_t>(std::chrono::microseconds(timeout).count());
    int r = sd_bus_call_async(
        bus, &slot, call,
        [](sd_bus_message* m, void* userdata, sd_bus_error*) {
            // sd-bus lends the message for the callback alone; the extra reference keeps it alive
            // for the code after the loop.
            static_cast<Answer*>(userdata)->reply = sd_bus_message_ref(m);
            return 0;
        },
        &answer, micros);
    if (r < 0) return r;
    const auto until = SteadyClock::now() + timeout;
    while (answer.reply == nullptr) {
        r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        if (r > 0) continue;
        const auto left = std::chrono::ceil<std::chrono::microseconds>(until - SteadyClock::now()).count();
        if (left <= 0) {
            r = -ETIMEDOUT;
            break;
        }
        r = sd_bus_wait(bus, static_cast<std::uint64_t>(left));
        // An interrupted wait goes round again with the time that is left.
        if (r < 0 && r != -EINTR) break;
    }
    // Releasing the slot cancels a call still pending, so the callback cannot later write to
    // `answer`, which lives on this stack frame.
    sd_bus_slot_unref(slot);
    if (answer.reply == nullptr) return r < 0 ? r : -ETIMEDOUT;
    if (sd_bus_message_is_method_error(answer.reply, nullptr)) {
        const int number = sd_bus_message_get_errno(answer.reply);
        // The error belongs to the reply, so it is copied out before the reply is released.
        sd_bus_error_copy(error, sd_bus_message_get_error(answer.reply));
        sd_bus_message_unref(answer.reply);
        return -(number > 0 ? number : EIO);
    }
    *reply = answer.reply;
    return 1;
}

BusWake::BusWake() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

BusWake::~BusWake() {
    if (fd_ >= 0) ::close(fd_);
}

void BusWake::notify() {
    // The flag goes up before the write: a thread woken by the descriptor must find it set, or it
    // would drain the wake and sleep again without running `woken`.
    notified_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(fd_, &one, sizeof one);
}

void BusWake::drain() const {
    // One read takes the whole counter back to zero, so several notifications collapse into one
    // wake.
    std::uint64_t count = 0;
    [[maybe_unused]] const auto n = ::read(fd_, &count, sizeof count);
}

BusServed serveBus(sd_bus* bus, BusWake& wake, const std::function<bool()>& done,
                   const std::function<void()>& woken, SteadyClock::time_point askBy) {
    while (!done()) {
        if (wake.take() && woken) woken();
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) return BusServed::lost;
        // More messages may already sit in sd-bus's own queue, where poll would not see them, so
        // it is emptied before sleeping.
        if (r > 0) continue;
        const int fd = sd_bus_get_fd(bus);
        const int events = sd_bus_get_events(bus);
        if (fd < 0 || events < 0) return BusServed::lost;
        pollfd fds[2] = {{fd, static_cast<short>(events), 0}, {wake.fd(), POLLIN, 0}};
        if (::poll(fds, 2, pollTimeout(bus, askBy)) < 0 && errno != EINTR) return BusServed::lost;
        if (fds[1].revents & POLLIN) wake.drain();
    }
    return BusServed::done;
}

bool restUnless(const BusWake& wake, std::chrono::milliseconds duration, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!done()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{wake.fd(), POLLIN, 0};
        // Only the descriptor is emptied here. The flag stays set, so a later serveBus still runs
        // `woken` for this notification.
        if (::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 60'000))) > 0) wake.drain();
    }
    return done();
}

bool BusRetry::rest(const BusWake& wake, const std::function<bool()>& done) {
    if (restUnless(wake, pause_, done)) return true;
    // Runs 250, 500, 1000 ms and so on to 8000, then 15000, where it stays.
    pause_ = std::min(pause_ * 2, longestPause);
    return false;
}

} // namespace pv
