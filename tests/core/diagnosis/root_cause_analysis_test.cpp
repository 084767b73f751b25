/*
 * Builds small captures from chained sample builders, runs RootCauseAnalysis::analyze on them and
 * compares the result with exact texts, statuses and orderings. The expected path is that samples
 * are first reduced to distinct ones inside the capture window, then each rule turns them into a
 * status and an evidence sentence. The sorted rules in turn decide the conclusion, next check and
 * headline, while process or workload rows become the contributor lines. Threshold cases sit on
 * both sides of a limit, so a changed comparison shows up as a changed status. Most sentences are
 * compared word for word, so rewording one in the analysis means changing it here too.
 */
#include "diagnosis/root_cause_analysis.hpp"

#include "diagnosis_samples.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace pv {
namespace {

using test::capture;
using test::S;
using test::workload;
using Status = CauseAssessment::Status;
using ::testing::ElementsAre;

// Returns a reference into the analysis, so the analysis must outlive its use; a temporary lasts
// only to the end of the full expression. A missing rule throws, which fails the test with the
// rule's id instead of reading past the list.
const CauseAssessment& find(const RootCauseAnalysis& r, std::string_view id) {
    for (const auto& a : r.assessments)
        if (rawValue(a.id) == id) return a;
    throw std::runtime_error("no assessment " + std::string(id));
}

// Keeps the order of the assessments, because the tests check the sorting as well as the set of
// rules.
std::vector<std::string> ids(const RootCauseAnalysis& r) {
    std::vector<std::string> out;
    for (const auto& a : r.assessments)
        out.emplace_back(rawValue(a.id));
    return out;
}

// Expected when no sample carries incident evidence. The process scope test reuses it and expects
// the scope sentences appended to exactly this text.
constexpr std::string_view legacyLimitations =
    "No causal intervention was performed. Legacy attribution contains at most 16 CPU-ranked process rows "
    "per "
    "observation, grouped by name. GPU/fans, response latency, Network latency and disk latency are "
    "unavailable "
    "in this capture. Missing rows are not proven idle; recorded contributor averages are lower bounds.";

TEST(RootCauseAnalysis, EmptyCaptureHasFiveInsufficientRulesWithZeroCountsAndUnavailableFigures) {
    // The second capture has samples only at 11 and -1, outside the window from 0 to 10. Once they
    // are excluded it must give the same results as a capture with no samples at all.
    for (const auto& c : {capture(0, 10, {}), capture(0, 10, {S(11).cpu(2), S(-1).cpu(2)})}) {
        const RootCauseAnalysis r = RootCauseAnalysis::analyze(c);
        // All five share one status, so this is the plain rule order, with no sorting by status
        // visible.
        ASSERT_THAT(ids(r), ElementsAre("thermal", "memory", "paging", "cpu", "disk"));
        for (const auto& a : r.assessments)
            EXPECT_EQ(a.status, Status::insufficient) << rawValue(a.id);
        // With no samples the denominators are zero. Counts are printed as 0/0, and averages,
        // peaks and minimums read "unavailable" instead of showing a number that was not measured.
        EXPECT_EQ(find(r, "thermal").evidence, "Serious or critical state in 0/0 samples; 0 readable.");
        EXPECT_EQ(find(r, "memory").evidence,
                  "0/0 samples below 8% estimated headroom; minimum unavailable.");
        EXPECT_EQ(find(r, "paging").evidence, "Positive swap-out in 0/0 samples; 0 readable rate samples.");
        EXPECT_EQ(
            find(r, "cpu").evidence,
            "Average unavailable cores; peak unavailable; 0/0 readable samples. 0/0 samples at or above one "
            "core; the rule requires at least half the samples and at least two observations.");
        EXPECT_EQ(find(r, "disk").evidence, "Minimum free space: unavailable; 0/0 readable samples.");
        EXPECT_EQ(find(r, "disk").title, "Disk capacity");
        EXPECT_TRUE(r.contributors.empty());
        EXPECT_EQ(r.headline(), "No measured signal explains the delay yet.");
        EXPECT_EQ(r.conclusion,
                  "The root cause is not established by this recording. The assessment below shows "
                  "exactly which signals were seen, absent at the rule threshold, or missing.");
        EXPECT_THAT(r.nextCheck,
                    ::testing::StartsWith("For slow terminal opening, use Diagnose terminal startup."));
        EXPECT_EQ(r.limitations, legacyLimitations);
        EXPECT_FALSE(r.hasSelectedPIDScope);
    }
    // Checked outside the loop because the coverage text is where the two captures differ: the one
    // with samples at 11 and -1 has two exclusions to report.
    EXPECT_EQ(
        RootCauseAnalysis::analyze(capture(0, 10, {})).coverage,
        "0 distinct in-window samples; 0 invalid, duplicate or out-of-window samples excluded. Peak recorded "
        "observer CPU (PulseVorix itself): unavailable cores.");
}

TEST(RootCauseAnalysis, CountsOnlyDistinctInWindowSamples) {
    std::vector<SystemSample> samples;
    // Nine valid samples at 0 to 8 fill the window up to its end. The observer load rises to 0.02
    // * 8 = 0.16, the peak expected in the coverage text.
    for (int i = 0; i < 9; ++i)
        samples.push_back(S(i).cpu(0.5).observer(0.02 * i));
    // The rejected samples carry 9 cores, and this one an observer load of 5, so letting any of
    // them in would visibly move a figure. For a repeated timestamp, the sample that came first in
    // the list is kept.
    samples.push_back(S(0).cpu(9).observer(5)); // repeats the first timestamp
    samples.push_back(S(3).cpu(9));             // repeats another
    samples.push_back(S(20.5).cpu(9));          // after the end
    samples.push_back(S(std::nan("")).cpu(9));  // not a date at all
    // The four exclusions are the two repeats, the sample at 20.5 and the one whose time is NaN.
    const RootCauseAnalysis r = RootCauseAnalysis::analyze(capture(0, 8, samples));
    EXPECT_EQ(r.coverage,
              "9 distinct in-window samples; 4 invalid, duplicate or out-of-window samples excluded. "
              "Peak recorded observer CPU (PulseVorix itself): 0.16 cores.");
    // Average and peak both stay at 0.50, which shows that none of the 9-core samples was counted.
    EXPECT_THAT(find(r, "cpu").evidence,
                ::testing::StartsWith("Average 0.50 cores; peak 0.50; 9/9 readable"));
    // Samples stamped exactly at the start and the end count.
    EXPECT_EQ(
        rawValue(
            RootCauseAnalysis::analyze(capture(0, 1, {S(0).cpu(1), S(1).cpu(1)})).assessments.front().id),
        "cpu");
}

// A count of exactly one takes the singular noun; any other count the plural.
TEST(RootCauseAnalysis, CountsOfOneReadInTheSingular) {
    // Setting arrivals and heartbeats makes the launches and monitor_response rules appear, which
    // a capture with only basic readings does not have. The swap-out rate of 0 is a readable
    // value, so it counts as a rate sample without being positive.
    const auto one = [](int arrivals, double heartbeatMaximum) {
        return S(0).cpu(1).swapOut(0).arrivals(arrivals).heartbeat(5, heartbeatMaximum);
    };
    // The samples at 11 and 12 lie outside the window and exist only to drive the excluded count.
    // In the second case one arrival in each of two samples adds up to 2 instances. The noun after
    // a fraction such as 0/1 stays plural; only the standalone counts switch.
    const struct {
        const char* name;
        DiagnosticCapture capture;
        // Only the start is compared, as the sentence about the observer peak follows it.
        const char* coverage;
        const char* paging;
        const char* monitor;
        const char* launches;
    } cases[] = {
        {"one of each", capture(0, 10, {one(1, 150), S(11).cpu(1)}),
         "1 distinct in-window sample; 1 invalid, duplicate or out-of-window sample excluded.",
         "Positive swap-out in 0/1 samples; 1 readable rate sample.",
         "1 recorded window contained a main-thread acknowledgement delayed by at least 100 ms.",
         "1 newly observed process instance after the initial census."},
        {"two of each", capture(0, 10, {one(1, 150), S(1).cpu(1).swapOut(0).arrivals(1).heartbeat(5, 150),
                                        S(11).cpu(1), S(12).cpu(1)}),
         "2 distinct in-window samples; 2 invalid, duplicate or out-of-window samples excluded.",
         "Positive swap-out in 0/2 samples; 2 readable rate samples.",
         "2 recorded windows contained a main-thread acknowledgement delayed by at least 100 ms.",
         "2 newly observed process instances after the initial census."},
    };
    for (const auto& c : cases) {
        const RootCauseAnalysis r = RootCauseAnalysis::analyze(c.capture);
        EXPECT_THAT(r.coverage, ::testing::StartsWith(c.coverage)) << c.name;
        EXPECT_EQ(find(r, "paging").evidence, c.paging) << c.name;
        EXPECT_EQ(find(r, "monitor_response").evidence, c.monitor) << c.name;
        EXPECT_EQ(find(r, "launches").evidence, c.launches) << c.name;
    }
}

// The shared status rule and each rule's threshold at its edges.
TEST(RootCauseAnalysis, StatusBoundaries) {
    // Gives each value its own second, so none is dropped as a duplicate. The rule needs at least
    // half the samples at one core or more: 2 of 4 is exactly half and observed, 2 of 5 is not. A
    // single reading of 2.0 is 1 of 1, yet remains insufficient because two observations are
    // required.
    auto cpuOnly = [](std::vector<double> values) {
        std::vector<SystemSample> samples;
        for (std::size_t i = 0; i < values.size(); ++i)
            samples.push_back(S(static_cast<double>(i)).cpu(values[i]));
        return capture(0, 100, samples);
    };
    // The first samples are serious, those up to readable are nominal, and the rest are
    // unavailable. One serious sample in ten is enough for an observed status. With none, 8
    // readable of 10 support "not observed", while 7 of 10 are too few and leave the rule
    // insufficient.
    auto thermal = [](int n, int readable, int serious) {
        std::vector<SystemSample> samples;
        for (int i = 0; i < n; ++i)
            samples.push_back(S(i).thermal(i < serious    ? ThermalCondition::serious
                                           : i < readable ? ThermalCondition::nominal
                                                          : ThermalCondition::unavailable));
        return capture(0, 100, samples);
    };
    // Used for the rules that appear only with incident evidence. For I/O, reads and writes are
    // added: 26214400 + 26214400 reaches the same 52428800 as a single read figure, and one sample
    // just one byte short breaks the repetition. Arrivals are summed over the capture, so 10 + 10
    // reaches the limit of 20 and 10 + 9 does not.
    auto incidents = [](std::vector<S> samples) {
        std::vector<SystemSample> out(samples.begin(), samples.end());
        return capture(0, 100, out);
    };
    // Free space of 21474836480 bytes is exactly 20 GiB and not low, while one byte less is, even
    // in a single reading. Headroom works the same way at 0.08, but a delay of exactly 100 ms does
    // count. One Critical pressure text suffices where one Warning in five does not. Unusable
    // input, such as GPU values of 101 and -1, unknown pressure texts, or a heartbeat maximum with
    // a heartbeat count of 0, leads to insufficient and not to "not observed".
    const struct {
        const char* name;
        DiagnosticCapture capture;
        std::string id;
        // Insufficient and notObserved are kept apart here: the first means too little readable
        // data, the second enough data that stayed below the threshold.
        Status status;
    } cases[] = {
        {"cpu 2 of 4 busy", cpuOnly({1.0, 1.5, 0.2, 0.1}), "cpu", Status::observed},
        {"cpu 2 of 5 busy", cpuOnly({1.0, 1.5, 0.2, 0.1, 0.3}), "cpu", Status::notObserved},
        {"cpu 1 reading", cpuOnly({2.0}), "cpu", Status::insufficient},
        {"thermal 8 of 10 readable", thermal(10, 8, 0), "thermal", Status::notObserved},
        {"thermal 7 of 10 readable", thermal(10, 7, 0), "thermal", Status::insufficient},
        {"thermal one serious", thermal(10, 10, 1), "thermal", Status::observed},
        {"disk one low reading", capture(0, 1, {S(0).disk(21474836479)}), "disk", Status::observed},
        {"disk exactly 20 GiB", capture(0, 1, {S(0).disk(21474836480), S(1).disk(21474836480)}), "disk",
         Status::notObserved},
        {"memory two of four low",
         capture(0, 9, {S(0).headroom(0.07), S(1).headroom(0.079), S(2).headroom(0.5), S(3).headroom(0.5)}),
         "memory", Status::observed},
        {"memory 0.08 is not low", capture(0, 9, {S(0).headroom(0.08), S(1).headroom(0.08)}), "memory",
         Status::notObserved},
        {"paging repeated", capture(0, 9, {S(0).swapOut(1), S(1).swapOut(2)}), "paging", Status::observed},
        {"paging zero rates", capture(0, 9, {S(0).swapOut(0), S(1).swapOut(0)}), "paging",
         Status::notObserved},
        {"monitor exactly 100 ms", capture(0, 9, {S(0).heartbeat(5, 100), S(1).heartbeat(5, 20)}),
         "monitor_response", Status::observed},
        {"monitor 99.9 ms", capture(0, 9, {S(0).heartbeat(5, 99.9), S(1).heartbeat(5, 20)}),
         "monitor_response", Status::notObserved},
        {"monitor without heartbeats", capture(0, 9, {S(0).heartbeat(0, std::nullopt), S(1).heartbeat(0, 5)}),
         "monitor_response", Status::insufficient},
        {"two probes without reply",
         capture(0, 9,
                 {S(0).probe(AppResponseProbe::Status::didNotReply, {}, 0),
                  S(1).probe(AppResponseProbe::Status::didNotReply, {}, 1),
                  S(2).probe(AppResponseProbe::Status::replied, 5, 2)}),
         "app_response", Status::observed},
        {"two slow replies",
         capture(0, 9,
                 {S(0).probe(AppResponseProbe::Status::replied, 100, 0),
                  S(1).probe(AppResponseProbe::Status::replied, 150, 1)}),
         "app_response", Status::observed},
        {"one slow reply",
         capture(0, 9,
                 {S(0).probe(AppResponseProbe::Status::replied, 99, 0),
                  S(1).probe(AppResponseProbe::Status::replied, 150, 1)}),
         "app_response", Status::notObserved},
        {"one Critical among Normal",
         incidents({S(0).pressure("Normal"), S(1).pressure("Critical"), S(2).pressure("Normal"),
                    S(3).pressure("Normal"), S(4).pressure("Normal")}),
         "pressure", Status::observed},
        {"one Warning among five",
         incidents({S(0).pressure("Normal"), S(1).pressure("Warning"), S(2).pressure("Normal"),
                    S(3).pressure("Normal"), S(4).pressure("Normal")}),
         "pressure", Status::notObserved},
        {"unknown pressure texts", incidents({S(0).pressure("Unknown"), S(1).pressure("")}), "pressure",
         Status::insufficient},
        {"gpu 70 twice", incidents({S(0).gpu(70), S(1).gpu(85)}), "gpu", Status::observed},
        {"gpu 69.9", incidents({S(0).gpu(69.9), S(1).gpu(85)}), "gpu", Status::notObserved},
        {"gpu out of range", incidents({S(0).gpu(101), S(1).gpu(-1)}), "gpu", Status::insufficient},
        {"fans at 90%", incidents({S(0).fan("Fan 1", 4500, 5000), S(1).fan("Fan 1", 5000, 5000)}), "fans",
         Status::observed},
        {"fans without a maximum", incidents({S(0).fan("Fan 1", 4500), S(1).fan("Fan 1", 5000)}), "fans",
         Status::insufficient},
        {"io 50 MiB/s twice",
         incidents({S(0).workload(workload("a", "A", 1, 1, {}, 52428800.0, {})),
                    S(1).workload(workload("a", "A", 1, 1, {}, 26214400.0, 26214400.0))}),
         "io", Status::observed},
        {"io just below",
         incidents({S(0).workload(workload("a", "A", 1, 1, {}, 52428799.0, {})),
                    S(1).workload(workload("a", "A", 1, 1, {}, 52428800.0, {}))}),
         "io", Status::notObserved},
        {"arrivals 19", incidents({S(0).arrivals(10), S(1).arrivals(9)}), "launches", Status::notObserved},
        {"arrivals 20", incidents({S(0).arrivals(10), S(1).arrivals(10)}), "launches", Status::observed},
        {"no arrivals", incidents({S(0).incident()}), "launches", Status::notObserved},
    };
    // The reference from find points into a temporary analysis. That works because the status is
    // compared within the same full expression.
    for (const auto& c : cases)
        EXPECT_EQ(find(RootCauseAnalysis::analyze(c.capture), c.id).status, c.status) << c.name;
}

TEST(RootCauseAnalysis, RulesAppearWithTheirEvidenceAndSortByStatus) {
    // No incident or responsiveness evidence: exactly five rules. Both kinds: all twelve.
    EXPECT_EQ(RootCauseAnalysis::analyze(capture(0, 9, {S(0).cpu(1)})).assessments.size(), 5u);

    // Swap-out and the app probe are left unset, which makes paging and app_response the two
    // insufficient rules in the order checked below. CPU and disk are the only readings past their
    // thresholds.
    std::vector<SystemSample> samples;
    for (int i = 0; i < 4; ++i) {
        samples.push_back(
            S(i).cpu(i < 2 ? 2.0 : 0.5)
                .headroom(0.5)
                .disk(1073741824)
                .thermal(ThermalCondition::nominal)
                .pressure(i == 0 ? "Warning" : "Normal")
                .gpu(40 + i)
                .fan("Fan 1", 2000, 4000)
                .arrivals(3)
                .heartbeat(10, 20)
                .workload(workload("w1", "Builder", 1.0, 2 << 20, 3 << 20, 1024.0, {}, "site")));
    }
    // Both kinds of optional evidence are present, from the heartbeats and from readings such as
    // pressure and arrivals, so all twelve rules are listed.
    const RootCauseAnalysis r = RootCauseAnalysis::analyze(capture(0, 9, samples));
    // Observed rules first in rule order, then the insufficient ones, then the rest, each in rule order.
    EXPECT_THAT(ids(r), ElementsAre("cpu", "disk", "paging", "app_response", "thermal", "memory",
                                    "monitor_response", "pressure", "gpu", "fans", "io", "launches"));
    // The values 2.0, 2.0, 0.5 and 0.5 average 1.25, and the two busy samples are exactly half of
    // four.
    EXPECT_EQ(
        find(r, "cpu").evidence,
        "Average 1.25 cores; peak 2.00; 4/4 readable samples. 2/4 samples at or above one core; the rule "
        "requires at least half the samples and at least two observations.");
    EXPECT_EQ(find(r, "disk").evidence, "Minimum free space: 1 GiB; 4/4 readable samples.");
    EXPECT_EQ(find(r, "memory").evidence, "0/4 samples below 8% estimated headroom; minimum 50.00%.");
    EXPECT_EQ(find(r, "monitor_response").evidence,
              "0 recorded windows contained a main-thread acknowledgement delayed by at least 100 ms.");
    // One Warning in four observations is reported in the evidence but leaves the rule among those
    // not observed.
    EXPECT_EQ(find(r, "pressure").evidence, "Warning/critical in 1/4 observations.");
    // The readings run from 40 to 43, so the peak is 43 although no sample reaches 70.
    EXPECT_EQ(find(r, "gpu").evidence, "At least 70% in 0/4 observations; peak 43.00%.");
    EXPECT_EQ(find(r, "fans").evidence, "Highest recorded fraction of each fan's reported maximum: 50.00%.");
    EXPECT_EQ(find(r, "io").evidence, "Peak retained workload throughput: 1 KiB/s.");
    // Three arrivals in each of four samples give 12, still below the 20 needed for an observed
    // status.
    EXPECT_EQ(find(r, "launches").evidence, "12 newly observed process instances after the initial census.");
    // The monitor's own figures are reported even without a probe: 10 heartbeats in each of 4
    // samples make 40. No input events were recorded, so that peak is unavailable and not zero.
    EXPECT_EQ(find(r, "app_response").evidence,
              "App response probe is off or was not recorded. PulseVorix main-thread peak 20.0 ms across 40 "
              "heartbeats; local input dispatch peak unavailable across 0 events. Input contents are never "
              "collected.");
    EXPECT_EQ(find(r, "launches").limitation,
              "Polling is not an execution-event log. Arrivals can include previously unreadable processes; "
              "short-lived commands and tab-opening requests may be missed.");
    // The line joins the display name with the last workload argument, "site". Of the two memory
    // figures passed, 2 MiB and 3 MiB, it shows 3 MiB.
    EXPECT_EQ(
        r.contributors,
        std::vector<std::string>{"Builder · site: 1.00 recorded cores/observation; CPU readable in 4/4, peak "
                                 "private/resident memory 3 MiB; 1 KiB/s peak recorded I/O."});
    // Incident evidence replaces the legacy limitations with a text that starts differently.
    EXPECT_THAT(r.limitations, ::testing::StartsWith("No causal intervention or task-response timing"));
    EXPECT_EQ(r.headline(), "CPU work is the strongest recorded signal.");
}

// Builds a capture in which exactly the named rules are observed.
DiagnosticCapture observing(const std::set<std::string>& observed, bool withContributors = true) {
    std::vector<SystemSample> samples;
    for (int i = 0; i < 4; ++i) {
        S s(i);
        // The five basic rules get a reading in either case, so a rule that is not named ends as
        // not observed instead of insufficient. The values lie well clear of the thresholds, such
        // as 1 GiB or 1 TiB against 20 GiB. The second shift needs 1LL because 1 << 40 does not
        // fit an int.
        s.cpu(observed.contains("cpu") ? 2.0 : 0.2)
            .headroom(observed.contains("memory") ? 0.05 : 0.5)
            .swapOut(observed.contains("paging") ? 4096.0 : 0.0)
            .disk(observed.contains("disk") ? 1 << 30 : 1LL << 40)
            .thermal(observed.contains("thermal") ? ThermalCondition::serious : ThermalCondition::nominal);
        // Without this row there is CPU load but no process to attribute it to, which selects the
        // other CPU conclusion.
        if (withContributors) s.process("worker", 1.0);
        // From here on a reading is added only when its rule is named. Adding one unasked would
        // bring incident or response evidence into captures meant to have none, and so change the
        // limitations and the source of the contributors.
        if (observed.contains("pressure")) s.pressure("Critical");
        if (observed.contains("gpu")) s.gpu(90);
        if (observed.contains("fans")) s.fan("Fan 1", 5000, 5000);
        // Ten arrivals in each of four samples give 40, past the limit of 20.
        if (observed.contains("launches")) s.arrivals(10);
        if (observed.contains("app_response")) s.probe(AppResponseProbe::Status::didNotReply, {}, i);
        if (observed.contains("monitor_response")) s.heartbeat(4, 250);
        samples.push_back(s);
    }
    return capture(0, 9, samples);
}

TEST(RootCauseAnalysis, ConclusionNextCheckAndHeadlineFollowTheirPriorities) {
    // Expected conclusions are written out once, since several cases share the GPU text and the
    // open one.
    const std::string thermalConclusion = "Thermal pressure was observed and may be limiting performance. "
                                          "Its underlying cause is not established.";
    const std::string pressureConclusion = "Linux memory pressure was observed. Memory demand is a candidate "
                                           "contributor; the cause of your delay is not established.";
    const std::string gpuConclusion =
        "Repeated GPU activity was measured alongside the incident. It is a candidate "
        "heat or rendering contributor; app attribution and the cause of the delay "
        "are not established.";
    const std::string pagingConclusion = "Low memory headroom and repeated swap-out activity were both "
                                         "observed in this recording. Memory demand is "
                                         "a candidate contributor, not a proven root cause.";
    const std::string cpuConclusion =
        "Repeated CPU work was captured. The named contributors explain recorded "
        "activity, but this does not yet prove why your task was slow.";
    // Expected when CPU work is observed while the contributor list is empty.
    const std::string ownerlessConclusion = "Repeated CPU work was captured, but no positive readable "
                                            "process rows identify its owner. The cause of "
                                            "your task delay is not established.";
    const std::string openConclusion =
        "The root cause is not established by this recording. The assessment below "
        "shows exactly which signals were seen, absent at the rule threshold, or "
        "missing.";
    // Conclusion and headline follow separate priorities. Thermal comes before pressure in both
    // the conclusion and the headline, and pressure and GPU each come before memory with paging in
    // the conclusion. The headline prefers memory with paging over GPU, so the third case
    // concludes on GPU activity under a memory headline. Memory or paging alone leaves the
    // conclusion open but still has a headline of its own, and launches, fans and monitor_response
    // together change neither.
    const struct {
        std::set<std::string> observed;
        bool contributors;
        std::string conclusion;
        // A prefix is enough to tell which advice was chosen.
        std::string nextCheckStart;
        std::string headline;
    } cases[] = {
        {{"thermal", "pressure"},
         true,
         thermalConclusion,
         "Keep airflow clear, allow cooling",
         "Thermal pressure needs investigation."},
        {{"memory", "paging", "pressure"},
         true,
         pressureConclusion,
         "Review the recorded memory leaders",
         "Memory demand and paging need investigation."},
        {{"gpu", "memory", "paging"},
         true,
         gpuConclusion,
         "Repeat the same slow action and compare GPU activity",
         "Memory demand and paging need investigation."},
        {{"gpu"},
         true,
         gpuConclusion,
         "Repeat the same slow action and compare GPU activity",
         "GPU activity needs investigation."},
        {{"memory", "paging"},
         true,
         pagingConclusion,
         "Review the Memory view for a growing or unneeded app.",
         "Memory demand and paging need investigation."},
        {{"cpu"},
         true,
         cpuConclusion,
         "Reproduce the delay while watching the named contributors.",
         "CPU work is the strongest recorded signal."},
        {{"cpu"},
         false,
         ownerlessConclusion,
         "Repeat the slow action with the Processes view open",
         "CPU work is the strongest recorded signal."},
        {{"app_response"},
         true,
         openConclusion,
         "For slow terminal opening",
         "App service response needs investigation."},
        {{"memory"},
         true,
         openConclusion,
         "Open Memory and check pressure",
         "Low memory headroom needs a closer check."},
        {{"memory", "disk"},
         true,
         openConclusion,
         "Open Memory and check pressure",
         "Low memory headroom needs a closer check."},
        {{"disk"},
         true,
         openConclusion,
         "Review storage ownership in Cellarwick before any cleanup.",
         "Low disk capacity needs review."},
        {{"paging"},
         true,
         openConclusion,
         "For slow terminal opening",
         "Swap-out activity needs a closer check."},
        {{"launches", "fans", "monitor_response"},
         true,
         openConclusion,
         "For slow terminal opening",
         "No measured signal explains the delay yet."},
    };
    for (const auto& c : cases) {
        const RootCauseAnalysis r = RootCauseAnalysis::analyze(observing(c.observed, c.contributors));
        // Collected as a set because only membership matters here; the order has its own test.
        std::set<std::string> seen;
        for (const auto& a : r.assessments)
            if (a.status == Status::observed) seen.emplace(rawValue(a.id));
        ASSERT_EQ(seen, c.observed) << c.headline; // the capture shows exactly the intended signals
        EXPECT_EQ(r.conclusion, c.conclusion) << c.headline;
        EXPECT_THAT(r.nextCheck, ::testing::StartsWith(c.nextCheckStart)) << c.headline;
        EXPECT_EQ(r.headline(), c.headline);
    }
}

TEST(RootCauseAnalysis, ProcessScopeIsStatedInCoverageAndLimitations) {
    // CPU alone brings no incident evidence, so the legacy limitations are the text the scope
    // sentences are added to.
    DiagnosticCapture c = observing({"cpu"});
    c.processScope =
        DiagnosticProcessScope{DiagnosticProcessScope::Coverage::selectedSameUserPIDs, 2, 14, 3,
                               std::string(DiagnosticProcessScope::selectedSameUserPIDsStatement)};
    const RootCauseAnalysis r = RootCauseAnalysis::analyze(c);
    // Starts with a space because it is appended directly to an existing sentence. The 14 and 3
    // set above come back as the readable and unavailable counts.
    const std::string scope = " " + std::string(DiagnosticProcessScope::selectedSameUserPIDsStatement) +
                              " Readable process observations: 14; unavailable process observations: 3.";
    EXPECT_TRUE(r.hasSelectedPIDScope);
    EXPECT_TRUE(r.coverage.ends_with(" cores." + scope));
    EXPECT_EQ(r.limitations, std::string(legacyLimitations) + scope);
    // The CPU readings cover the whole system while only selected processes were watched, so the
    // headline must not put the load down to them.
    EXPECT_EQ(r.headline(),
              "System-wide CPU activity is the strongest recorded signal; it is not attributed to the "
              "selected task process.");

    // Only the coverage kind changes and the statement text stays in place. Both the flag and the
    // headline must therefore follow the kind, not the presence of a scope or its wording.
    c.processScope->coverage = DiagnosticProcessScope::Coverage::systemProcessEnumeration;
    EXPECT_FALSE(RootCauseAnalysis::analyze(c).hasSelectedPIDScope);
    EXPECT_EQ(RootCauseAnalysis::analyze(c).headline(), "CPU work is the strongest recorded signal.");
}

TEST(RootCauseContributors, WorkloadFamiliesRankByCpuFootprintAndIo) {
    // Ten in-window samples; family "half" is present with 1.0 core in five of them.
    std::vector<SystemSample> samples;
    // Averages divide by all ten samples, including those where a family is absent: "half" has 1.0
    // core in five of them, so 5.0 / 10 = 0.50. Odd-numbered samples carry no workload row but
    // still count.
    for (int i = 0; i < 10; ++i) {
        S s(i);
        s.incident();
        if (i % 2 == 0) s.workload(workload("half", "Half", 1.0));
        if (i == 0) {
            // A missing CPU rate is not a zero. This family reads "unavailable" and comes after
            // one with a tiny measured rate, despite its larger memory figure.
            s.workload(workload("mute", "Muted", std::nullopt, 5 << 20));
            // The average is 0.01 / 10 = 0.001, printed as 0.00. Measured I/O rates of zero print
            // as 0 KiB/s, whereas missing ones print as unavailable.
            s.workload(workload("zero", "Zero rates", 0.01, 1, {}, 0.0, 0.0));
        }
        samples.push_back(s);
    }
    const RootCauseAnalysis r = RootCauseAnalysis::analyze(capture(0, 20, samples));
    EXPECT_THAT(
        r.contributors,
        ElementsAre("Half: 0.50 recorded cores/observation; CPU readable in 5/10, peak private/resident memory 1 MiB; "
                    "I/O unavailable.",
                    "Zero rates: 0.00 recorded cores/observation; CPU readable in 1/10, peak private/resident memory "
                    "1 byte; 0 KiB/s peak recorded I/O.",
                    "Muted: CPU rate unavailable; CPU readable in 0/10, peak private/resident memory 5 MiB; I/O "
                    "unavailable."));
}

TEST(RootCauseContributors, LaterRankingsAddFamiliesBeyondTheFirstFiveByCpu) {
    // A single sample holds every row, so sums equal averages. CPU runs from 6.0 for f0 down to
    // 2.0 for f4, which fills the first five places. f5 starts at 1.0 and gets another 1.0 from
    // its second row.
    S s(0);
    for (int i = 0; i < 6; ++i)
        s.workload(workload("f" + std::to_string(i), "F" + std::to_string(i), 6.0 - i, 1 << 20));
    // Without CPU load this family can enter only through its 4 GiB footprint, behind the 8 GiB of
    // f5. The ULL suffix is needed because a shift by 32 is too wide for an int.
    s.workload(workload("big", "Big", 0.0, 1ULL << 32));
    // Has no CPU rate and a footprint of one byte, so its I/O rate is what brings it in, after the
    // other two rankings.
    s.workload(workload("io", "Disk heavy", std::nullopt, 1, {}, 1048576.0, {}));
    // The sixth by CPU (a tie with the fifth, which was seen first) leads the footprint ranking and is listed
    // there; it also ranks by I/O but is listed once.
    s.workload(workload("f5", "F5 again", 1.0, 1ULL << 33, {}, 10.0, {}));
    const RootCauseAnalysis r = RootCauseAnalysis::analyze(capture(0, 1, {s}));
    // Cutting each line at its first colon leaves the display name. F5 keeps the name from its
    // first row, not "F5 again".
    std::vector<std::string> names;
    for (const auto& line : r.contributors)
        names.push_back(line.substr(0, line.find(':')));
    EXPECT_THAT(names, ElementsAre("F0", "F1", "F2", "F3", "F4", "F5", "Big", "Disk heavy"));
    // The two f5 rows add up to 2.00 cores. The readable count goes by rows, not samples, which is
    // why one sample can yield 2/1.
    EXPECT_THAT(r.contributors[5],
                ::testing::HasSubstr("2.00 recorded cores/observation; CPU readable in 2/1"));
}

TEST(RootCauseContributors, LegacyRowsGroupByCleanedName) {
    // Rows with the same name add up before dividing by the two samples: alpha has 1.0 + 0.5 + 0.5
    // = 2.0, so 1.00. Its presence is counted per sample, giving 2/2 from three rows. A name of
    // only control characters, a zero load and a negative load produce no line.
    std::vector<SystemSample> samples = {
        S(0).process("alpha", 1.0)
            .process("alpha", 0.5)
            .process("Beta", 0.5)
            .process("\t\n", 3.0)
            .process("idle", 0),
        S(1).process("alpha", 0.5).process("beta", 1.0).process("ga\tmma", 0.2).process("bad", -1),
    };
    // Names are case-sensitive, so beta and Beta stay separate, at 1.0 / 2 and 0.5 / 2.
    const RootCauseAnalysis r = RootCauseAnalysis::analyze(capture(0, 5, samples));
    EXPECT_THAT(r.contributors, ElementsAre("alpha: 1.00 recorded cores per sample; present in 2/2 samples.",
                                            "beta: 0.50 recorded cores per sample; present in 1/2 samples.",
                                            "Beta: 0.25 recorded cores per sample; present in 1/2 samples."));
    // Equal averages order by Unicode scalar order: upper case before lower case.
    const RootCauseAnalysis tie = RootCauseAnalysis::analyze(
        capture(0, 5, {S(0).process("zed", 1).process("Zed", 1).process("gamma", 0.5)}));
    EXPECT_THAT(tie.contributors, ElementsAre(::testing::StartsWith("Zed:"), ::testing::StartsWith("zed:"),
                                              ::testing::StartsWith("gamma:")));
    // A capture where only some samples carry incident evidence lists workload families only.
    const RootCauseAnalysis mixed = RootCauseAnalysis::analyze(capture(
        0, 5, {S(0).process("alpha", 3), S(1).process("alpha", 3).workload(workload("w", "Web", 0.5))}));
    // alpha has 3 cores in both samples and is still left out, because one workload row is enough
    // to switch the source. The average still divides by both samples: 0.5 / 2 = 0.25.
    EXPECT_THAT(mixed.contributors,
                ElementsAre(::testing::StartsWith("Web: 0.25 recorded cores/observation")));
}

TEST(CauseAssessmentStatus, TextsRoundTripAndNothingElseConverts) {
    // The raw values are the display texts themselves, so rewording one also changes what the
    // reverse lookup accepts.
    EXPECT_EQ(rawValue(Status::observed), "Signal observed");
    EXPECT_EQ(rawValue(Status::notObserved), "Threshold not met");
    EXPECT_EQ(rawValue(Status::insufficient), "Insufficient evidence");
    EXPECT_EQ(causeAssessmentStatusFromRawValue("Threshold not met"), Status::notObserved);
    // The enumerator's name is not a raw value. An unknown text gives an empty result instead of a
    // default status.
    EXPECT_EQ(causeAssessmentStatusFromRawValue("observed"), std::nullopt);
}

} // namespace
} // namespace pv
