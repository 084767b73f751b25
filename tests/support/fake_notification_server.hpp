#pragma once

// A small org.freedesktop.Notifications server for tests and benchmarks. It runs on its own thread,
// records each Notify call, answers GetCapabilities with the list it was given, and holds every answer
// back for the given delay, as a busy desktop's server might. Like a real server it tells what the user did
// with a notice by broadcasting signals from its own connection: invoke() and close().

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>
#include <memory>

namespace pv::test {

struct RecordedNotice {
    QString appName;
    uint replacesId = 0;
    QString icon, title, body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

class FakeNotificationServer : public QDBusVirtualObject {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

    FakeNotificationServer(QDBusConnection bus, QStringList capabilities, int answerDelayMs)
        : bus_(std::move(bus)), capabilities_(std::move(capabilities)), delayMs_(answerDelayMs) {
        thread_.start();
        moveToThread(&thread_);
        serving_ = bus_.registerVirtualObject(path, this) && bus_.registerService(service);
    }
    ~FakeNotificationServer() override {
        bus_.unregisterService(service);
        bus_.unregisterObject(path);
        thread_.quit();
        thread_.wait();
    }

    bool serving() const { return serving_; }

    // For benchmarks run under dbus-run-session: a server offering actions on the session bus, or none, with
    // the reason on standard error, when there is no bus or the name is taken.
    static std::unique_ptr<FakeNotificationServer> onSessionBus(int answerDelayMs) {
        auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notification-server"));
        if (!QDBusConnection::sessionBus().isConnected() || !bus.isConnected()) {
            std::fprintf(stderr, "no session bus: run under dbus-run-session\n");
            return nullptr;
        }
        auto server = std::make_unique<FakeNotificationServer>(bus, QStringList{QStringLiteral("actions")}, answerDelayMs);
        if (server->serving()) return server;
        std::fprintf(stderr, "could not take org.freedesktop.Notifications\n");
        return nullptr;
    }

    // The user chose `action` on notice `id` ("default" for a click on the notice); a token, when given,
    // is announced first, as servers that support activation do.
    void invoke(uint id, const QString& action, const QString& activationToken = {}) {
        if (!activationToken.isEmpty()) emitSignal(QStringLiteral("ActivationToken"), {id, activationToken});
        emitSignal(QStringLiteral("ActionInvoked"), {id, action});
    }
    // Notice `id` went away; 2: the user dismissed it.
    void close(uint id, uint reason = 2) { emitSignal(QStringLiteral("NotificationClosed"), {id, reason}); }
    QList<RecordedNotice> notices() const {
        QMutexLocker lock(&mutex_);
        return notices_;
    }
    int answered() const {
        QMutexLocker lock(&mutex_);
        return answered_;
    }
    int asked() const {
        QMutexLocker lock(&mutex_);
        return asked_;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.freedesktop.Notifications\">"
                              "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
                              "<method name=\"Notify\"><arg type=\"s\"/><arg type=\"u\"/><arg type=\"s\"/>"
                              "<arg type=\"s\"/><arg type=\"s\"/><arg type=\"as\"/><arg type=\"a{sv}\"/>"
                              "<arg type=\"i\"/><arg type=\"u\" direction=\"out\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.member() == QStringLiteral("GetCapabilities")) {
            {
                QMutexLocker lock(&mutex_);
                ++asked_;
            }
            answer(message, QVariant(capabilities_));
            return true;
        }
        const QList<QVariant> a = message.arguments();
        if (message.member() != QStringLiteral("Notify") || message.signature() != QStringLiteral("susssasa{sv}i"))
            return false;
        uint id = 0;
        {
            QMutexLocker lock(&mutex_);
            notices_.push_back({a[0].toString(), a[1].toUInt(), a[2].toString(), a[3].toString(), a[4].toString(),
                                a[5].toStringList(), qdbus_cast<QVariantMap>(a[6]), a[7].toInt()});
            id = uint(notices_.size());
        }
        answer(message, QVariant(id));
        return true;
    }

private:
    void emitSignal(const QString& name, const QList<QVariant>& arguments) {
        auto message = QDBusMessage::createSignal(path, service, name);
        message.setArguments(arguments);
        bus_.send(message);
    }
    void answer(const QDBusMessage& message, const QVariant& value) {
        QTimer::singleShot(delayMs_, this, [this, reply = message.createReply(value)] {
            // Counted once sent, so a signal sent after the count follows the answer.
            bus_.send(reply);
            QMutexLocker lock(&mutex_);
            ++answered_;
        });
    }

    QDBusConnection bus_;
    QStringList capabilities_;
    int delayMs_;
    bool serving_ = false;
    QThread thread_;
    mutable QMutex mutex_;
    QList<RecordedNotice> notices_;
    int answered_ = 0;
    int asked_ = 0;
};

} // namespace pv::test
