#include "common/date.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>

namespace pv {

Date Date::now() {
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnix(static_cast<double>(since) / 1e9);
}

namespace {

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// Days since 1970-01-01 to a date of the proleptic Gregorian calendar.
CivilDate gregorian(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Days since 1970-01-01 to a date of the Julian calendar.
CivilDate julian(std::int64_t days) {
    const std::int64_t c = days + 2440588 + 32082;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    return {d - 4800 + m / 10, static_cast<int>(m + 3 - 12 * (m / 10)), static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

// 1582-10-15, the first day of the Gregorian calendar; earlier days are written in the Julian calendar, as
// the exports' readers expect (the distant past is "0001-01-01T00:00:00Z").
constexpr std::int64_t gregorianCutover = -141427;

} // namespace

std::string Date::iso8601() const {
    // A date read from a file may hold any number. One too far out for a calendar is shown as the epoch,
    // like a date that is not finite.
    const double unix = std::floor(unixSeconds());
    const std::int64_t seconds = std::isfinite(unix) && std::fabs(unix) < 1e14 ? static_cast<std::int64_t>(unix) : 0;
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const std::int64_t ofDay = seconds - days * 86400;
    const CivilDate date = days >= gregorianCutover ? gregorian(days) : julian(days);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(date.year), date.month,
                  date.day, static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60),
                  static_cast<int>(ofDay % 60));
    return text;
}

} // namespace pv
