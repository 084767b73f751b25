#include "common/date.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace pv {

Date Date::now() {
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnix(static_cast<double>(since) / 1e9);
}

std::string Date::iso8601() const {
    // A date read from a file may hold any number. One that time_t or the calendar cannot hold is shown as
    // the epoch, like a date that is not finite: converting it to time_t would be undefined.
    const double unix = std::floor(unixSeconds());
    const double limit = std::ldexp(1.0, std::numeric_limits<std::time_t>::digits);
    std::time_t t =
        std::isfinite(unix) && unix >= -limit && unix < limit ? static_cast<std::time_t>(unix) : 0;
    std::tm parts{};
    if (gmtime_r(&t, &parts) == nullptr) {
        t = 0;
        parts = std::tm{};
        gmtime_r(&t, &parts);
    }
    // The year always has four digits, so the distant past reads "0001-01-01T00:00:00Z" like any other
    // date, not "1-01-01...".
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

} // namespace pv
