/*
 * Checks the fan, hardware, memory and power records: the fraction computed from a fan's speed,
 * the range filter for sensor values, and the JSON form of each record. A reading that could not
 * be had stays an empty optional and has no key, so it never turns into a zero. Decoding is strict
 * about types and required keys but does not apply the ranges of the filter.
 */
#include "records/machine_evidence.hpp"

#include "record_builders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

// Goes through text and not just the JSON tree, so number formatting and parsing are tested along
// with the field mapping.
template <class T> T roundTrip(const T& value) {
    return json::decode<T>(json::parse(json::write(value.toJson())));
}

TEST(FanEvidence, FractionOfMaximumNeedsBothReadingsAndIsNotClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> rpm, maximum, expected;
    };
    // A stopped fan gives 0 and a fan above its rated maximum gives 2500 / 2000 = 1.25. An
    // infinite maximum has to be refused explicitly: 1000 / infinity is 0, which would look like a
    // stopped fan.
    const Case cases[] = {
        {0, 2000, 0.0},
        {2500, 2000, 1.25},
        {1000, std::nullopt, std::nullopt},
        {std::nullopt, 2000, std::nullopt},
        {-1, 2000, std::nullopt},
        {1000, 0, std::nullopt},
        {nan, 2000, std::nullopt},
        {1000, INFINITY, std::nullopt},
    };
    for (const auto& c : cases) {
        const FanEvidence fan{"Fan 1", c.rpm, c.maximum};
        // Exact comparison works because 0 and 1.25 have exact binary forms. The -99 only marks an
        // absent reading in the failure message.
        EXPECT_EQ(fan.fractionOfMaximum(), c.expected)
            << c.rpm.value_or(-99) << " / " << c.maximum.value_or(-99);
    }
}

TEST(HardwareEvidence, ValidKeepsOnlyFiniteValuesWithinInclusiveBounds) {
    EXPECT_EQ(HardwareEvidence::valid(150, 0.01, 150), 150.0);
    EXPECT_EQ(HardwareEvidence::valid(0.01, 0.01, 150), 0.01);
    EXPECT_EQ(HardwareEvidence::valid(0, 0.01, 150), std::nullopt);
    EXPECT_EQ(HardwareEvidence::valid(150.0001, 0.01, 150), std::nullopt);
    EXPECT_EQ(HardwareEvidence::valid(std::numeric_limits<double>::quiet_NaN(), 0, 150), std::nullopt);
    // Infinity lies within these inclusive bounds, so the range comparison alone would let it
    // through; finiteness is a condition of its own.
    EXPECT_EQ(HardwareEvidence::valid(INFINITY, 0, INFINITY), std::nullopt);
}

TEST(HardwareEvidence, UnreadableFanCountAndNoFansStayDistinct) {
    // The default leaves fans unset, meaning the count could not be read; an empty vector means it
    // was read and there are none.
    HardwareEvidence unreadable;
    HardwareEvidence fanless;
    fanless.fans = std::vector<FanEvidence>{};

    const auto unreadableText = json::write(unreadable.toJson());
    EXPECT_EQ(unreadableText.find("\"fans\""), std::string::npos);
    EXPECT_NE(json::write(fanless.toJson()).find("\"fans\":[]"), std::string::npos);
    EXPECT_EQ(roundTrip(unreadable), unreadable);
    EXPECT_EQ(roundTrip(fanless), fanless);
    EXPECT_NE(unreadable, fanless);

    const auto full = test::fullHardware();
    EXPECT_EQ(roundTrip(full), full);
    // The builder does not set source, so this also checks the member's default.
    EXPECT_EQ(full.source, HardwareEvidence::sourceNote);
}

TEST(HardwareEvidence, ReadingKeepsValuesOutsideTheReadersRanges) {
    // An explicit null reads the same as a missing key.
    const auto fan =
        json::decode<FanEvidence>(json::parse(R"({"name":"Fan 1","rpm":40000,"maximumRPM":null})"));
    EXPECT_EQ(fan.rpm, 40000.0);
    EXPECT_EQ(fan.maximumRPM, std::nullopt);
    const auto hw = json::decode<HardwareEvidence>(
        json::parse(R"({"cpuSensorCount":-4,"gpuSensorCount":0,"source":"x","gpuUtilizationPercent":250})"));
    EXPECT_EQ(hw.cpuSensorCount, -4);
    EXPECT_EQ(hw.gpuUtilizationPercent, 250.0);
}

TEST(MemoryEvidence, FirstReadOfAWindowWritesOnlyTheByteCounts) {
    // The largest 64-bit count shows that byte counts stay integers throughout: as a double it
    // would round up to 18446744073709551616.
    const MemoryEvidence first{.freeBytes = 1,
                               .inactiveBytes = 2,
                               .wiredBytes = 3,
                               .fileBackedBytes = 4,
                               .compressedBytes = std::numeric_limits<std::uint64_t>::max()};
    EXPECT_EQ(
        json::write(first.toJson()),
        R"({"compressedBytes":18446744073709551615,"fileBackedBytes":4,"freeBytes":1,"inactiveBytes":2,)"
        R"("wiredBytes":3})");
    EXPECT_EQ(roundTrip(first), first);

    // The 0 among the three rates is a reading and must come back as 0, not as absent.
    const MemoryEvidence rated{1, 2, 3, 4, 5, 10.5, 0, 2};
    EXPECT_EQ(roundTrip(rated), rated);

    // A plain EXPECT_THROW could not look at the path, which must name the missing key.
    try {
        json::decode<MemoryEvidence>(
            json::parse(R"({"fileBackedBytes":4,"freeBytes":1,"inactiveBytes":2,"wiredBytes":3})"));
        ADD_FAILURE() << "a missing compressedBytes was accepted";
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.path(), "compressedBytes");
    }
}

TEST(PowerEvidence, UnreadableLimitsWriteOnlyTheMode) {
    const PowerEvidence unreadable{.lowPowerMode = false};
    EXPECT_EQ(json::write(unreadable.toJson()), R"({"lowPowerMode":false})");
    EXPECT_EQ(roundTrip(unreadable), unreadable);
    const PowerEvidence limited{true, 50, 100};
    EXPECT_EQ(json::write(limited.toJson()),
              R"({"cpuSpeedLimitPercent":50,"lowPowerMode":true,"schedulerLimitPercent":100})");
    // Types are not converted: the number 1 is no boolean, and 50.5 is not rounded to a whole
    // percentage.
    EXPECT_THROW(json::decode<PowerEvidence>(json::parse(R"({"lowPowerMode":1})")), JsonDecodeError);
    EXPECT_THROW(
        json::decode<PowerEvidence>(json::parse(R"({"lowPowerMode":true,"cpuSpeedLimitPercent":50.5})")),
        JsonDecodeError);
}

} // namespace
} // namespace pv
