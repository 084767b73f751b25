#include "process/process_identity.hpp"

namespace pv {

Json ProcessIdentity::toJson() const {
    Json out = Json::object();
    json::put(out, "pid", pid);
    json::put(out, "started", started);
    return out;
}

ProcessIdentity ProcessIdentity::fromJson(const Json& object) {
    return ProcessIdentity{json::require<int32_t>(object, "pid"), json::require<uint64_t>(object, "started")};
}

} // namespace pv

std::size_t std::hash<pv::ProcessIdentity>::operator()(const pv::ProcessIdentity& identity) const noexcept {
    // Combine in order (pid first, then start time) with the 64-bit golden-ratio mix.
    std::size_t h = std::hash<int32_t>{}(identity.pid);
    h ^= std::hash<uint64_t>{}(identity.started) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}
