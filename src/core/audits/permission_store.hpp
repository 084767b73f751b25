#pragma once

#include "common/expected.hpp"
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The desktop's record of what each app was allowed: the portal permission store on the session bus
// (org.freedesktop.impl.portal.PermissionStore). Its tables ("devices", "location", "background", ...) hold
// entries by id ("camera"), and each entry maps app ids to the values the portal stored ("yes", "no").
// Whatever comes from the store is peer text: the store's failures are short and fixed (an error name, or
// the peer's message capped and cleaned), and ids and values are capped and cleaned before they are kept.
class PermissionStore {
public:
    using Entry = std::map<std::string, std::vector<std::string>>; // app id -> stored values

    virtual ~PermissionStore() = default;

    // The entry `id` of `table`, waiting at most `timeout` for the answer; an entry the store does not hold is
    // empty, not a failure. A failure is the store's error name, or why it could not be asked.
    virtual Expected<Entry, std::string> lookup(std::string_view table, std::string_view id,
                                                std::chrono::milliseconds timeout) = 0;
    // Forgets what the store holds for `app` in the entry. A failure is the store's own message, capped and
    // cleaned, or empty when it gave none.
    virtual Expected<void, std::string> deletePermission(std::string_view table, std::string_view id,
                                                              std::string_view app) = 0;
};

} // namespace pv
