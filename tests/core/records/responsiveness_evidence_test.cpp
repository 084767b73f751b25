/*
 * Checks the reply probe of an application, the responsiveness window that may carry one, and the
 * cadence that spaces probe attempts. The constructors tidy what they are given: implausible
 * milliseconds become absent, negative counts become 0 and the application's name is cleaned.
 * Decoding keeps stored values as they are but refuses unknown statuses and wrong types. The
 * cadence gets its time in seconds from the caller and remembers the last accepted attempt, so the
 * order of the take() calls matters.
 */
#include "records/responsiveness_evidence.hpp"

#include "record_builders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

using Status = AppResponseProbe::Status;
// Shared by the constructor and cadence tests; inside this namespace the name hides the C library
// function nan.
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(AppResponseProbe, KeepsMillisecondsOnlyWithin0To60000WhateverTheStatus) {
    struct Case {
        std::optional<double> given, kept;
    };
    // Both ends are inclusive: 0 and 60000 stay, while 60000.5 and -0.001 become absent instead of
    // being moved to the nearest bound.
    const Case cases[] = {
        {60000, 60000.0},       {0, 0.0},
        {42.5, 42.5},           {60000.5, std::nullopt},
        {-0.001, std::nullopt}, {INFINITY, std::nullopt},
        {nan, std::nullopt},    {std::nullopt, std::nullopt},
    };
    // Each value is tried under three statuses, since the status has no say in it: a disabled
    // probe given 42.5 keeps it.
    for (Status status : {Status::replied, Status::didNotReply, Status::disabled}) {
        for (const auto& c : cases) {
            const AppResponseProbe p(Date::fromReference(1), "App\n", std::nullopt, "2.0", status, c.given,
                                     250);
            EXPECT_EQ(p.milliseconds, c.kept) << c.given.value_or(-1);
            EXPECT_EQ(p.status, status);
            EXPECT_EQ(p.app, "App");
            EXPECT_EQ(p.version, "2.0");
            EXPECT_EQ(p.timeoutMilliseconds, 250);
        }
    }
}

TEST(ResponsivenessEvidence, ClampsCountsAndDropsImplausibleMaxima) {
    // Counts and maxima follow different rules: -3 becomes 0, but 75000 is dropped and not lowered
    // to 60000. Each field is judged alone, so the local maximum of 60000 stays even though its
    // count ends up as 0.
    const ResponsivenessEvidence e(Date::fromReference(10), Date::fromReference(5), -3, 75000, -1, 60000,
                                   std::nullopt);
    EXPECT_EQ(e.heartbeatCount, 0);
    EXPECT_EQ(e.heartbeatMaximumMilliseconds, std::nullopt);
    EXPECT_EQ(e.localEventCount, 0);
    EXPECT_EQ(e.localEventMaximumMilliseconds, 60000.0);
    EXPECT_EQ(e.windowStartedAt, Date::fromReference(10)); // the order of the dates is not judged
    const ResponsivenessEvidence n(Date{}, Date{}, 7, nan, 2, -INFINITY, std::nullopt);
    EXPECT_EQ(n.heartbeatCount, 7);
    EXPECT_FALSE(n.heartbeatMaximumMilliseconds);
    EXPECT_FALSE(n.localEventMaximumMilliseconds);
}

TEST(ResponsivenessEvidence, EmptyOptionalsWriteTheFourRequiredKeysAndReadBack) {
    const ResponsivenessEvidence e(Date::fromReference(100), Date::fromReference(102.5), 3, std::nullopt, 0,
                                   std::nullopt, std::nullopt);
    // Dates are written as floating-point numbers, so a whole second reads 100.0, while counts
    // stay plain integers.
    EXPECT_EQ(json::write(e.toJson()),
              R"({"heartbeatCount":3,"localEventCount":0,"windowEndedAt":102.5,"windowStartedAt":100.0})");
    EXPECT_EQ(json::decode<ResponsivenessEvidence>(json::parse(json::write(e.toJson()))), e);

    const auto full = test::fullResponsiveness(Date::fromReference(700000000));
    EXPECT_EQ(json::decode<ResponsivenessEvidence>(json::parse(json::write(full.toJson()))), full);
}

TEST(ResponsivenessEvidence, ReadingTakesStoredValuesAsTheyAre) {
    // The constructors would have changed the count of -2, the maximum of 90000, the -5
    // milliseconds and the tab in the name; read from JSON, all four survive.
    const auto e = json::decode<ResponsivenessEvidence>(json::parse(
        R"({"heartbeatCount":-2,"localEventCount":0,"windowEndedAt":1,"windowStartedAt":0,"heartbeatMaximumMilliseconds":90000,)"
        R"("appProbe":{"date":1,"app":"A\tB","status":"didNotReply","milliseconds":-5,"timeoutMilliseconds":250}})"));
    EXPECT_EQ(e.heartbeatCount, -2);
    EXPECT_EQ(e.heartbeatMaximumMilliseconds, 90000.0);
    EXPECT_EQ(e.appProbe->app, "A\tB");
    EXPECT_EQ(e.appProbe->milliseconds, -5.0);
    EXPECT_EQ(e.appProbe->status, Status::didNotReply);

    try {
        json::decode<ResponsivenessEvidence>(
            json::parse(R"({"heartbeatCount":0,"localEventCount":0,"windowEndedAt":1,"windowStartedAt":0,)"
                        R"("appProbe":{"date":1,"app":"A","status":"timedOut","timeoutMilliseconds":250}})"));
        ADD_FAILURE() << "an unknown status was accepted";
    } catch (const JsonDecodeError& e) {
        // The path runs from the outer record down to the failing field, so an error inside the
        // nested probe can be located.
        EXPECT_EQ(e.path(), "appProbe.status");
    }
}

TEST(AppResponseProbe, TheServicesSilenceIsWrittenOnlyWhenSet) {
    AppResponseProbe p(Date::fromReference(5), "Editor", std::nullopt, std::nullopt, Status::unsupported, std::nullopt,
                       250);
    // Unset, the probe is written as before, so files stay as older versions wrote and read them.
    EXPECT_EQ(json::write(p.toJson()), R"({"app":"Editor","date":5.0,"status":"unsupported","timeoutMilliseconds":250.0})");
    // The flag is no constructor argument here; it is set on the finished probe, and the new key
    // then takes its alphabetical place before status.
    p.serviceSilent = true;
    EXPECT_EQ(json::write(p.toJson()),
              R"({"app":"Editor","date":5.0,"serviceSilent":true,"status":"unsupported","timeoutMilliseconds":250.0})");
    EXPECT_EQ(json::decode<AppResponseProbe>(json::parse(json::write(p.toJson()))), p);
    // The flag must be a JSON boolean when present; a 1 is refused and not read as true.
    EXPECT_THROW(json::decode<AppResponseProbe>(json::parse(
                     R"({"app":"E","date":5,"serviceSilent":1,"status":"unsupported","timeoutMilliseconds":250})")),
                 JsonDecodeError);
}

TEST(AppProbeCadence, AllowsOneAttemptPerFiveSecondsFromTheLastAccepted) {
    // A new cadence accepts the first valid time, even 0. Exactly five seconds is enough, and
    // refused attempts do not restart the wait: if 4.999 had been recorded, the attempt at 5 would
    // come 0.001 seconds later and fail.
    AppProbeCadence cadence;
    EXPECT_TRUE(cadence.take(0));
    EXPECT_FALSE(cadence.take(4.999));
    EXPECT_TRUE(cadence.take(5));
    EXPECT_FALSE(cadence.take(7));
    EXPECT_TRUE(cadence.take(10));
    EXPECT_FALSE(cadence.take(9)); // earlier than the last accepted attempt
}

TEST(AppProbeCadence, RefusesTimesThatAreNotFiniteOrNegativeWithoutMovingTheClock) {
    AppProbeCadence cadence;
    EXPECT_FALSE(cadence.take(nan));
    EXPECT_FALSE(cadence.take(INFINITY));
    EXPECT_FALSE(cadence.take(-1));
    EXPECT_TRUE(cadence.take(3)); // still fresh: nothing was recorded
    EXPECT_FALSE(cadence.take(nan));
    // Exactly five seconds after the accepted 3, so the NaN in between left the remembered time
    // alone.
    EXPECT_TRUE(cadence.take(8));
}

} // namespace
} // namespace pv
