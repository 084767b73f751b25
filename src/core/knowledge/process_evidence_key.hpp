#pragma once

#include "process/live_process.hpp"
#include "process/process_identity.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pv {

// One process instance together with its owner and executable: the identity of the evidence shown about
// a process, so a result made for one key is never shown for another.
struct ProcessEvidenceKey {
    ProcessIdentity identity;
    std::uint32_t uid = 0;
    std::string executable;

    explicit ProcessEvidenceKey(const LiveProcess& process)
        : identity(process.id()), uid(process.uid()), executable(process.executable()) {}

    friend bool operator==(const ProcessEvidenceKey&, const ProcessEvidenceKey&) = default;
};

} // namespace pv

template <> struct std::hash<pv::ProcessEvidenceKey> {
    std::size_t operator()(const pv::ProcessEvidenceKey& key) const noexcept;
};
