#pragma once

#include <string>
#include <string_view>

namespace pv {

// The 64-digit lowercase hexadecimal SHA-256 digest of the bytes.
std::string sha256Hex(std::string_view bytes);

} // namespace pv
