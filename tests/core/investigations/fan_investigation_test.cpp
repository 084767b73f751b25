/*
 * Feeds recordings to FanInvestigation::analyze and checks both the numbers it derives and the
 * exact sentences it builds from them. The cases follow the path of the data: samples are selected
 * and ordered by time, the CPU readings must form a usable window, and from that window come the
 * trend and the sustained load. Load, workload shares, heat and GPU activity then compete for one
 * headline, with sustained load taking precedence over heat. Evidence links, next check and
 * limitations are separate texts. One case reads a stored recording from disk, so decoding is
 * covered together with analysis.
 */
#include "investigations/fan_investigation.hpp"

#include "investigation_samples.hpp"
#include "common/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace pv {
namespace {

using namespace pv::test;
using CPUTrend = FanInvestigation::CPUTrend;

// Two verdicts share this explanation: load with process rows alone, and spread load whose
// workload total does not fit the system CPU.
constexpr const char* loadSentence =
    "CPU activity reached at least one core in half or more of the readable samples. This measures ongoing "
    "work, not whole-machine saturation or the cause of fan noise.";
// Both versions of the limitations end with this text. The tests put a different opening before
// it, depending on whether hardware readings were recorded.
constexpr const char* limitationsParagraph =
    "Power allowances are OS constraints, not clock measurements or proof of thermal throttling. App and "
    "agent "
    "ownership uses executable metadata and parent links, not authenticated identity. Up to 32 workload "
    "groups "
    "are saved; missing groups never prove idle and averages are lower bounds. Legacy recordings only "
    "contain "
    "process names. No causal intervention or fan improvement was measured.";
constexpr const char* defaultNextCheck =
    "Record two minutes while the fan is loud. If you choose to pause a named workload, save your work "
    "first, "
    "then repeat an equal-length capture and note whether the fan noise changes.";

// A capture whose samples are `step` seconds apart, from 0 to the last sample.
DiagnosticCapture evenCapture(double step, const std::vector<std::optional<double>>& cpu,
                              ThermalCondition thermal = ThermalCondition::nominal) {
    // The recording ends at the last sample, so six values at 2.5 s span 12.5 s with no uncovered
    // tail. cpu must hold at least one value, because size() - 1 is unsigned and wraps for an
    // empty list.
    return capture(0, step * static_cast<double>(cpu.size() - 1), series(0, step, cpu, thermal));
}

// Eight samples two seconds apart at `cpu` cores, each carrying the given workload rows.
DiagnosticCapture workloadCapture(double cpu, const std::vector<std::vector<RecordedWorkload>>& perSample) {
    std::vector<SystemSample> samples;
    for (std::size_t i = 0; i < perSample.size(); ++i) {
        SystemSample s = sample(2.0 * static_cast<double>(i), cpu, ThermalCondition::nominal);
        // An empty row list still sets workloads: the sample then counts as one in which no
        // workload was seen, and it lowers a workload's average.
        s.workloads = perSample[i];
        samples.push_back(std::move(s));
    }
    return capture(0, 2.0 * static_cast<double>(perSample.size() - 1), std::move(samples));
}

// Average and peak must come out as absent and the trend as unavailable, because a zero would read
// as an idle machine. The counts, by contrast, are real zeros.
TEST(FanInvestigation, EmptyCaptureSaysMoreEvidenceIsNeeded) {
    const FanInvestigation r = FanInvestigation::analyze(capture(0, 60, {}));
    EXPECT_EQ(r.headline, "More evidence is needed to explain the fan.");
    EXPECT_EQ(r.explanation,
              "A continuous CPU window of at least ten seconds with at least 80% readable coverage "
              "is needed. Missing readings never mean idle.");
    EXPECT_EQ(r.confidence, FindingConfidence::low);
    EXPECT_EQ(r.nextCheck, defaultNextCheck);
    EXPECT_EQ(r.sampleCount, 0);
    EXPECT_EQ(r.cpuSampleCount, 0);
    EXPECT_FALSE(r.averageCPUCores);
    EXPECT_FALSE(r.peakCPUCores);
    EXPECT_FALSE(r.sustainedCPU);
    EXPECT_EQ(r.cpuTrend, CPUTrend::unavailable);
    EXPECT_EQ(r.thermalSampleCount, 0);
    EXPECT_EQ(r.peakThermal, ThermalCondition::unavailable);
    EXPECT_EQ(r.powerLimitSampleCount, 0);
    EXPECT_EQ(r.constrainedPowerSampleCount, 0);
    EXPECT_TRUE(r.contributors.empty());
    EXPECT_EQ(r.workloadCoverage, "System CPU unavailable; workload share cannot be calculated.");
    EXPECT_EQ(
        r.evidenceLinks,
        (std::vector<std::string>{
            "Workload → CPU: no readable positive contributor identified.",
            "CPU → thermal pressure: no overlapping elevated readings established this link. Earlier heat "
            "and unmeasured GPU work remain unresolved.",
            "Thermal pressure → fan noise: unresolved. Fan RPM and noise changes were not measured.",
        }));
    EXPECT_EQ(
        r.limitations,
        std::string(
            "Fan noise is user-reported. Fan RPM, raw temperature and GPU activity are not measured. ") +
            limitationsParagraph);
}

// Six of the ten samples are kept: those at 100, 105, 110, 115, 120 and 130 s. Two lie outside the
// recording, one has a NaN time and one repeats 110 s, where the first stored sample wins.
TEST(FanInvestigation, SelectsSamplesInsideTheRecordingOncePerInstantInTimeOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DiagnosticCapture c = capture(100, 130,
                                        {
                                            sample(130, 3.0),   // at the end: selected
                                            sample(110, 2.0),   // selected
                                            sample(99.99, 9.0), // before the start
                                            sample(100, 1.0),   // at the start: selected
                                            sample(110, 9.0),   // second sample of an instant
                                            sample(130.01, 9.0),
                                            sample(nan, 9.0),
                                            sample(120, std::nullopt), // selected, no reading
                                            sample(105, -0.5),         // selected, not a reading
                                            sample(115, std::numeric_limits<double>::infinity()),
                                        });
    const FanInvestigation r = FanInvestigation::analyze(c);
    EXPECT_EQ(r.sampleCount, 6);
    // Readable CPU remains at 100, 110 and 130 s, since -0.5, infinity and a missing value are no
    // readings. The average is the plain mean (1 + 2 + 3) / 3 = 2; weighting by time would give
    // 2.17.
    EXPECT_EQ(r.cpuSampleCount, 3);
    EXPECT_DOUBLE_EQ(*r.averageCPUCores, 2.0);
    EXPECT_DOUBLE_EQ(*r.peakCPUCores, 3.0);
}

TEST(FanInvestigation, AnalysesSamplesStoredOutOfOrderInTimeOrder) {
    std::vector<SystemSample> samples = series(0, 2.5, {1, 1, 1, 2, 2, 2});
    // Read in stored order the load would seem to fall from 2 cores to 1, giving settling instead
    // of rising.
    std::reverse(samples.begin(), samples.end());
    const FanInvestigation r = FanInvestigation::analyze(capture(0, 12.5, samples));
    EXPECT_EQ(r.cpuTrend, CPUTrend::rising);
    EXPECT_TRUE(r.sustainedCPU);
}

// One recording and whether its CPU window is usable. times and cpu are read with the same index
// and need equal lengths; end is separate so that a recording can outlast its last reading, as in
// the 60 s rows.
struct WindowCase {
    const char* name;
    std::vector<double> times;
    std::vector<std::optional<double>> cpu;
    double end;
    bool usable;
};

// Every reading is 2 cores, so the load counts as sustained exactly when the window is usable.
TEST(FanInvestigation, ProcessorWindowNeedsContinuousCoverageOfTheRecording) {
    // The rows probe four limits: gaps up to 6 s, a span of at least 10 s, readings in at least
    // 80% of the samples, and a span of at least 80% of the recording. The 7-of-10 row has no gap
    // above 4 s, so the count alone rejects it. 47 of 60 s is 78%, while 48 s is exactly 80%.
    const std::vector<WindowCase> cases = {
        {"gaps of exactly 6 s", {0, 6, 12}, {2, 2, 2}, 12, true},
        {"a gap of 6.001 s", {0, 6.001, 12.001}, {2, 2, 2}, 12.001, false},
        {"two readings", {0, 10}, {2, 2}, 10, false},
        {"span under 10 s", {0, 4.5, 9}, {2, 2, 2}, 9, false},
        {"8 readings in 10 samples",
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18},
         {2, std::nullopt, 2, std::nullopt, 2, 2, 2, 2, 2, 2},
         18,
         true},
        {"7 readings in 10 samples",
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18},
         {2, std::nullopt, 2, std::nullopt, 2, std::nullopt, 2, 2, 2, 2},
         18,
         false},
        {"47 s of readings in 60 s",
         {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 47},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
         60,
         false},
        {"48 s of readings in 60 s",
         {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 48},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
         60,
         true},
    };
    for (const WindowCase& wc : cases) {
        std::vector<SystemSample> samples;
        for (std::size_t i = 0; i < wc.times.size(); ++i)
            samples.push_back(sample(wc.times[i], wc.cpu[i], ThermalCondition::nominal));
        const FanInvestigation r = FanInvestigation::analyze(capture(0, wc.end, samples));
        EXPECT_EQ(r.sustainedCPU, wc.usable) << wc.name;
        EXPECT_EQ(r.headline, wc.usable ? "Sustained CPU work is a possible heat contributor."
                                        : "More evidence is needed to explain the fan.")
            << wc.name;
    }
}

TEST(FanInvestigation, NegativeZeroIsAReadingOfZero) {
    // -0.0 is not less than zero, so it passes a check by value. A look at the sign bit would drop
    // it and leave five readings, too few for a trend.
    const FanInvestigation r = FanInvestigation::analyze(evenCapture(2.5, {-0.0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.cpuSampleCount, 6);
    EXPECT_EQ(r.cpuTrend, CPUTrend::steady);
    EXPECT_EQ(r.headline, "This recording does not explain the fan noise.");
    EXPECT_EQ(
        r.explanation,
        "Sustained CPU work did not meet the investigation threshold. GPU activity, earlier heat and "
        "environmental conditions remain unmeasured possibilities; nominal thermal state does not prove a "
        "quiet fan.");
    // System CPU is zero here, so dividing by it has no meaningful result; the text must still
    // give 0% and not NaN or an unavailable share.
    EXPECT_EQ(r.workloadCoverage, "Recorded workloads account for about 0% of system CPU. The remainder is "
                                  "unattributed, including unreadable or omitted processes and kernel work.");
}

TEST(FanInvestigation, TrendComparesTheFirstAndLastThirdOfTheReadings) {
    // A third is the count divided by three, rounded down, and the trend is the last third's mean
    // minus the first's, with 0.5 core as the inclusive limit. For eight readings that is two at
    // each end, 1.5 - 1 = 0.5. Taking three would give 1 - 0.67 = 0.33, which is steady.
    const struct {
        std::vector<std::optional<double>> cpu;
        CPUTrend trend;
    } cases[] = {
        {{1, 1, 1, 3, 3}, CPUTrend::unavailable},         // five readings are too few
        {{1, 1, 9, 9, 1.5, 1.5}, CPUTrend::rising},       // exactly 0.5 core higher; the middle is ignored
        {{1, 1, 0, 0, 1.49, 1.49}, CPUTrend::steady},     // 0.49 core higher
        {{3, 3, 3, 1, 1, 1}, CPUTrend::settling},         // first 3, last 1
        {{1, 1, 0, 0, 0, 0, 1.5, 1.5}, CPUTrend::rising}, // eight readings use thirds of two
    };
    for (const auto& c : cases)
        EXPECT_EQ(FanInvestigation::analyze(evenCapture(2.5, c.cpu)).cpuTrend, c.trend) << c.cpu.size();

    // A window that is not usable has no trend, however many readings it has.
    EXPECT_EQ(FanInvestigation::analyze(evenCapture(7, {1, 1, 1, 3, 3, 3})).cpuTrend, CPUTrend::unavailable);
}

// Three of six readings at one core are enough although the average is 0.5, so the rule counts
// readings and ignores the mean. At 0.99 the third falls short and two of six remain.
TEST(FanInvestigation, SustainedLoadNeedsHalfTheReadingsAtOneCore) {
    EXPECT_TRUE(FanInvestigation::analyze(evenCapture(2.5, {1, 1, 1, 0, 0, 0})).sustainedCPU);
    EXPECT_FALSE(FanInvestigation::analyze(evenCapture(2.5, {1, 1, 0.99, 0, 0, 0})).sustainedCPU);
}

TEST(FanInvestigation, CountsThermalAndPowerReadings) {
    // A sample is readable when at least one of its two limits lies within 0 to 100, and
    // constrained when such a value is below 100. A limit of 120 or -1 is ignored, yet the 99
    // beside a 120 still counts. Low power mode alone adds to neither count.
    const auto withPower = [](SystemSample s, std::optional<std::int64_t> speed,
                              std::optional<std::int64_t> scheduler, bool lowPower = false) {
        s.power = PowerEvidence{
            .lowPowerMode = lowPower, .cpuSpeedLimitPercent = speed, .schedulerLimitPercent = scheduler};
        return s;
    };
    const DiagnosticCapture c =
        capture(0, 10,
                {
                    withPower(sample(0, 0.2, ThermalCondition::fair), 100, std::nullopt), // readable only
                    withPower(sample(2, 0.2, ThermalCondition::unavailable), 0, std::nullopt),    // both
                    withPower(sample(4, 0.2, ThermalCondition::serious), 120, std::nullopt),      // neither
                    withPower(sample(6, 0.2, ThermalCondition::nominal), std::nullopt, -1, true), // neither
                    withPower(sample(8, 0.2, ThermalCondition::fair), 120, 99),                   // both
                    sample(10, 0.2, ThermalCondition::nominal), // no power evidence
                });
    const FanInvestigation r = FanInvestigation::analyze(c);
    EXPECT_EQ(r.thermalSampleCount, 5);
    EXPECT_EQ(r.peakThermal, ThermalCondition::serious);
    EXPECT_EQ(r.powerLimitSampleCount, 3);
    EXPECT_EQ(r.constrainedPowerSampleCount, 2);
}

TEST(FanInvestigation, NamesALeadingWorkloadWithMediumConfidence) {
    // 1.5 cores of system CPU; one workload at 1 core throughout and a small one beside it.
    std::vector<std::vector<RecordedWorkload>> rows(
        8, {workload("id-small", "Indexer", 0.25), workload("id-build", "Builder", 1.0,
                                                            "Launch ancestry; this does "
                                                            "not identify the app's own code")});
    const FanInvestigation r = FanInvestigation::analyze(workloadCapture(1.5, rows));
    EXPECT_EQ(r.headline, "Builder is the leading CPU contributor.");
    // 1.0 / 1.5 is 66.7 %: the fraction is cut off.
    EXPECT_EQ(r.explanation,
              "This workload accounted for about 66% of recorded system CPU, averaging 1.00 cores. Its "
              "sustained work is a plausible heat contributor; the fan connection still needs a "
              "follow-up check.");
    EXPECT_EQ(r.confidence, FindingConfidence::medium);
    // Contributors are ordered by average cores, largest first, whereas the rows list the smaller
    // one first.
    ASSERT_EQ(r.contributors.size(), 2u);
    EXPECT_EQ(r.contributors[0], (FanInvestigation::Contributor{
                                     "id-build", "Builder",
                                     "Launch ancestry; this does not identify the app's own code", 1.0, 8}));
    EXPECT_EQ(r.evidenceLinks.front(),
              "Builder → CPU: measured 1.00 cores on average. Launch ancestry; this does not "
              "identify the app's own code.");
    // (1.0 + 0.25) / 1.5 is 83.3%, cut to a whole number like the share above.
    EXPECT_EQ(r.workloadCoverage, "Recorded workloads account for about 83% of system CPU. The remainder is "
                                  "unattributed, including unreadable or omitted processes and kernel work.");
    // Equal captures give equal results.
    EXPECT_EQ(r, FanInvestigation::analyze(workloadCapture(1.5, rows)));
}

TEST(FanInvestigation, SpreadLoadNamesTheLargestContributorWithoutSinglingItOut) {
    // Alpha is present in only 6 of 8 samples, so it cannot be named as the leader.
    std::vector<std::vector<RecordedWorkload>> rows(8);
    // The last two rows stay empty. The average runs over all eight samples, so 6 x 1.0 / 8 = 0.75
    // cores, and 0.75 / 2.0 = 37.5% is cut to 37%.
    for (std::size_t i = 0; i < 6; ++i)
        rows[i] = {workload("a", "Alpha", 1.0)};
    const FanInvestigation r = FanInvestigation::analyze(workloadCapture(2.0, rows));
    EXPECT_EQ(r.headline, "CPU load is spread across workloads; no clear main cause.");
    EXPECT_EQ(r.explanation,
              "The largest recorded contributor was Alpha, averaging 0.75 cores, about 37% of system CPU. It "
              "did not "
              "explain enough sustained load to single out. Recorded workloads account for about 37% of "
              "system CPU. "
              "The remainder is unattributed, including unreadable or omitted processes and kernel work.");
    EXPECT_EQ(r.confidence, FindingConfidence::low);
}

// Together the workloads claim 1.8 cores while the system recorded 1.0. No share can be derived
// from that, so the explanation drops the percentages, although the load itself still counts as
// sustained.
TEST(FanInvestigation, SpreadLoadFallsBackToTheLoadSentenceWhenWorkloadsExceedSystemCPU) {
    const FanInvestigation r = FanInvestigation::analyze(
        workloadCapture(1.0, std::vector<std::vector<RecordedWorkload>>(
                                 8, {workload("a", "Alpha", 0.9), workload("b", "Beta", 0.9)})));
    EXPECT_EQ(r.headline, "CPU load is spread across workloads; no clear main cause.");
    EXPECT_EQ(r.explanation, loadSentence);
    EXPECT_EQ(r.workloadCoverage, "Process and system CPU intervals disagree; share unavailable.");
}

// cc1plus holds 1.5 of 2 cores, a larger share than Builder above, but process rows do not
// establish ownership, so the headline stays general and the confidence low.
TEST(FanInvestigation, SustainedLoadWithProcessRowsOnly) {
    std::vector<SystemSample> samples = series(0, 2.5, {2, 2, 2, 2, 2, 2});
    for (SystemSample& s : samples)
        s.processes = {process(10, "cc1plus", 1.5), process(11, "ld", 0.25)};
    const FanInvestigation r = FanInvestigation::analyze(capture(0, 12.5, samples));
    EXPECT_EQ(r.headline, "Sustained CPU work is a possible heat contributor.");
    EXPECT_EQ(r.explanation, loadSentence);
    EXPECT_EQ(r.confidence, FindingConfidence::low);
    ASSERT_EQ(r.contributors.size(), 2u);
    EXPECT_EQ(r.contributors[0].id, "cc1plus");
    EXPECT_EQ(r.contributors[0].name, "cc1plus");
    EXPECT_EQ(r.contributors[0].association, "Legacy recording: process names only; ownership unverified");
    EXPECT_EQ(r.evidenceLinks.front(),
              "cc1plus → CPU: measured 1.50 cores on average. Legacy recording: process "
              "names only; ownership unverified.");
}

TEST(FanInvestigation, SeriousOrCriticalHeatWithoutSustainedLoad) {
    const char* thermalHeadline = "Thermal pressure was observed; its source is unresolved.";
    for (const ThermalCondition peak : {ThermalCondition::serious, ThermalCondition::critical}) {
        // 0.5 cores keeps the load below sustained, so heat can decide the headline; a single
        // serious or critical sample is enough.
        std::vector<SystemSample> samples = series(0, 2.5, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
        samples[2].thermal = peak;
        const FanInvestigation r = FanInvestigation::analyze(capture(0, 12.5, samples));
        EXPECT_EQ(r.headline, thermalHeadline);
        EXPECT_EQ(r.explanation,
                  "Linux reported significant thermal pressure. The recording does not identify which "
                  "workload or physical condition caused it.");
    }
    // A fair state is not enough.
    std::vector<SystemSample> fair = series(0, 2.5, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, ThermalCondition::fair);
    EXPECT_EQ(FanInvestigation::analyze(capture(0, 12.5, fair)).headline,
              "This recording does not explain the fan noise.");
    // Sustained load decides before heat does.
    std::vector<SystemSample> hot = series(0, 2.5, {2, 2, 2, 2, 2, 2}, ThermalCondition::critical);
    EXPECT_EQ(FanInvestigation::analyze(capture(0, 12.5, hot)).headline,
              "Sustained CPU work is a possible heat contributor.");
}

TEST(FanInvestigation, RepeatedGraphicsActivityInHalfTheSamples) {
    // CPU is left unreadable so that no load verdict gets in the way. The samples reach at most 4
    // s into a 10 s recording, which shows that the GPU rule does not ask for the continuous
    // window that CPU readings need.
    const auto gpuCapture = [](std::vector<std::optional<double>> gpu) {
        std::vector<SystemSample> samples;
        for (std::size_t i = 0; i < gpu.size(); ++i)
            samples.push_back(
                withHardware(sample(static_cast<double>(i), std::nullopt), std::nullopt, gpu[i]));
        return capture(0, 10, samples);
    };
    const char* gpuHeadline = "GPU activity is a possible heat contributor.";
    // Two readings of 70 in four samples are exactly half. Samples without a GPU value count in
    // the total, so a fifth sample lowers the share to 40%, and 69.9 is below the limit.
    const FanInvestigation four = FanInvestigation::analyze(gpuCapture({70, 70, std::nullopt, std::nullopt}));
    EXPECT_EQ(four.headline, gpuHeadline);
    EXPECT_EQ(four.explanation,
              "Repeated device GPU activity was recorded. Review the same foreground task alongside "
              "GPU readings and fan RPM; the responsible app and cause of the delay remain "
              "unproven.");
    EXPECT_NE(
        FanInvestigation::analyze(gpuCapture({70, 70, std::nullopt, std::nullopt, std::nullopt})).headline,
        gpuHeadline);
    EXPECT_NE(FanInvestigation::analyze(gpuCapture({70, 69.9, std::nullopt, std::nullopt})).headline,
              gpuHeadline);
}

TEST(FanInvestigation, EvidenceLinksForHeatGraphicsPagingAndFans) {
    // Five of the six readings are at one core or more while the thermal state is fair, which
    // gives the 5 samples of the heat link; the last, at 0.5, does not count. The trend compares
    // (3 + 3) / 2 = 3 with (1 + 0.5) / 2 = 0.75 and finds settling.
    std::vector<SystemSample> samples = series(0, 2.5, {3, 3, 3, 1, 1, 0.5}, ThermalCondition::fair);
    samples[0] = withHardware(samples[0], std::vector{fan("Fan 1", 0.0)}, 42.6);
    const auto swap = [](std::optional<double> in, std::optional<double> out) {
        MemoryEvidence memory;
        memory.swapInBytesPerSecond = in;
        memory.swapOutBytesPerSecond = out;
        return memory;
    };
    samples[1].memory = swap(1048576, 0); // exactly 1 MiB/s is not paging
    // One byte per second over the limit, in one direction, is enough to count this sample.
    // Infinity in the next is no reading, so the text says 1 sample, in the singular.
    samples[2].memory = swap(0, 1048577);
    samples[3].memory = swap(std::numeric_limits<double>::infinity(), std::nullopt);
    const FanInvestigation r = FanInvestigation::analyze(capture(0, 12.5, samples));
    EXPECT_EQ(r.cpuTrend, CPUTrend::settling);
    // A measured fan speed replaces the unresolved fan link, and the GPU and paging links follow
    // it. The GPU peak of 42.6% is rounded to 43%, unlike workload shares, whose fraction is cut
    // off.
    EXPECT_EQ(
        r.evidenceLinks,
        (std::vector<std::string>{
            "Workload → CPU: no readable positive contributor identified.",
            "CPU → thermal pressure: elevated CPU and thermal state overlapped in 5 samples. This "
            "association "
            "does not prove which workload generated the heat.",
            "Fan RPM was measured. Noise, lag and the physical source of heat still need correlation with a "
            "comparable follow-up.",
            "GPU driver activity peaked at 43%. This measures device activity, not app ownership or a proven "
            "fan cause.",
            "Memory → paging: swap transfers exceeded 1 MiB/s in 1 sample. Paging adds memory and disk work; "
            "these counters do not identify the responsible app or prove a fan cause.",
        }));
    // A fan read at 0 RPM is a measured speed.
    EXPECT_EQ(r.nextCheck,
              "CPU work declined. Repeat an equal-length check and compare the same fan's RPM, GPU "
              "activity and the reported delay.");
    EXPECT_EQ(r.limitations,
              std::string(
                  "Fan noise is user-reported. Available fan RPM, sensor maxima and GPU driver counters were "
                  "recorded; missing hardware fields remain unavailable. These undocumented driver readings "
                  "vary by hardware and Linux version and do not prove a fan or lag cause. ") +
                  limitationsParagraph);
}

// The decline selects the advice to repeat the check, and a measured speed selects its wording.
// Here the fan is listed without a speed, so the text asks to listen, while the limitations still
// use the hardware opening.
TEST(FanInvestigation, SettlingWithoutFanSpeedAsksToListen) {
    std::vector<SystemSample> samples = series(0, 2.5, {3, 3, 3, 1, 1, 1});
    // A hardware reading without fan speeds is recorded hardware, but no measured RPM.
    samples[0] = withHardware(samples[0], std::vector{fan("Fan 1", std::nullopt)});
    const FanInvestigation r = FanInvestigation::analyze(capture(0, 12.5, samples));
    EXPECT_EQ(r.nextCheck,
              "CPU work declined during this capture. Listen for whether the fan settles too, then "
              "record another equal-length check. Fan speed was not measured.");
    EXPECT_EQ(r.evidenceLinks[2],
              "Thermal pressure → fan noise: unresolved. Fan RPM and noise changes were not measured.");
    EXPECT_TRUE(r.limitations.starts_with("Fan noise is user-reported. Available fan RPM"));
}

TEST(FanInvestigation, StoredCaptureWithProcessRowsOnly) {
    std::ifstream file(std::string(PV_FIXTURES_DIR) + "/investigations/legacy_fan_check.json");
    // Stops here when the file cannot be opened; otherwise parsing an empty text would fail and
    // hide the real cause.
    ASSERT_TRUE(file) << "fixture missing";
    std::stringstream text;
    text << file.rdbuf();
    const DiagnosticCapture stored = json::decode<DiagnosticCapture>(json::parse(text.str()));
    const FanInvestigation r = FanInvestigation::analyze(stored);
    EXPECT_EQ(r.sampleCount, 8);
    EXPECT_EQ(r.cpuSampleCount, 8);
    EXPECT_TRUE(r.sustainedCPU);
    EXPECT_EQ(r.cpuTrend, CPUTrend::rising);
    EXPECT_EQ(r.peakThermal, ThermalCondition::fair);
    EXPECT_EQ(r.powerLimitSampleCount, 8);
    EXPECT_EQ(r.constrainedPowerSampleCount, 4);
    EXPECT_EQ(r.headline, "Sustained CPU work is a possible heat contributor.");
    ASSERT_EQ(r.contributors.size(), 2u);
    // Two compiler processes share one name: their cores add up, their presence counts once per sample.
    EXPECT_EQ(r.contributors[0].id, "cc1plus");
    EXPECT_DOUBLE_EQ(r.contributors[0].recordedAverageCores, 1.75);
    EXPECT_EQ(r.contributors[0].samplesPresent, 8);
    EXPECT_EQ(r.contributors[1].id, "ninja");
    EXPECT_EQ(r.evidenceLinks[1],
              "CPU → thermal pressure: elevated CPU and thermal state overlapped in 4 samples. "
              "This association does not prove which workload generated the heat.");
}

// The conversion back matches the full text, so an enumerator's own name such as "settling" gives
// nullopt.
TEST(FanInvestigation, TrendTextsConvertBothWays) {
    EXPECT_EQ(rawValue(CPUTrend::rising), "CPU activity rose");
    EXPECT_EQ(rawValue(CPUTrend::settling), "CPU activity settled");
    EXPECT_EQ(rawValue(CPUTrend::steady), "CPU activity was steady");
    EXPECT_EQ(rawValue(CPUTrend::unavailable), "CPU trend unavailable");
    EXPECT_EQ(FanInvestigation::cpuTrendFromRawValue("CPU activity settled"), CPUTrend::settling);
    EXPECT_EQ(FanInvestigation::cpuTrendFromRawValue("settling"), std::nullopt);
}

// The same holds for these labels: the full label converts back, while a shortened, lower-case
// form such as "medium" gives nullopt.
TEST(FindingConfidence, LabelsConvertBothWays) {
    EXPECT_EQ(rawValue(FindingConfidence::low), "Low confidence");
    EXPECT_EQ(rawValue(FindingConfidence::high), "High confidence");
    EXPECT_EQ(findingConfidenceFromRawValue("Medium confidence"), FindingConfidence::medium);
    EXPECT_EQ(findingConfidenceFromRawValue("medium"), std::nullopt);
}

} // namespace
} // namespace pv
