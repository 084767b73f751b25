/*
 * Turns a session identifier into its SHA-256 digest, refusing empty or overlong input before
 * hashing.
 */
#include "agents/agent_session_key.hpp"

#include "common/sha256.hpp"

namespace pv {

std::optional<std::string> AgentSessionKey::make(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > identifierLimit) return std::nullopt;
    return sha256Hex(identifier);
}

} // namespace pv
