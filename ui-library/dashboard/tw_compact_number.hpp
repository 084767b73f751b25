#pragma once

// Numbers in short compact notation ("1.2K", "1.5M") in a locale's own words, through ICU (Qt has no
// compact number format).

#include <QString>
#include <optional>

namespace tw {

// `value` in `locale` (an ICU or Qt locale name such as "en_US"); nothing for a value that is not a
// finite number.
std::optional<QString> compactNumber(double value, const QString& locale);
// The locale the user formats numbers in (LC_ALL, LC_NUMERIC, LANG), read each time.
QString userNumberLocale();

} // namespace tw
