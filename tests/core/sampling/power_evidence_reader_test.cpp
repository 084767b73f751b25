// Low-power mode and processor speed limits over crafted sysfs trees and over this machine.

#include "sampling/power_evidence_reader.hpp"

#include "crafted_tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace pv;

// Checks how power evidence is read from a sysfs-like tree: a low-power flag from the platform
// profile and a speed limit in percent from the cpufreq policies. Each crafted case lays out its
// files below a fresh CraftedTree and hands its root to read(), so no case sees files of another.
// The last test reads the running machine, where only ranges and absences can be asserted.
TEST(PowerEvidenceReader, PercentageKeepsOnlyWholeNumbersWithinRange) {
    EXPECT_EQ(PowerEvidenceReader::percentage(100.0), 100);
    EXPECT_EQ(PowerEvidenceReader::percentage(70.0), 70);
    EXPECT_EQ(PowerEvidenceReader::percentage(0.0), 0);
    // The function does not round: 70.5 gives nothing rather than 70 or 71. NaN and infinity have
    // to be refused before any conversion to an integer, which would be undefined for them.
    for (const double bad : {70.5, 101.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(PowerEvidenceReader::percentage(bad)) << bad;
    EXPECT_FALSE(PowerEvidenceReader::percentage(std::nullopt));
}

namespace {

// An empty string leaves that file out, which is how a case describes a policy that lacks one of
// its two files.
void policy(const test::CraftedTree& t, int n, const std::string& scaling, const std::string& hardware) {
    const std::string dir = "devices/system/cpu/cpufreq/policy" + std::to_string(n) + "/";
    if (!scaling.empty()) t.write(dir + "scaling_max_freq", scaling + "\n");
    if (!hardware.empty()) t.write(dir + "cpuinfo_max_freq", hardware + "\n");
}

} // namespace

TEST(PowerEvidenceReader, ReadsThePlatformProfile) {
    struct Case {
        const char* profile; // nullptr: no platform profile
        bool lowPower;
    };
    // The whole text has to match: "low-power-ish" would switch the flag on if only a prefix were
    // compared.
    const Case cases[] = {{"low-power", true},    {"balanced", false},      {"quiet", false},
                          {"performance", false}, {"low-power-ish", false}, {nullptr, false}};
    for (const Case& c : cases) {
        test::CraftedTree t;
        if (c.profile) t.write("firmware/acpi/platform_profile", std::string(c.profile) + "\n");
        const PowerEvidence e = PowerEvidenceReader::read(t.root());
        EXPECT_EQ(e.lowPowerMode, c.lowPower) << (c.profile ? c.profile : "none");
        EXPECT_FALSE(e.cpuSpeedLimitPercent);
        EXPECT_FALSE(e.schedulerLimitPercent);
    }
    // Unreadable profile: off, without a crash.
    test::CraftedTree t;
    t.unreadable("firmware/acpi/platform_profile");
    EXPECT_FALSE(PowerEvidenceReader::read(t.root()).lowPowerMode);
}

TEST(PowerEvidenceReader, TakesTheMostRestrictiveCpufreqPolicy) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> policies; // scaling, hardware (kHz)
        std::optional<std::int64_t> limit;
    };
    // The limit is scaling over hardware, rounded to a whole percent and only then checked for
    // range. 3600000 / 3500000 rounds to 103 and gives nothing, while 3501000 / 3500000 rounds to
    // 100 and is kept. A bad policy does not spoil the others: 9000000 / 3500000 is dropped and
    // 3000000 / 4000000 still gives 75.
    const Case cases[] = {
        {"unlimited", {{"3500000", "3500000"}}, 100},
        {"limited, rounded to a whole percent", {{"2400000", "3500000"}}, 69}, // 68.57
        {"lowest over policies", {{"3500000", "3500000"}, {"1400000", "2000000"}}, 70},
        {"above the hardware maximum is not a limit", {{"3600000", "3500000"}}, std::nullopt},
        {"within rounding of the maximum", {{"3501000", "3500000"}}, 100}, // 100.03
        {"an implausible policy is passed over", {{"9000000", "3500000"}, {"3000000", "4000000"}}, 75},
        {"hardware maximum zero", {{"1000", "0"}}, std::nullopt},
        {"not numbers", {{"fast", "3500000"}, {"3500000", "-1"}}, std::nullopt},
        {"missing file", {{"", "3500000"}}, std::nullopt},
        {"scaling set to zero", {{"0", "3500000"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CraftedTree t;
        for (std::size_t i = 0; i < c.policies.size(); ++i)
            policy(t, static_cast<int>(i), c.policies[i].first, c.policies[i].second);
        const PowerEvidence e = PowerEvidenceReader::read(t.root());
        EXPECT_EQ(e.cpuSpeedLimitPercent, c.limit);
        EXPECT_FALSE(e.schedulerLimitPercent);
    }
    // Entries that are not policies are ignored.
    test::CraftedTree t;
    t.write("devices/system/cpu/cpufreq/boost", "1\n");
    // Taken for a policy, this directory would give a limit of 1 percent, so the empty result
    // shows that it was passed over for its name.
    t.write("devices/system/cpu/cpufreq/policyX/scaling_max_freq", "1\n");
    t.write("devices/system/cpu/cpufreq/policyX/cpuinfo_max_freq", "100\n");
    EXPECT_FALSE(PowerEvidenceReader::read(t.root()).cpuSpeedLimitPercent);
}

TEST(PowerEvidenceReader, LowPowerModeIsReportedWhenTheLimitsAreUnreadable) {
    test::CraftedTree t;
    t.write("firmware/acpi/platform_profile", "low-power\n");
    // Neither text is a number, so there is no limit to report, yet the profile read beside it
    // must survive.
    policy(t, 0, "fast", "slow");
    const PowerEvidence e = PowerEvidenceReader::read(t.root());
    EXPECT_EQ(e,
              (PowerEvidence{.lowPowerMode = true, .cpuSpeedLimitPercent = {}, .schedulerLimitPercent = {}}));
}

TEST(PowerEvidenceReader, ThisMachine) {
    const PowerEvidence e = PowerEvidenceReader::read();
    EXPECT_FALSE(e.schedulerLimitPercent);
    if (e.cpuSpeedLimitPercent) {
        EXPECT_GE(*e.cpuSpeedLimitPercent, 0);
        EXPECT_LE(*e.cpuSpeedLimitPercent, 100);
    }
    // Only absence is asserted. The files being there would not prove that they hold a usable
    // value.
    if (!std::filesystem::exists("/sys/devices/system/cpu/cpufreq/policy0")) {
        EXPECT_FALSE(e.cpuSpeedLimitPercent);
    }
    if (!std::filesystem::exists("/sys/firmware/acpi/platform_profile")) {
        EXPECT_FALSE(e.lowPowerMode);
    }
}
