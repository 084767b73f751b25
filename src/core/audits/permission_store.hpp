#pragma once

#include "common/expected.hpp"
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The desktop's record of what each app was allowed: the portal permission store on the session bus
// (org.freedesktop.impl.portal.PermissionStore). Its tables ("devices", "location", "background", ...) hold
// entries by id ("camera"), and each entry maps app ids to the values the portal stored ("yes", "no").
// A failure is the store's own error text, or why the store could not be asked.
class PermissionStore {
public:
    using Entry = std::map<std::string, std::vector<std::string>>; // app id -> stored values

    virtual ~PermissionStore() = default;

    // The entry `id` of `table`; an entry the store does not hold is empty, not a failure.
    virtual Expected<Entry, std::string> lookup(std::string_view table, std::string_view id) = 0;
    // Forgets what the store holds for `app` in the entry.
    virtual Expected<void, std::string> deletePermission(std::string_view table, std::string_view id,
                                                              std::string_view app) = 0;
};

} // namespace pv
