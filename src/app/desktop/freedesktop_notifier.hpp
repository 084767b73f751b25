#pragma once

// The desktop's notification server (org.freedesktop.Notifications on the session bus), spoken to without
// ever waiting: every call is sent asynchronously and its answer, when one is wanted, arrives later on the
// GUI thread.

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace pv {

class FreedesktopNotifier {
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";
    // The action key of a click on the notice itself.
    static constexpr const char* defaultAction = "default";

    // One notice: its texts, its actions as key and label pairs, its hints, and the icon the server shows
    // beside it (a theme icon's name or a file:// URI; none when empty).
    struct Notice {
        QString title;
        QString body;
        QStringList actions;
        QVariantMap hints;
        QString icon = {};
    };

    // `appName` is the name the server shows the notices under.
    explicit FreedesktopNotifier(QString appName, QDBusConnection bus = QDBusConnection::sessionBus());

    const QDBusConnection& bus() const { return bus_; }

    // Asks whether a server answers and offers actions; `answer` runs on `context`'s thread unless
    // `context` is gone by then. Without a bus the answer is no, delivered the same way.
    void askAvailability(QObject* context, std::function<void(bool)> answer);
    // Shows a notice with `title` and `body`; the server's answer, or its failure, is not awaited.
    void post(const QString& title, const QString& body);
    // Shows `notice`; the server's id for it reaches `posted` on `context`'s thread, unless the server fails
    // or `context` is gone by then. Without a bus nothing is sent.
    void post(const Notice& notice, QObject* context, std::function<void(uint)> posted);

private:
    QString appName_;
    QDBusConnection bus_;
};

// What the notification server tells about its notices: an action chosen (the key "default" for a click on
// the notice), a notice closed, and the activation token that comes before an action. These are broadcast
// for every program's notices: the listener hears only the server's own signals, and the ids say whose.
class FreedesktopNotificationEvents : public QObject {
    Q_OBJECT
public:
    explicit FreedesktopNotificationEvents(QDBusConnection bus, QObject* parent = nullptr);

    // All three signals are subscribed.
    bool listening() const { return listening_; }

signals:
    void actionInvoked(uint id, const QString& action);
    // `reason`: 1 expired, 2 dismissed by the user, 3 closed by a call, 4 other.
    void closed(uint id, uint reason);
    void activationToken(uint id, const QString& token);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);
    void onActivationToken(uint id, const QString& token);

private:
    bool listening_ = false;
};

} // namespace pv
