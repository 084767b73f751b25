#pragma once

// Texts of the process probes as the records hold them.

#include "common/text.hpp"

#include <string>
#include <string_view>

namespace pv {

// The bytes up to the first zero byte (all of them when there is none), decoded as UTF-8 with invalid
// sequences replaced by U+FFFD.
inline std::string probeText(std::string_view bytes) {
    return text::validUtf8(bytes.substr(0, bytes.find('\0')));
}

} // namespace pv
