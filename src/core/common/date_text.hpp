#pragma once

// Dates as a person reads them: through ICU, in the user's locale and time zone. Every date shown in a
// text goes through here, so all of them look alike.

#include "common/date.hpp"

#include <string>
#include <string_view>

namespace pv::date_text {

// The ICU locale id whose date conventions apply: the first of LC_ALL, LC_TIME and LANG that is set, without
// its encoding and modifier; "C", "POSIX" or nothing give "en_US_POSIX".
std::string currentTimeLocale();

enum class Style { none, shortStyle, medium };

// `date` with the given date and time styles in `locale` and the process's time zone (TZ, else the system's).
// A date ICU cannot format gives an empty text.
std::string format(Date date, Style dateStyle, Style timeStyle, std::string_view locale);
// `date` with the fields an ICU skeleton names ("dMMMjm": day, abbreviated month, hour in the locale's
// cycle with its day period, minute), ordered and punctuated as `locale` writes them. A date or skeleton ICU
// cannot format gives an empty text.
std::string fromSkeleton(Date date, std::string_view skeleton, std::string_view locale);

// The abbreviated date with the shortened time ("Sep 18, 2026, 5:20 PM" in English) in the user's locale.
std::string mediumDateShortTime(Date date);

} // namespace pv::date_text
