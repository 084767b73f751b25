#include "desktop/portal_permission_store.hpp"
#include "audits/app_access_texts.hpp"
#include "sampling/probe_text.hpp"
#include "widgets/text_line.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QStringList>

#include <algorithm>
#include <string_view>
#include <utility>

namespace pv {

namespace {

// Text a peer sent, kept short and cleaned as process names are: a store that fails with a megabyte of text
// must not put it on the page.
std::string peerText(const QString& text, qsizetype limit) {
    std::string out = probeText(text.left(limit).toStdString());
    if (text.size() > limit) out += "\u2026";
    return out;
}

// An error name as the page shows it: the bus's own names in words with the name in brackets, any other name
// as the store sent it.
std::string described(const QString& name) {
    using namespace app_access_texts;
    static constexpr std::pair<std::string_view, std::string_view> meanings[] = {
        {"org.freedesktop.DBus.Error.ServiceUnknown", storeNotRunning},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", storeNotRunning},
        {"org.freedesktop.DBus.Error.NoReply", storeTooSlow},
        {"org.freedesktop.DBus.Error.Timeout", storeTooSlow},
        {"org.freedesktop.DBus.Error.TimedOut", storeTooSlow},
        {"org.freedesktop.DBus.Error.Disconnected", storeNoBus},
        {"org.freedesktop.DBus.Error.NoServer", storeNoBus},
        {"org.freedesktop.DBus.Error.AccessDenied", storeRefused},
        {"org.freedesktop.DBus.Error.UnknownMethod", storeNoSuchCall},
        {"org.freedesktop.DBus.Error.UnknownObject", storeNoSuchCall},
        {"org.freedesktop.DBus.Error.UnknownInterface", storeNoSuchCall},
    };
    const std::string text = peerText(name, PortalPermissionStore::maxNameLength);
    for (const auto& [known, meaning] : meanings)
        if (text == known) return std::string(meaning) + " (" + text + ")";
    return text;
}

std::string unreachable(const QDBusConnection& bus) {
    const QString name = bus.lastError().name();
    return name.isEmpty() ? std::string(app_access_texts::storeNoBus) : described(name);
}

std::string errorName(const QDBusMessage& reply) {
    return described(reply.errorName());
}

} // namespace

PortalPermissionStore::PortalPermissionStore(QDBusConnection bus) : bus_(std::move(bus)) {}

Expected<PermissionStore::Entry, std::string> PortalPermissionStore::lookup(std::string_view table, std::string_view id,
                                                                            std::chrono::milliseconds timeout) {
    if (!bus_.isConnected()) return Unexpected(unreachable(bus_));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Lookup"));
    call << qText(table) << qText(id);
    const int wait = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, timeoutMs));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, wait);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QLatin1String(notFound)) return Entry{};
        return Unexpected(errorName(reply));
    }
    // (a{sas} permissions, v data): only the permissions matter here, and only in that shape.
    if (reply.signature() != QLatin1String("a{sas}v") || reply.arguments().isEmpty() ||
        !reply.arguments().front().canConvert<QDBusArgument>())
        return Unexpected(std::string(otherShape));
    // Read entry by entry, so an answer past the caps is refused before the rest of it is decoded.
    const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
    Entry entry;
    bool overCaps = false;
    argument.beginMap();
    while (!argument.atEnd()) {
        if (entry.size() >= maxApps) {
            overCaps = true;
            break;
        }
        QString app;
        QStringList values;
        argument.beginMapEntry();
        argument >> app;
        // Value by value: a list past the cap is refused at the first value over it, not decoded whole.
        argument.beginArray();
        while (!argument.atEnd() && !overCaps) {
            if (values.size() >= maxValues) {
                overCaps = true;
                break;
            }
            QString value;
            argument >> value;
            values.push_back(value);
        }
        argument.endArray();
        argument.endMapEntry();
        if (overCaps) break;
        auto& kept = entry[peerText(app, maxNameLength)];
        for (const QString& value : values)
            kept.push_back(peerText(value, maxValueLength));
    }
    // Always ended, even when the caps cut the reading short: the map's reader holds the whole reply until
    // it is.
    argument.endMap();
    if (overCaps) return Unexpected(std::string(tooLarge));
    return entry;
}

Expected<void, std::string> PortalPermissionStore::deletePermission(std::string_view table, std::string_view id,
                                                                    std::string_view app) {
    if (!bus_.isConnected()) return Unexpected(unreachable(bus_));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("DeletePermission"));
    call << qText(table) << qText(id) << qText(app);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return Unexpected(peerText(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage(),
                                   maxMessageLength));
    return {};
}

} // namespace pv
