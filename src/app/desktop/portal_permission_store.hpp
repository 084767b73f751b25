#pragma once

// The desktop portal's permission store (org.freedesktop.impl.portal.PermissionStore) on the session bus:
// the record of what each app was allowed, read with Lookup and forgotten with DeletePermission. Calls
// block the calling thread (the page makes them on a worker), each bounded by a timeout; without a bus or a
// store, every call fails with the bus's own error text.

#ifndef Q_MOC_RUN
#include "audits/permission_store.hpp"
#endif

#include <QDBusConnection>

namespace pv {

class PortalPermissionStore : public PermissionStore {
public:
    static constexpr const char* service = "org.freedesktop.impl.portal.PermissionStore";
    static constexpr const char* path = "/org/freedesktop/impl/portal/PermissionStore";
    static constexpr const char* interface = "org.freedesktop.impl.portal.PermissionStore";
    // The store's answer for an entry it does not hold.
    static constexpr const char* notFound = "org.freedesktop.portal.Error.NotFound";
    static constexpr int timeoutMs = 10000;

    explicit PortalPermissionStore(QDBusConnection bus = QDBusConnection::sessionBus());

    Expected<Entry, std::string> lookup(std::string_view table, std::string_view id) override;
    Expected<void, std::string> deletePermission(std::string_view table, std::string_view id,
                                                      std::string_view app) override;

private:
    QDBusConnection bus_;
};

} // namespace pv
