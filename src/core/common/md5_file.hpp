#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pv {

// The 32-digit lowercase hexadecimal MD5 digest of a regular file's content, read in pieces without
// following a link at the name; nothing when it is not a regular file, is larger than `maximumBytes` or
// cannot be read whole. (MD5 only because a package manager's records use it; it proves no origin.)
std::optional<std::string> md5HexOfFile(const std::string& path, std::uint64_t maximumBytes);

} // namespace pv
