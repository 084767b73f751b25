// Running times and start times of the live pages.

#include "live/process_time_texts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <limits>

namespace pv {
namespace {

// Checks the uptime, start time and start line texts of a process against one fixed instant, so no
// result depends on the machine's clock. startedBefore turns an age into a process identity, and
// the cases pass it to ProcessTimeTexts together with that instant. The last case also sets the
// process-wide time zone and must put it back, since later tests in the same binary share it.
const Date now = Date::fromUnix(1'800'000'000);

// The start is held in microseconds since the Unix epoch, so startedBefore(-10) gives a start ten
// seconds after now.
ProcessIdentity startedBefore(double seconds) {
    return ProcessIdentity{42, static_cast<std::uint64_t>((now.unixSeconds() - seconds) * 1'000'000)};
}

TEST(ProcessTimeTexts, UptimeByRange) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0m 0s"},      {45, "0m 45s"},    {59, "0m 59s"},     {3599, "59m 59s"},
                 {3600, "1h 0m"},  {86399, "23h 59m"}, {86400, "1d 0h"}, {90061, "1d 1h"}};
    // Neighbouring cases sit on both sides of a unit change: 86399 still reads in hours, 86400 in
    // days. 90061 is a day, an hour and 61 seconds, and the last 61 are dropped.
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessTimeTexts::uptime(startedBefore(c.seconds), now), c.text) << c.seconds;
        EXPECT_EQ(ProcessTimeTexts::uptime(c.seconds), c.text) << c.seconds;
    }
}

TEST(ProcessTimeTexts, MissingOrImpossibleStartReadsUnknownAndUnavailable) {
    const ProcessIdentity noStart{42, 0};
    const ProcessIdentity future = startedBefore(-10);
    for (const auto& id : {noStart, future}) {
        EXPECT_EQ(ProcessTimeTexts::uptime(id, now), "Unknown");
        EXPECT_EQ(ProcessTimeTexts::startTime(id, now, "en_US"), "Unavailable");
        EXPECT_EQ(ProcessTimeTexts::startLine(id, now, "en_US"), "Start time unavailable");
    }
    EXPECT_EQ(ProcessTimeTexts::uptime(std::nan("")), "Unknown");
    // This is 2 to the power 63, the first double too large for a signed 64-bit count.
    EXPECT_EQ(ProcessTimeTexts::uptime(9223372036854775808.0), "Unknown");
    EXPECT_EQ(ProcessTimeTexts::uptime(std::numeric_limits<double>::infinity()), "Unknown");
    EXPECT_EQ(ProcessTimeTexts::startTime(startedBefore(5), Date{std::nan("")}, "en_US"), "Unavailable");
}

TEST(ProcessTimeTexts, StartTimeShowsDateAndSeconds) {
    const char* previous = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv.
    const std::string kept = previous ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2027-01-15 07:00:00 UTC.
    const ProcessIdentity id{42, 1'800'000'000'000'000ULL - 3'600'000'000ULL};
    const std::string text = ProcessTimeTexts::startTime(id, now, "en_US");
    EXPECT_NE(text.find("Jan 15, 2027"), std::string::npos) << text;
    EXPECT_NE(text.find("7:00:00"), std::string::npos) << text;
    EXPECT_EQ(ProcessTimeTexts::startLine(id, now, "en_US"), "Started " + text);
    if (previous) ::setenv("TZ", kept.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
}

} // namespace
} // namespace pv
