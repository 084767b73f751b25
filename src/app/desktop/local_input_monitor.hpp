#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QEvent;

namespace pv {

// The application's own input events, for the heartbeat's input-dispatch delays: left and right mouse
// presses, key presses and wheel turns, each counted once, when it reaches its window (Qt hands one mouse
// event on to every parent widget as well). The handler gets the moment the event was made, in seconds of
// system uptime. Events are never changed or held back.
//
// X11 and Wayland stamp events with CLOCK_MONOTONIC milliseconds in 32 bits; other platforms (offscreen)
// carry no such stamp, and the monitor then records nothing.
class LocalInputMonitor : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(double uptimeSeconds)>;

    // Installs itself on the application.
    explicit LocalInputMonitor(Handler handler, QObject* parent = nullptr);
    ~LocalInputMonitor() override;

    // Whether this platform's event stamps can be read as uptime.
    static bool platformStampsUptime();
    // The uptime, in seconds, at which an event stamped `timestamp` was made, `nowMilliseconds` being the
    // monotonic clock now; the stamp wraps every 2^32 ms.
    static double eventUptime(unsigned long timestamp, std::uint64_t nowMilliseconds);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
};

} // namespace pv
