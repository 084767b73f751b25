#pragma once

// Process names as the records hold them. Paths (the executable, the working folder) are kept as their
// bytes, since they must still name their files, and are cleaned where they are shown.

#include "common/text.hpp"

#include <string>
#include <string_view>

namespace pv {

// The bytes up to the first zero byte (all of them when there is none), cleaned as every outside text the
// program shows is (text::shownText): invalid UTF-8, control characters and direction controls each become
// U+FFFD. A process picks its own name, so its row must not let the name reorder or break the text beside it.
inline std::string probeText(std::string_view bytes) {
    return text::shownText(bytes.substr(0, bytes.find('\0')));
}

} // namespace pv
