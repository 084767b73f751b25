#pragma once

#include <string>
#include <string_view>

namespace pv {

// Standard text order: Unicode scalar order of the canonically composed (NFC) texts, so a letter written
// with a combining accent sorts where its precomposed form does. Texts that compose to the same scalars
// fall back to their stored bytes, which keeps the order total for distinct texts.
bool textOrderLess(std::string_view a, std::string_view b);

// The order a file manager lists names in, for the user's language: case ignored, accents kept distinct,
// runs of digits compared by their value ("App 2" before "App 10"). Texts that compare equal are not less
// than each other, so a stable sort keeps their order. The language is the first of LC_ALL, LC_COLLATE and
// LANG that is set (read on every call); "C", "POSIX" or nothing give the root order.
bool localizedStandardLess(std::string_view a, std::string_view b);
// The same for an explicit ICU locale id ("en_US", "sv_SE").
bool localizedStandardLess(std::string_view a, std::string_view b, std::string_view locale);

// The ICU locale id whose collation localizedStandardLess uses now.
std::string currentCollationLocale();

} // namespace pv
