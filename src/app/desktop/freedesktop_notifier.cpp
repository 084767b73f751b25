/*
 * Sends notices to the desktop's notification server and passes on what the server reports about
 * them. FreedesktopNotifier makes the calls and, where an answer matters, leaves a watcher behind
 * to receive it. FreedesktopNotificationEvents subscribes separately to the server's signals and
 * re-emits them. The two share no state: a caller ties them together by the id that `posted`
 * receives, which the events carry too.
 */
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
        // Queued although the answer is already known, so the caller sees one order in both cases:
        // askAvailability() returns first, then `answer` runs.
        QMetaObject::invokeMethod(context, [answer = std::move(answer)] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    const auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    // With `context` as parent and as receiver, the watcher dies with it and the callback can no
    // longer run.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         // The typed reply also counts as an error when the server's answer is not
                         // a string list, which makes the answer no.
                         const QDBusPendingReply<QStringList> reply = *finished;
                         answer(!reply.isError() && reply.value().contains(QStringLiteral("actions")));
                     });
}

namespace {

QDBusMessage notifyCall(const QString& appName, const FreedesktopNotifier::Notice& notice) {
    auto call = QDBusMessage::createMethodCall(FreedesktopNotifier::service, FreedesktopNotifier::path,
                                               FreedesktopNotifier::interface, QStringLiteral("Notify"));
    // The order and types must match Notify's signature, hence the unsigned 0u, which asks for a
    // new notice rather than replacing one. The final -1 leaves the display time to the server.
    call << appName << 0u << notice.icon << notice.title << notice.body << notice.actions << notice.hints << -1;
    return call;
}

} // namespace

void FreedesktopNotifier::post(const QString& title, const QString& body) {
    if (!bus_.isConnected()) return;
    // Sent without a watcher: the reply, whenever it comes, is dropped by QtDBus.
    bus_.asyncCall(notifyCall(appName_, Notice{title, body, {}, {}}));
}

void FreedesktopNotifier::post(const Notice& notice, QObject* context, std::function<void(uint)> posted) {
    if (!bus_.isConnected()) return;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notifyCall(appName_, notice)), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [posted = std::move(posted)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<uint> reply = *finished;
                         // On failure `posted` is never called, so a caller must not wait for it
                         // to finish its own work.
                         if (!reply.isError()) posted(reply.value());
                     });
}

// The subscriptions are made in turn and the first failure skips the rest, so listening_ becomes
// true only when all three succeed. The slots are named as text, so their names and argument types
// must stay in step with the declarations in the header.
FreedesktopNotificationEvents::FreedesktopNotificationEvents(QDBusConnection bus, QObject* parent)
    : QObject(parent) {
    const QString service = QString::fromLatin1(FreedesktopNotifier::service);
    const QString path = QString::fromLatin1(FreedesktopNotifier::path);
    const QString interface = QString::fromLatin1(FreedesktopNotifier::interface);
    // Naming the service makes QtDBus accept these signals only from the name's current owner.
    listening_ = bus.isConnected() &&
                 bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                             SLOT(onActionInvoked(uint,QString))) &&
                 bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                             SLOT(onClosed(uint,uint))) &&
                 bus.connect(service, path, interface, QStringLiteral("ActivationToken"), this,
                             SLOT(onActivationToken(uint,QString)));
}

void FreedesktopNotificationEvents::onActionInvoked(uint id, const QString& action) {
    emit actionInvoked(id, action);
}

void FreedesktopNotificationEvents::onClosed(uint id, uint reason) {
    emit closed(id, reason);
}

void FreedesktopNotificationEvents::onActivationToken(uint id, const QString& token) {
    emit activationToken(id, token);
}

} // namespace pv
