#include "desktop/portal_permission_store.hpp"
#include "widgets/text_line.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>
#include <QStringList>

namespace pv {

namespace {

using Permissions = QMap<QString, QStringList>;

std::string unreachable(const QDBusConnection& bus) {
    const QString message = bus.lastError().message();
    return message.isEmpty() ? std::string("The session bus could not be reached.") : message.toStdString();
}

std::string failure(const QDBusMessage& reply) {
    const QString message = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return message.toStdString();
}

} // namespace

PortalPermissionStore::PortalPermissionStore(QDBusConnection bus) : bus_(std::move(bus)) {
    qDBusRegisterMetaType<Permissions>();
}

Expected<PermissionStore::Entry, std::string> PortalPermissionStore::lookup(std::string_view table,
                                                                                 std::string_view id) {
    if (!bus_.isConnected()) return Unexpected(unreachable(bus_));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Lookup"));
    call << qText(table) << qText(id);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QLatin1String(notFound)) return Entry{};
        return Unexpected(failure(reply));
    }
    // (a{sas} permissions, v data): only the permissions matter here.
    if (reply.arguments().isEmpty() || !reply.arguments().front().canConvert<QDBusArgument>())
        return Unexpected(std::string("The permission store sent an answer of another shape."));
    Permissions permissions;
    reply.arguments().front().value<QDBusArgument>() >> permissions;
    Entry entry;
    for (auto it = permissions.cbegin(); it != permissions.cend(); ++it) {
        auto& values = entry[it.key().toStdString()];
        for (const QString& value : it.value())
            values.push_back(value.toStdString());
    }
    return entry;
}

Expected<void, std::string> PortalPermissionStore::deletePermission(std::string_view table, std::string_view id,
                                                                         std::string_view app) {
    if (!bus_.isConnected()) return Unexpected(unreachable(bus_));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("DeletePermission"));
    call << qText(table) << qText(id) << qText(app);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) return Unexpected(failure(reply));
    return {};
}

} // namespace pv
