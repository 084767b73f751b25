/*
 * Watches the application's input through an event filter and reports when each counted event was
 * made. eventFilter() picks out the events delivered to a window, and eventUptime() combines the
 * 32-bit stamp with the current monotonic clock to recover the full time.
 */
#include "desktop/local_input_monitor.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QMouseEvent>

#include <cstdint>
#include <ctime>

namespace pv {
namespace {

std::uint64_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

// Accepts only types that are QInputEvent classes; eventFilter() relies on this when it casts the
// event to read its timestamp.
bool counted(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto button = static_cast<const QMouseEvent*>(event)->button();
        return button == Qt::LeftButton || button == Qt::RightButton;
    }
    case QEvent::KeyPress:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

LocalInputMonitor::LocalInputMonitor(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
}

LocalInputMonitor::~LocalInputMonitor() {
    // The application object may already be gone when the monitor is destroyed.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

bool LocalInputMonitor::platformStampsUptime() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

double LocalInputMonitor::eventUptime(unsigned long timestamp, std::uint64_t nowMilliseconds) {
    // Unsigned 32-bit subtraction gives the right age across a wrap: with now at 4294967396 (low
    // half 100) and a stamp of 4294967290, the age is 106 ms and the result 4294967.29 s.
    const auto age = static_cast<std::uint32_t>(static_cast<std::uint32_t>(nowMilliseconds) -
                                                static_cast<std::uint32_t>(timestamp));
    return (static_cast<double>(nowMilliseconds) - static_cast<double>(age)) / 1000.0;
}

bool LocalInputMonitor::eventFilter(QObject* watched, QEvent* event) {
    // Only the delivery to the window counts; the widgets' copies of the same event are passed by.
    if (watched->isWindowType() && counted(event) && handler_ && platformStampsUptime())
        handler_(eventUptime(static_cast<const QInputEvent*>(event)->timestamp(), monotonicMilliseconds()));
    // False lets the event travel on to its receiver.
    return false;
}

} // namespace pv
