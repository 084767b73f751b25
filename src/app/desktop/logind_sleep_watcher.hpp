#pragma once

#include <QDBusConnection>
#include <QObject>

namespace pv {

// Tells when the machine is about to sleep and when it woke, from logind's PrepareForSleep signal on the
// system bus. Only logind itself is heard: a signal of the same name sent by any other peer is ignored.
// Without a system bus it stays silent.
class LogindSleepWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* path = "/org/freedesktop/login1";
    static constexpr const char* interface = "org.freedesktop.login1.Manager";
    static constexpr const char* member = "PrepareForSleep";

    explicit LogindSleepWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~LogindSleepWatcher() override;

    // The bus answered and the signal is being listened to.
    bool listening() const { return listening_; }

signals:
    void willSleep();
    void didWake();

private slots:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection bus_;
    bool listening_ = false;
};

} // namespace pv
