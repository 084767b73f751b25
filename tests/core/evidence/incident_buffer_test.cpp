/*
 * Drives a buffer of timestamped samples that is bounded by age and by count, and reads back which
 * samples survive. The tests append samples that set nothing but a time, then compare what is left
 * as offsets in seconds from one fixed base date. Appending both filters and evicts, so call order
 * decides each result.
 */
#include "evidence/incident_buffer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

const Date base = Date::fromReference(780'000'000);

SystemSample at(Date date) {
    return SystemSample{.timestamp = date};
}

std::vector<double> offsets(const IncidentBuffer& buffer) {
    std::vector<double> out;
    for (const auto& s : buffer.samples())
        out.push_back(s.timestamp.since(base));
    return out;
}

TEST(IncidentBufferTest, LimitsAreClamped) {
    struct Case {
        double age;
        std::int64_t count;
        double wantAge;
        std::int64_t wantCount;
    };
    // Age is held to 1..1800 and count to 1..600, independently. A NaN age falls to the lower
    // bound, while infinity takes the upper one.
    const Case cases[] = {
        {0, 0, 1, 1},
        {-5, -3, 1, 1},
        {7200, 1000, 1800, 600},
        {std::numeric_limits<double>::quiet_NaN(), 400, 1, 400},
        {std::numeric_limits<double>::infinity(), 600, 1800, 600},
        {1800, 400, 1800, 400},
    };
    for (const auto& c : cases) {
        const IncidentBuffer buffer(c.age, c.count);
        EXPECT_EQ(buffer.maximumAge(), c.wantAge) << c.age;
        EXPECT_EQ(buffer.maximumCount(), c.wantCount) << c.count;
    }
}

TEST(IncidentBufferTest, AppendKeepsStrictlyIncreasingTimes) {
    IncidentBuffer buffer(1800, 400);
    buffer.append(at(base));
    buffer.append(at(base));            // same time
    buffer.append(at(base.adding(-1))); // earlier
    // Had infinity been stored, the append at +2 would no longer be newer than the last sample, so
    // {0, 2} also shows that it was turned away.
    buffer.append(at(Date{std::numeric_limits<double>::quiet_NaN()}));
    buffer.append(at(Date{std::numeric_limits<double>::infinity()}));
    buffer.append(at(base.adding(2)));
    EXPECT_EQ(offsets(buffer), (std::vector<double>{0, 2}));
    buffer.reset();
    EXPECT_TRUE(buffer.samples().empty());
    EXPECT_EQ(buffer.maximumCount(), 400);
}

TEST(IncidentBufferTest, AgeAndCountBounds) {
    IncidentBuffer aged(1800, 400);
    // Once base arrives, this sample is 1800.5 seconds old and goes, while the one at exactly 1800
    // stays.
    aged.append(at(base.adding(-1800.5)));
    aged.append(at(base.adding(-1800)));
    aged.append(at(base));
    EXPECT_EQ(offsets(aged), (std::vector<double>{-1800, 0}));

    IncidentBuffer counted(1800, 400);
    // These samples span just 400 seconds, so the count limit alone drops offset 0.
    for (int i = 0; i < 401; ++i)
        counted.append(at(base.adding(i)));
    ASSERT_EQ(counted.samples().size(), 400u);
    EXPECT_EQ(counted.samples().front().timestamp, base.adding(1));
}

TEST(IncidentBufferTest, PrecedingIncludesBothEnds) {
    IncidentBuffer buffer(1800, 400);
    EXPECT_TRUE(buffer.preceding(base, 120).empty());
    for (const double offset : {-121.0, -120.0, 0.0, 1.0})
        buffer.append(at(base.adding(offset)));
    const auto found = buffer.preceding(base, 120);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].timestamp, base.adding(-120));
    EXPECT_EQ(found[1].timestamp, base);
    EXPECT_EQ(buffer.samples().size(), 4u);
    // A sample sits at base itself, so the empty result comes from the NaN window.
    EXPECT_TRUE(buffer.preceding(base, std::numeric_limits<double>::quiet_NaN()).empty());
}

} // namespace
} // namespace pv
