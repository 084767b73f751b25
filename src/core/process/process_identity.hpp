#pragma once

#include "common/json.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pv {

// One process instance: its id together with its start time, so a reused process id is a different key.
struct ProcessIdentity {
    int32_t pid = 0;
    uint64_t started = 0; // microseconds since 1970

    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;

    // {"pid": integer, "started": integer}; both keys required.
    Json toJson() const;
    static ProcessIdentity fromJson(const Json& object);
};

} // namespace pv

template <> struct std::hash<pv::ProcessIdentity> {
    // Feeds the process id, then the start time.
    std::size_t operator()(const pv::ProcessIdentity& identity) const noexcept;
};
