#include "desktop/freedesktop_notifier.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QStringList>
#include <QVariantMap>

namespace pv {

FreedesktopNotifier::FreedesktopNotifier(QString appName, QDBusConnection bus)
    : appName_(std::move(appName)), bus_(std::move(bus)) {}

void FreedesktopNotifier::askAvailability(QObject* context, std::function<void(bool)> answer) {
    if (!bus_.isConnected()) {
        QMetaObject::invokeMethod(context, [answer = std::move(answer)] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    const auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *finished;
                         answer(!reply.isError() && reply.value().contains(QStringLiteral("actions")));
                     });
}

void FreedesktopNotifier::post(const QString& title, const QString& body) {
    if (!bus_.isConnected()) return;
    auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call << appName_ << 0u << QString() << title << body << QStringList() << QVariantMap() << -1;
    // Sent without a watcher: the reply, whenever it comes, is dropped by QtDBus.
    bus_.asyncCall(call);
}

} // namespace pv
