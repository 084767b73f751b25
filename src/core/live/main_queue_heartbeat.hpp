#pragma once

#include "common/clock.hpp"
#include "records/responsiveness_evidence.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pv {

// How responsive this program's own main thread is, and how long the user's input events waited before the
// program saw them. Once a second a beat is sent to the main thread (never more than one in flight, so a main
// thread blocked for seconds yields one long beat rather than a pile of short ones) and the beat's delay,
// from the moment it was due, is booked when it runs. The refresh pass closes each measurement window with
// drain().
//
// The owner keeps the beat on time with a timer on the main thread: it arms it secondsToNextBeat() after
// start() and again after each tick() by what tick() returns. A timer there wakes only the thread whose
// delay is measured, where a timer thread of its own would wake two threads every second; a main thread that
// is late to its timer is as late to the beat, so the delay counted from the due time is the same.
//
// The heartbeat posts through the given poster, which must run the function later on the main thread and
// must not block. Every call is made on the main thread; the state is guarded by one lock that is never held
// while posting.
class MainQueueHeartbeat {
public:
    static constexpr double intervalSeconds = 1;

    using Poster = std::function<void(std::function<void()>)>;

    // Beats and input-event timestamps are measured on the clock's uptime; windows are dated on its wall
    // date.
    explicit MainQueueHeartbeat(Poster poster, std::shared_ptr<const Clock> clock = Clock::system());
    // Beats already posted find the heartbeat gone and do nothing.
    ~MainQueueHeartbeat();
    MainQueueHeartbeat(const MainQueueHeartbeat&) = delete;
    MainQueueHeartbeat& operator=(const MainQueueHeartbeat&) = delete;

    // (Re)starts: stops first, so a start always opens a fresh window; the first beat is due 1 s later.
    void start();
    // Stops the beats, renews the generation (a beat in flight is never counted) and opens a fresh window.
    // Calling it while stopped only resets the window.
    void stop();
    bool running() const;

    // Seconds from now until the next beat is due (0 when it is overdue); 1 right after start().
    double secondsToNextBeat() const;
    // The owner's timer fired: sends the beat that was due (its delay counts from then) and returns the
    // seconds until the next one. Due times follow each other a second apart; after a stall longer than
    // that (the machine slept, the thread was blocked) the next is due a second from now, instead of a
    // burst of overdue beats. Does nothing while stopped and returns 1.
    double tick();

    // One beat sent now (or at the given uptime, in the past): when started and none is pending, post one
    // to the main thread.
    void requestHeartbeat(std::optional<double> sentAt = std::nullopt);

    // One local input event, with its timestamp in seconds of system uptime. Timestamps that are not
    // positive, and delays that are not within 0...60000 ms, are dropped. Recorded whether or not the
    // heartbeat runs.
    void recordLocalEvent(double timestamp);

    // Closes the window into a record and opens the next one. A beat in flight stays pending and is counted
    // in the next window.
    ResponsivenessEvidence drain(std::optional<AppResponseProbe> appProbe);

private:
    struct Core;

    std::shared_ptr<Core> core_;
};

} // namespace pv
