/*
 * Hashes an evidence key by folding owner and executable into the identity's hash, covering the
 * same three fields that equality compares.
 */
#include "knowledge/process_evidence_key.hpp"

#include <functional>
#include <string_view>

std::size_t std::hash<pv::ProcessEvidenceKey>::operator()(const pv::ProcessEvidenceKey& key) const noexcept {
    std::size_t h = std::hash<pv::ProcessIdentity>{}(key.identity);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::uint32_t>{}(key.uid));
    mix(std::hash<std::string_view>{}(key.executable));
    return h;
}
