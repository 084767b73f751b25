#pragma once

// A stand-in for the desktop portal's permission store (org.freedesktop.impl.portal.PermissionStore) for
// tests, on a bus of the test's choosing: it holds tables of entries in memory, answers Lookup with the
// entry's permissions (and NotFound for an entry it does not hold, as the real store does), and forgets an
// app's permissions on DeletePermission. A table can be made to fail with the store's own kind of error,
// and the whole store can misbehave as a hostile owner of the name would. It runs on its own thread, so a
// client may block on it from any other.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QThread>

namespace pv::test {

class FakePermissionStore : public QDBusVirtualObject {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
    static inline const QString path = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
    using Permissions = QMap<QString, QStringList>;

    explicit FakePermissionStore(QDBusConnection bus) : bus_(std::move(bus)) {
        qDBusRegisterMetaType<Permissions>();
        thread_.start();
        moveToThread(&thread_);
        serving_ = bus_.registerVirtualObject(path, this) && bus_.registerService(service);
    }
    ~FakePermissionStore() override {
        bus_.unregisterService(service);
        bus_.unregisterObject(path);
        thread_.quit();
        thread_.wait();
    }

    bool serving() const { return serving_; }

    // How every Lookup is answered from now on.
    enum class Lookups {
        honest,
        hugeError,  // fails with a custom error name and a 1 MiB message holding control and bidi characters
        otherShape, // answers a{sv}v
        flood,      // answers an entry of 10,000 apps
        valueFlood, // answers one app with 200,000 values
        silent,     // never answers
    };
    void answerLookups(Lookups mode) {
        QMutexLocker lock(&mutex_);
        lookups_ = mode;
    }
    int lookupsSeen() const {
        QMutexLocker lock(&mutex_);
        return lookupsSeen_;
    }

    void set(const QString& table, const QString& id, const QString& app, const QStringList& values) {
        QMutexLocker lock(&mutex_);
        tables_[table + '/' + id][app] = values;
    }
    // Every call on the table fails with this message from now on.
    void failTable(const QString& table, const QString& message) {
        QMutexLocker lock(&mutex_);
        failures_[table] = message;
    }
    QStringList deleted() const {
        QMutexLocker lock(&mutex_);
        return deleted_;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.freedesktop.impl.portal.PermissionStore\">"
                              "<method name=\"Lookup\"><arg type=\"s\"/><arg type=\"s\"/>"
                              "<arg type=\"a{sas}\" direction=\"out\"/><arg type=\"v\" direction=\"out\"/></method>"
                              "<method name=\"DeletePermission\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"s\"/>"
                              "</method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> a = message.arguments();
        const bool lookup = message.member() == QStringLiteral("Lookup") && message.signature() == QStringLiteral("ss");
        const bool remove =
            message.member() == QStringLiteral("DeletePermission") && message.signature() == QStringLiteral("sss");
        if (!lookup && !remove) return false;
        QMutexLocker lock(&mutex_);
        if (lookup) {
            ++lookupsSeen_;
            switch (lookups_) {
            case Lookups::honest: break;
            case Lookups::hugeError:
                connection.send(message.createErrorReply(
                    QStringLiteral("org.example.Error.Huge"),
                    QString(QChar(0x202E)) + QStringLiteral("\n\x1b[31m") + QString(1024 * 1024, QLatin1Char('x'))));
                return true;
            case Lookups::otherShape: {
                QVariantMap map{{QStringLiteral("org.example.Tool"), QStringLiteral("yes")}};
                connection.send(message.createReply(
                    {QVariant::fromValue(map), QVariant::fromValue(QDBusVariant(QVariant(QByteArray())))}));
                return true;
            }
            case Lookups::flood: {
                Permissions many;
                for (int i = 0; i < 10000; ++i)
                    many.insert(QStringLiteral("org.example.App%1").arg(i), {QStringLiteral("yes")});
                connection.send(message.createReply(
                    {QVariant::fromValue(many), QVariant::fromValue(QDBusVariant(QVariant(QByteArray())))}));
                return true;
            }
            case Lookups::valueFlood: {
                Permissions one{{QStringLiteral("org.example.App"), QStringList(200'000, QStringLiteral("yes"))}};
                connection.send(message.createReply(
                    {QVariant::fromValue(one), QVariant::fromValue(QDBusVariant(QVariant(QByteArray())))}));
                return true;
            }
            case Lookups::silent: return true;
            }
        }
        const QString table = a[0].toString(), key = a[0].toString() + '/' + a[1].toString();
        if (failures_.contains(table)) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                                     failures_.value(table)));
            return true;
        }
        if (!tables_.contains(key) || (remove && !tables_[key].contains(a[2].toString()))) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("No entry for ") + a[1].toString()));
            return true;
        }
        if (lookup) {
            connection.send(message.createReply(
                {QVariant::fromValue(tables_.value(key)), QVariant::fromValue(QDBusVariant(QVariant(QByteArray())))}));
            return true;
        }
        tables_[key].remove(a[2].toString());
        deleted_ << key + '/' + a[2].toString();
        connection.send(message.createReply());
        return true;
    }

private:
    QDBusConnection bus_;
    bool serving_ = false;
    QThread thread_;
    mutable QMutex mutex_;
    QMap<QString, Permissions> tables_;
    QMap<QString, QString> failures_;
    QStringList deleted_;
    Lookups lookups_ = Lookups::honest;
    int lookupsSeen_ = 0;
};

} // namespace pv::test
