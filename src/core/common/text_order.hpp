#pragma once

#include <string_view>

namespace pv {

// Standard text order: Unicode scalar order of the canonically composed (NFC) texts, so a letter written
// with a combining accent sorts where its precomposed form does. Texts that compose to the same scalars
// fall back to their stored bytes, which keeps the order total for distinct texts.
bool textOrderLess(std::string_view a, std::string_view b);

} // namespace pv
