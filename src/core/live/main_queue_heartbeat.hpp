#pragma once

#include "common/clock.hpp"
#include "records/responsiveness_evidence.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pv {

// How responsive this program's own main thread is, and how long the user's input events waited before the
// program saw them. Once a second a timer thread sends one beat to the main thread (never more than one in
// flight, so a main thread blocked for seconds yields one long beat rather than a pile of short ones) and
// the beat's delay is booked when it runs. The refresh pass closes each measurement window with drain().
//
// The heartbeat posts through the given poster, which must run the function later on the main thread and
// must not block. start(), stop(), recordLocalEvent() and drain() are called on the main thread; the state
// is guarded by one lock that is never held while posting or stopping the timer.
class MainQueueHeartbeat {
public:
    static constexpr double intervalSeconds = 1;

    using Poster = std::function<void(std::function<void()>)>;

    enum class Ticking {
        timerThread, // a thread sends a beat every second while started
        manual,      // nothing ticks by itself; the owner calls requestHeartbeat() (tests)
    };

    // Beats and input-event timestamps are measured on the clock's uptime; windows are dated on its wall
    // date.
    explicit MainQueueHeartbeat(Poster poster, std::shared_ptr<const Clock> clock = Clock::system(),
                                Ticking ticking = Ticking::timerThread);
    // Stops the timer thread. Beats already posted find the heartbeat gone and do nothing.
    ~MainQueueHeartbeat();
    MainQueueHeartbeat(const MainQueueHeartbeat&) = delete;
    MainQueueHeartbeat& operator=(const MainQueueHeartbeat&) = delete;

    // (Re)starts: stops first, so a start always opens a fresh window; the first beat is due 1 s later.
    void start();
    // Stops the timer, renews the generation (a beat in flight is never counted) and opens a fresh window.
    // Calling it while stopped only resets the window.
    void stop();
    bool running() const;

    // One beat: when started and none is pending, post one to the main thread.
    void requestHeartbeat();

    // One local input event, with its timestamp in seconds of system uptime. Timestamps that are not
    // positive, and delays that are not within 0...60000 ms, are dropped. Recorded whether or not the
    // heartbeat runs.
    void recordLocalEvent(double timestamp);

    // Closes the window into a record and opens the next one. A beat in flight stays pending and is counted
    // in the next window.
    ResponsivenessEvidence drain(std::optional<AppResponseProbe> appProbe);

private:
    struct Core;
    class TimerThread;

    std::shared_ptr<Core> core_;
    Ticking ticking_;
};

} // namespace pv
