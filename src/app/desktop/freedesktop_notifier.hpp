#pragma once

// The desktop's notification server (org.freedesktop.Notifications on the session bus), spoken to without
// ever waiting: every call is sent asynchronously and its answer, when one is wanted, arrives later on the
// GUI thread.

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace pv {

class FreedesktopNotifier {
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";

    // `appName` is the name the server shows the notices under.
    explicit FreedesktopNotifier(QString appName, QDBusConnection bus = QDBusConnection::sessionBus());

    // Asks whether a server answers and offers actions; `answer` runs on `context`'s thread unless
    // `context` is gone by then. Without a bus the answer is no, delivered the same way.
    void askAvailability(QObject* context, std::function<void(bool)> answer);
    // Shows a notice with `title` and `body`; the server's answer, or its failure, is not awaited.
    void post(const QString& title, const QString& body);

private:
    QString appName_;
    QDBusConnection bus_;
};

} // namespace pv
