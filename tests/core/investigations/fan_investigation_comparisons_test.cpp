/*
 * Pins the exact sentences FanInvestigation produces when two recordings are compared, through
 * compareWorkload for CPU work and compareFanSpeeds for RPM. Small builders make synthetic
 * recordings, and each case places a pair on one side of a rule. The earlier recording is passed
 * first, which matters because some rules treat the two sides differently. The expected texts are
 * literal, so a change of wording, rounding or sort order shows up here as a failed comparison.
 */
#include "investigations/fan_investigation.hpp"

#include "investigation_samples.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pv {
namespace {

using namespace pv::test;

constexpr const char* workloadRefusal =
    "Workload comparison needs equally long, continuous recordings with app attribution.";
constexpr const char* fanRefusal =
    "Fan RPM comparison needs equally long recordings of at least ten seconds.";
// Given once the lengths have been accepted but there are no fan readings to compare; a pair with
// unsuitable lengths gets fanRefusal instead.
constexpr const char* fanUnavailable =
    "Comparable fan RPM is unavailable; continuous readings must cover at least 80% of each recording.";
constexpr const char* fanClosing =
    " Matching driver labels only. Fan noise, control ownership and the cause of any change remain unproven.";

// A check of `duration` seconds with a sample every 2 s at `cpu` cores, each carrying `rows` as its
// workloads.
DiagnosticCapture fanCheck(double duration, std::optional<double> cpu,
                           std::optional<std::vector<RecordedWorkload>> rows,
                           ThermalCondition thermal = ThermalCondition::nominal) {
    std::vector<SystemSample> samples;
    // The end is included, so 14 s gives eight samples, at 0, 2 and so on up to 14. With 123 s the
    // last sample is at 122.
    for (double t = 0; t <= duration; t += 2) {
        SystemSample s = sample(t, cpu, thermal);
        s.workloads = rows;
        samples.push_back(std::move(s));
    }
    return capture(0, duration, std::move(samples));
}

// The default of 14 s is long enough for a usable CPU window. cpu is the system total, alphaCores
// the part of the single workload with id "a".
DiagnosticCapture alphaCheck(double cpu, double alphaCores, double duration = 14,
                             ThermalCondition thermal = ThermalCondition::nominal) {
    return fanCheck(duration, cpu, std::vector{workload("a", "Alpha", alphaCores)}, thermal);
}

TEST(FanComparison, RefusesWorkloadPairsThatCannotBeCompared) {
    // More than 2 s apart.
    EXPECT_EQ(FanInvestigation::compareWorkload(alphaCheck(2, 1.5, 120), alphaCheck(2, 1.5, 123)),
              workloadRefusal);
    EXPECT_NE(FanInvestigation::compareWorkload(alphaCheck(2, 1.5, 120), alphaCheck(2, 1.5, 122)),
              workloadRefusal);
    // No usable processor window in one of them.
    EXPECT_EQ(FanInvestigation::compareWorkload(
                  fanCheck(14, std::nullopt, std::vector{workload("a", "Alpha", 1)}), alphaCheck(2, 1.5)),
              workloadRefusal);
    EXPECT_EQ(FanInvestigation::compareWorkload(alphaCheck(2, 1.5), fanCheck(14, std::nullopt, std::nullopt)),
              workloadRefusal);
    // No contributor in the earlier check.
    EXPECT_EQ(FanInvestigation::compareWorkload(alphaCheck(2, 0.0), alphaCheck(2, 1.5)), workloadRefusal);
    // The earlier check has process rows only.
    DiagnosticCapture legacy = fanCheck(14, 2, std::nullopt);
    // The cores sit in process rows instead of workload rows, so there is load under the name
    // Alpha but no workload group, and the pair is refused.
    for (SystemSample& s : legacy.samples)
        s.processes = {process(7, "Alpha", 1.5)};
    EXPECT_EQ(FanInvestigation::compareWorkload(legacy, alphaCheck(2, 1.5)), workloadRefusal);
}

TEST(FanComparison, LeaderMissingFromTheLaterCheck) {
    // The later check carries process rows only, so its contributors are keyed by process name.
    DiagnosticCapture later = fanCheck(14, 2, std::nullopt);
    // The name equals that of the earlier workload, but the id there is "a" and here "Alpha". The
    // expected text shows that contributors are matched by id and not by name.
    for (SystemSample& s : later.samples)
        s.processes = {process(7, "Alpha", 1.5)};
    EXPECT_EQ(FanInvestigation::compareWorkload(alphaCheck(2, 1.5), later),
              "Alpha is absent from the saved top contributors. It may have exited, become quieter or become "
              "unreadable; this does not prove it stopped.");
}

TEST(FanComparison, WorkloadAndSystemDeclinedTogether) {
    EXPECT_EQ(FanInvestigation::compareWorkload(alphaCheck(2, 1.5, 14, ThermalCondition::fair),
                                                alphaCheck(0.5, 0.25)),
              "Alpha: 1.50 → 0.25 cores. System CPU fell; peak thermal state fair → nominal. The workload "
              "and system "
              "CPU declined together, supporting its contribution to CPU load. Fan improvement remains "
              "unmeasured.");
}

TEST(FanComparison, ChangesOfMoreThanAFifthOfACoreCount) {
    const auto systemWordAndVerdict = [](double beforeCPU, double afterCPU, double beforeAlpha,
                                         double afterAlpha) {
        return FanInvestigation::compareWorkload(alphaCheck(beforeCPU, beforeAlpha),
                                                 alphaCheck(afterCPU, afterAlpha));
    };
    const auto averageOf = [](double cpu) {
        return *FanInvestigation::analyze(alphaCheck(cpu, 0.1)).averageCPUCores;
    };
    // The boundary itself reads as similar.
    ASSERT_EQ(averageOf(0.3) - averageOf(0.5), -0.2);
    // 0.5 to 0.3 is a change of exactly 0.2 core and counts as similar; the next pair, 0.51 to
    // 0.3, is 0.21 and counts as a fall.
    EXPECT_NE(systemWordAndVerdict(0.5, 0.3, 0.1, 0.1).find("System CPU was similar;"), std::string::npos);
    EXPECT_NE(systemWordAndVerdict(0.51, 0.3, 0.1, 0.1).find("System CPU fell;"), std::string::npos);
    // The difference is compared exactly, without a tolerance: if averaging moved it by one
    // rounding step, the pair would no longer lie on the boundary and the next line would test
    // another case.
    ASSERT_EQ(averageOf(0.5) - averageOf(0.3), 0.2);
    EXPECT_NE(systemWordAndVerdict(0.3, 0.5, 0.1, 0.1).find("System CPU was similar;"), std::string::npos);
    EXPECT_NE(systemWordAndVerdict(0.3, 0.51, 0.1, 0.1).find("System CPU rose;"), std::string::npos);

    // System CPU fell but the workload changed by only 0.1 core: no decline is confirmed.
    const std::string unconfirmed = systemWordAndVerdict(2, 1, 1.5, 1.4);
    EXPECT_NE(unconfirmed.find("System CPU fell;"), std::string::npos);
    EXPECT_NE(unconfirmed.find("This pair does not confirm that reducing this workload reduced system load."),
              std::string::npos);
}

TEST(FanComparison, FanSentenceNeedsFanSpeedsInBothChecks) {
    // The capture is taken by value, so the reading goes into a copy. Index 3 exists because the
    // 14 s captures hold eight samples, and one sample with a speed is enough, even at 0 RPM.
    const auto withFanSpeed = [](DiagnosticCapture c) {
        c.samples[3] = withHardware(c.samples[3], std::vector{fan("Fan 1", 0.0)});
        return c;
    };
    const std::string measured = "Compare measured RPM separately; fan noise and causality remain unproven.";
    const std::string unmeasured = "Fan improvement remains unmeasured.";
    EXPECT_TRUE(
        FanInvestigation::compareWorkload(withFanSpeed(alphaCheck(2, 1.5)), withFanSpeed(alphaCheck(1, 1)))
            .ends_with(measured));
    EXPECT_TRUE(FanInvestigation::compareWorkload(withFanSpeed(alphaCheck(2, 1.5)), alphaCheck(1, 1))
                    .ends_with(unmeasured));
    EXPECT_TRUE(FanInvestigation::compareWorkload(alphaCheck(2, 1.5), withFanSpeed(alphaCheck(1, 1)))
                    .ends_with(unmeasured));
}

// Samples at the given times; `rpm[i]` is the speed of the fan named `name` in sample i (absent: no reading).
DiagnosticCapture fanSpeeds(double end, const std::vector<double>& times,
                            const std::vector<std::vector<FanEvidence>>& fans) {
    std::vector<SystemSample> samples;
    // fans must hold an entry for each time, since both lists are read with the same index.
    for (std::size_t i = 0; i < times.size(); ++i)
        samples.push_back(withHardware(sample(times[i], 1.0), fans[i]));
    return capture(0, end, samples);
}

DiagnosticCapture oneFan(const std::vector<double>& times, const std::vector<std::optional<double>>& rpm,
                         double end) {
    std::vector<std::vector<FanEvidence>> fans;
    // An empty value still lists the fan, without a speed, so the sample counts against that fan's
    // coverage instead of vanishing.
    for (const auto& r : rpm)
        fans.push_back({fan("Fan 1", r)});
    return fanSpeeds(end, times, fans);
}

TEST(FanComparison, FanSpeedsNeedEquallyLongChecksOfTenSeconds) {
    // Captures without samples isolate the length rules: a pair that passes them reaches
    // fanUnavailable, and a pair that fails gets fanRefusal.
    const auto empty = [](double start, double end) { return capture(start, end, {}); };
    // Only the earlier check must last 10 s.
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(empty(0, 10), empty(0, 8.5)), fanUnavailable);
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(empty(0, 9.9), empty(0, 9.9)), fanRefusal);
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(empty(0, 120), empty(0, 123)), fanRefusal);
    // With a NaN end the length is not a number, and a comparison such as "difference greater than
    // 2" is false for it, so the refusal needs a check that does not let NaN through.
    EXPECT_EQ(
        FanInvestigation::compareFanSpeeds(empty(0, 10), empty(0, std::numeric_limits<double>::quiet_NaN())),
        fanRefusal);
}

// Between two readings the speed counts as their mean, weighted by the seconds between them. A
// plain mean of the three readings would be 2000, so the uneven spacing tells the two methods
// apart.
TEST(FanComparison, TimeWeightedAverageSpeed) {
    // (1500 x 5 + 2500 x 10) / 15 = 2166.67
    const DiagnosticCapture c = oneFan({0, 5, 15}, {1000, 2000, 3000}, 15);
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(c, c),
              std::string("Fan 1: average 2167 → 2167 RPM.") + fanClosing);
}

TEST(FanComparison, OnlyPlausibleSpeedsOfTheFirstFanOfANameAreRead) {
    const DiagnosticCapture good = oneFan({0, 5, 15}, {1000, 2000, 3000}, 15);
    const std::string missing =
        std::string("Fan 1: comparable RPM unavailable in one recording.") + fanClosing;
    // 30000 is still accepted: (15500 x 5 + 16500 x 10) / 15 = 16166.67, rounded to 16167.
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(oneFan({0, 5, 15}, {1000, 30000, 3000}, 15), good),
              std::string("Fan 1: average 16167 → 2167 RPM.") + fanClosing);
    // Dropping the middle reading leaves two of three samples and a 15 s gap, so the fan is named
    // without an average.
    for (const double bad :
         {30001.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(FanInvestigation::compareFanSpeeds(oneFan({0, 5, 15}, {1000, bad, 3000}, 15), good),
                  missing)
            << bad;

    // Two fans with one name in a sample: only the first is read, even when it has no speed.
    const std::vector<double> times{0, 5, 15};
    // Reading the 9000 instead would give (5000 x 5 + 6000 x 10) / 15 = 5667, so 2167 shows that
    // the second entry is ignored.
    EXPECT_EQ(
        FanInvestigation::compareFanSpeeds(
            fanSpeeds(15, times,
                      {{fan("Fan 1", 1000)}, {fan("Fan 1", 2000), fan("Fan 1", 9000)}, {fan("Fan 1", 3000)}}),
            good),
        std::string("Fan 1: average 2167 → 2167 RPM.") + fanClosing);
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(fanSpeeds(15, times,
                                                           {{fan("Fan 1", 1000)},
                                                            {fan("Fan 1", std::nullopt), fan("Fan 1", 2000)},
                                                            {fan("Fan 1", 3000)}}),
                                                 good),
              missing);

    // Readings spanning 11 s of a 15 s check cover less than 80 %.
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(oneFan({0, 5, 11}, {1000, 2000, 3000}, 15), good), missing);
    // Readings in 3 of 5 samples are too few (15 < 20), though they span the check without long gaps.
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(
                  oneFan({0, 3.5, 7, 10.5, 14}, {1000, std::nullopt, 2000, std::nullopt, 3000}, 14), good),
              missing);
}

// "Fan 10" comes before "Fan 2" because names compare character by character and "1" sorts before
// "2".
TEST(FanComparison, FansPairedByNameInTextOrder) {
    // Earlier: 12 samples 5 s apart. "Fan 2" misses two of them (10 of 12 read, gaps of 10 s); "Fan 10" is
    // read in all of them.
    std::vector<double> beforeTimes;
    std::vector<std::vector<FanEvidence>> beforeFans;
    for (int i = 0; i < 12; ++i) {
        beforeTimes.push_back(5.0 * i);
        const std::optional<double> fan2 = (i == 1 || i == 3) ? std::nullopt : std::optional<double>(2000);
        beforeFans.push_back({fan("Fan 2", fan2), fan("Fan 10", 1200)});
    }
    const DiagnosticCapture before = fanSpeeds(55, beforeTimes, beforeFans);
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(before, before),
              std::string("Fan 10: average 1200 → 1200 RPM. Fan 2: average 2000 → 2000 RPM.") + fanClosing);

    // Later: samples 4 s apart; "Fan 2" is missing at 16, 20 and 24 s, leaving one 16 s gap.
    std::vector<double> afterTimes;
    std::vector<std::vector<FanEvidence>> afterFans;
    for (double t : {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 55}) {
        afterTimes.push_back(t);
        // 12 of 15 samples keep a reading, exactly 80%, and they span the whole check, so the gap
        // from 12 to 28 s is what makes this fan unavailable. Gaps of 10 s were accepted above.
        const std::optional<double> fan2 = (t >= 16 && t <= 24) ? std::nullopt : std::optional<double>(1800);
        afterFans.push_back({fan("Fan 10", 1000), fan("Fan 2", fan2)});
    }
    const DiagnosticCapture after = fanSpeeds(55, afterTimes, afterFans);
    EXPECT_EQ(
        FanInvestigation::compareFanSpeeds(before, after),
        std::string("Fan 10: average 1200 → 1000 RPM. Fan 2: comparable RPM unavailable in one recording.") +
            fanClosing);
}

TEST(FanComparison, FanNamesSortInComposedForm) {
    // A decomposed é sorts where the precomposed one does: after f.
    const std::vector<double> times{0, 5, 15};
    // Compared byte by byte, the decomposed spelling starts with a plain e and would come before
    // f. The expected text keeps that spelling, so composing affects the order and not the output.
    const std::vector<FanEvidence> fans{fan("e\u0301", 1000), fan("f", 1000)};
    const DiagnosticCapture c = fanSpeeds(15, times, {fans, fans, fans});
    EXPECT_EQ(FanInvestigation::compareFanSpeeds(c, c),
              std::string("f: average 1000 → 1000 RPM. e\u0301: average 1000 → 1000 RPM.") + fanClosing);
}

} // namespace
} // namespace pv
