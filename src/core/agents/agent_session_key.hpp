#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The hashed form of an agent's session identifier. Raw identifiers can name private work (a session
// identifier is often a resumable handle), so only this digest ever leaves the hook process.
struct AgentSessionKey {
    // Longer identifiers are not session identifiers any agent hands out; they are refused, not hashed.
    static constexpr std::size_t identifierLimit = 256;

    // The 64-digit lower-case hexadecimal SHA-256 of the identifier's UTF-8 bytes; nothing for an empty
    // identifier or one of more than identifierLimit bytes.
    static std::optional<std::string> make(std::string_view identifier);

    AgentSessionKey() = delete;
};

} // namespace pv
