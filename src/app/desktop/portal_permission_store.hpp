#pragma once

// The desktop portal's permission store (org.freedesktop.impl.portal.PermissionStore) on the session bus:
// the record of what each app was allowed, read with Lookup and forgotten with DeletePermission. Calls
// block the calling thread (the page makes them on a worker), each bounded by a timeout. Whoever owns the
// name answers, so every answer is checked: a Lookup reply must have the store's shape and stay within the
// caps, and every text from it is capped and cleaned before it is kept.

#ifndef Q_MOC_RUN
#include "audits/permission_store.hpp"
#endif

#include <QDBusConnection>

#include <string_view>

namespace pv {

class PortalPermissionStore : public PermissionStore {
public:
    static constexpr const char* service = "org.freedesktop.impl.portal.PermissionStore";
    static constexpr const char* path = "/org/freedesktop/impl/portal/PermissionStore";
    static constexpr const char* interface = "org.freedesktop.impl.portal.PermissionStore";
    // The store's answer for an entry it does not hold.
    static constexpr const char* notFound = "org.freedesktop.portal.Error.NotFound";
    static constexpr int timeoutMs = 10000;
    // Caps on one Lookup answer: the apps of an entry, the values of an app, and the bytes of a text kept.
    static constexpr std::size_t maxApps = 4096;
    static constexpr qsizetype maxValues = 16;
    static constexpr qsizetype maxNameLength = 255;
    static constexpr qsizetype maxValueLength = 64;
    static constexpr qsizetype maxMessageLength = 200;
    // Why an answer was refused.
    static constexpr std::string_view otherShape = "an answer of another shape";
    static constexpr std::string_view tooLarge = "an answer over the size this program reads";

    explicit PortalPermissionStore(QDBusConnection bus = QDBusConnection::sessionBus());

    Expected<Entry, std::string> lookup(std::string_view table, std::string_view id,
                                        std::chrono::milliseconds timeout) override;
    Expected<void, std::string> deletePermission(std::string_view table, std::string_view id,
                                                      std::string_view app) override;

private:
    QDBusConnection bus_;
};

} // namespace pv
