// Conversion of raw probe readings into hardware evidence, and the reader over crafted and live sysfs.

#include "sampling/hardware_evidence_reader.hpp"

#include "crafted_tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace pv;

namespace {

// Stands for a reading that is not a number; the reader must turn it into an absent value, as it
// does with numbers out of range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Starting point for the conversion tests, which then set just the fields they check. The struct
// starts zeroed, and a fan count of 0 means a known, empty list, so the absent list expected below
// depends on the probe call overwriting that zero.
PVHardwareReading unavailable() {
    PVHardwareReading r{};
    pv_hardware_read(nullptr, &r);
    return r;
}

} // namespace

// Three outcomes must stay apart: no list when the count is unusable, an empty list when the count
// is 0, and one entry for each counted fan otherwise.
TEST(HardwareEvidenceReader, FanCountDecidesBetweenAbsentEmptyAndListedFans) {
    PVHardwareReading r = unavailable();
    EXPECT_FALSE(HardwareEvidenceReader::evidence(r).fans.has_value());

    r.fanCount = 11; // beyond the table: as unreadable
    EXPECT_FALSE(HardwareEvidenceReader::evidence(r).fans.has_value());

    r.fanCount = 0;
    const auto none = HardwareEvidenceReader::evidence(r).fans;
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    // Speed and maximum are judged separately, so one bad value does not cost the fan its other
    // value or its place. Fan 1 keeps 1200 and loses its maximum of 0.5; fan 2 loses its NaN speed
    // and keeps 5200. Names count from 1 while the arrays count from 0.
    r.fanCount = 2;
    r.fanRPM[0] = 1200;
    r.fanMaxRPM[0] = 0.5; // below the 1 rpm this layer requires of a stated maximum
    r.fanRPM[1] = kNaN;
    r.fanMaxRPM[1] = 5200;
    r.fanRPM[2] = 900; // beyond the count: never looked at
    const auto fans = HardwareEvidenceReader::evidence(r).fans;
    ASSERT_TRUE(fans.has_value());
    ASSERT_EQ(fans->size(), 2u);
    EXPECT_EQ((*fans)[0], (FanEvidence{.name = "Fan 1", .rpm = 1200.0, .maximumRPM = std::nullopt}));
    EXPECT_EQ((*fans)[1], (FanEvidence{.name = "Fan 2", .rpm = std::nullopt, .maximumRPM = 5200.0}));
}

// The rows sit on and just beyond the inclusive limits: fan speed 0 to 30000, stated maximum 1 to
// 30000, temperature 0.01 to 150, utilisation 0 to 100. Moving a limit in the reader means
// changing the rows next to it here.
TEST(HardwareEvidenceReader, AppliesTheRangesOfThisLayer) {
    struct Case {
        double value;
        bool fanSpeed, statedMaximum, temperature, utilisation; // accepted as each kind
    };
    const Case cases[] = {
        {0, true, false, false, true},
        {0.005, true, false, false, true},
        {0.01, true, false, true, true},
        {0.5, true, false, true, true},
        {1, true, true, true, true},
        {100, true, true, true, true},
        {100.5, true, true, true, false},
        {150, true, true, true, false},
        {150.01, true, true, false, false},
        {30000, true, true, false, false},
        {30000.5, false, false, false, false},
        {-1, false, false, false, false},
        {kNaN, false, false, false, false},
        {std::numeric_limits<double>::infinity(), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        PVHardwareReading r = unavailable();
        // A count of 1 makes the reader list one fan; the checks below dereference the list and
        // its first entry without testing them first.
        r.fanCount = 1;
        r.fanRPM[0] = c.value;
        r.fanMaxRPM[0] = c.value;
        r.cpuMaxC = c.value;
        r.gpuMaxC = c.value;
        r.gpuUtilPercent = c.value;
        const HardwareEvidence e = HardwareEvidenceReader::evidence(r);
        EXPECT_EQ((*e.fans)[0].rpm.has_value(), c.fanSpeed);
        EXPECT_EQ((*e.fans)[0].maximumRPM.has_value(), c.statedMaximum);
        EXPECT_EQ(e.cpuSensorMaximumCelsius.has_value(), c.temperature);
        EXPECT_EQ(e.gpuSensorMaximumCelsius.has_value(), c.temperature);
        EXPECT_EQ(e.gpuUtilizationPercent.has_value(), c.utilisation);
        // Dereferencing is valid only for accepted temperatures, and an accepted one must come
        // through unrounded and unclamped.
        if (c.temperature) {
            EXPECT_EQ(*e.cpuSensorMaximumCelsius, c.value);
        }
    }
}

// A count is not derived from the maximum: 0.005 is below the temperature range and is dropped,
// yet the 3 sensors behind it are still reported.
TEST(HardwareEvidenceReader, CountsStayTheProbesEvenWhenTheMaximumIsDropped) {
    PVHardwareReading r = unavailable();
    r.cpuMaxC = 0.005;
    r.cpuSensorCount = 3;
    r.gpuSensorCount = 1;
    r.gpuMaxC = 71.5;
    const HardwareEvidence e = HardwareEvidenceReader::evidence(r);
    EXPECT_FALSE(e.cpuSensorMaximumCelsius.has_value());
    EXPECT_EQ(e.cpuSensorCount, 3);
    EXPECT_EQ(e.gpuSensorCount, 1);
    EXPECT_EQ(e.gpuSensorMaximumCelsius, 71.5);
    EXPECT_FALSE(e.gpuUtilizationPercent.has_value());
    EXPECT_EQ(e.source, HardwareEvidence::sourceNote);
}

// Follows files through probe and conversion. Both fans come from the second hwmon device; the one
// reading 0 is still listed, as a fan at rest, and has no maximum because no fan2_max exists. The
// drm card gives utilisation but no temperature, hence zero GPU sensors.
TEST(HardwareEvidenceReader, ReadsACraftedMachineEndToEnd) {
    test::CraftedTree t;
    t.write("class/hwmon/hwmon0/name", "k10temp\n");
    t.write("class/hwmon/hwmon0/temp1_input", "72125\n"); // millidegrees
    t.write("class/hwmon/hwmon0/temp1_label", "Tctl\n");
    t.write("class/hwmon/hwmon1/name", "nct6798\n");
    t.write("class/hwmon/hwmon1/fan1_input", "1034\n");
    t.write("class/hwmon/hwmon1/fan1_max", "2200\n");
    t.write("class/hwmon/hwmon1/fan2_input", "0\n");
    t.write("class/drm/card1/device/gpu_busy_percent", "7\n");
    HardwareEvidenceReader reader(t.root());
    const HardwareEvidence e = reader.read();
    ASSERT_TRUE(e.fans.has_value());
    ASSERT_EQ(e.fans->size(), 2u);
    EXPECT_EQ((*e.fans)[0], (FanEvidence{.name = "Fan 1", .rpm = 1034.0, .maximumRPM = 2200.0}));
    EXPECT_EQ((*e.fans)[1], (FanEvidence{.name = "Fan 2", .rpm = 0.0, .maximumRPM = std::nullopt}));
    // 72125 / 1000 is 72.125, which a double holds exactly, so plain equality is enough.
    EXPECT_EQ(e.cpuSensorMaximumCelsius, 72.125);
    EXPECT_EQ(e.cpuSensorCount, 1);
    EXPECT_EQ(e.gpuSensorCount, 0);
    EXPECT_FALSE(e.gpuSensorMaximumCelsius.has_value());
    EXPECT_EQ(e.gpuUtilizationPercent, 7.0);
}

// The hardware is unknown here, so the checks are relations that must hold on any machine instead
// of fixed figures.
TEST(HardwareEvidenceReader, ThisMachineClaimsNothingItCannotRead) {
    HardwareEvidenceReader reader;
    const HardwareEvidence e = reader.read();
    EXPECT_EQ(e.source, HardwareEvidence::sourceNote);
    // On a live read, a sensor count above zero and a maximum must appear together or not at all.
    EXPECT_EQ(e.cpuSensorCount > 0, e.cpuSensorMaximumCelsius.has_value());
    EXPECT_EQ(e.gpuSensorCount > 0, e.gpuSensorMaximumCelsius.has_value());
    // Linux cannot tell that a machine has no fans, so the list is absent or holds fans.
    EXPECT_TRUE(!e.fans || !e.fans->empty());
    if (!std::filesystem::exists("/sys/class/hwmon")) {
        EXPECT_FALSE(e.fans.has_value());
        EXPECT_EQ(e.cpuSensorCount, 0);
        EXPECT_EQ(e.gpuSensorCount, 0);
        EXPECT_FALSE(e.cpuSensorMaximumCelsius.has_value());
    }
    if (!std::filesystem::exists("/sys/class/drm")) {
        EXPECT_FALSE(e.gpuUtilizationPercent.has_value());
    }
    // The record survives its JSON form unchanged.
    EXPECT_EQ(HardwareEvidence::fromJson(json::parse(json::write(e.toJson()))), e);
}
