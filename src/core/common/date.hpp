#pragma once

#include <compare>
#include <string>

namespace pv {

// A point in time as stored in every file: seconds since 2001-01-01 00:00:00 UTC.
struct Date {
    // Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double unixOffset = 978307200.0;

    double secondsSinceReference = 0;

    static Date now();
    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    static Date fromReference(double seconds) { return Date{seconds}; }

    double unixSeconds() const { return secondsSinceReference + unixOffset; }
    Date adding(double seconds) const { return Date{secondsSinceReference + seconds}; }
    // Seconds from `earlier` to this date (negative when this date is earlier).
    double since(Date earlier) const { return secondsSinceReference - earlier.secondsSinceReference; }

    // ISO-8601 in UTC, whole seconds ("2026-12-16T04:21:24Z"), as exports write it.
    std::string iso8601() const;

    friend auto operator<=>(const Date&, const Date&) = default;
};

} // namespace pv
