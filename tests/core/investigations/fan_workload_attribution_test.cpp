/*
 * Checks how recorded CPU samples are turned into a ranked list of contributors, a leading one if
 * the evidence allows, and a sentence on how much of the system's CPU they cover. Small builders
 * make samples from either workload rows or older process rows, and a local wrapper passes
 * pointers to them on for attribution. Both kinds of row feed one tally, but only workload rows
 * count as workload samples. The system average is handed over separately from the rows, so a test
 * can make the two agree or conflict.
 */
#include "investigations/fan_workload_attribution.hpp"

#include "investigation_samples.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

using namespace pv::test;

constexpr std::string_view individualAssociation = RecordedWorkload::individualProcessAssociation;

// Processor samples one second apart; each carries the given workload rows (present lists).
std::vector<SystemSample> workloadSamples(const std::vector<std::vector<RecordedWorkload>>& perSample) {
    // The outer list sets the number of samples and the inner lists their rows. An empty inner
    // list still makes a sample, which matters because averages divide by the sample count.
    std::vector<SystemSample> out;
    for (std::size_t i = 0; i < perSample.size(); ++i) {
        SystemSample s = sample(static_cast<double>(i), 1.0);
        s.workloads = perSample[i];
        out.push_back(std::move(s));
    }
    return out;
}

// Legacy processor samples: process rows only, no workloads list.
std::vector<SystemSample> processSamples(const std::vector<std::vector<ProcessObservation>>& perSample) {
    std::vector<SystemSample> out;
    for (std::size_t i = 0; i < perSample.size(); ++i) {
        // Times start from zero in each call, so samples joined from two calls need their
        // timestamps moved apart.
        SystemSample s = sample(static_cast<double>(i), 1.0);
        s.processes = perSample[i];
        out.push_back(std::move(s));
    }
    return out;
}

FanWorkloadAttribution attribute(const std::vector<SystemSample>& samples,
                                 std::optional<double> average = 1.0, bool sustained = true) {
    // The pointers refer to the caller's samples, which stay alive for the whole call. The default
    // average and flag suit tests that look only at the tally.
    std::vector<const SystemSample*> pointers;
    for (const SystemSample& s : samples)
        pointers.push_back(&s);
    return FanWorkloadAttribution::attribute(pointers, average, sustained);
}

TEST(FanWorkloadAttribution, NoProcessorSamples) {
    const FanWorkloadAttribution r = attribute({}, std::nullopt, false);
    EXPECT_TRUE(r.contributors.empty());
    EXPECT_EQ(r.totalRecordedCores, 0);
    EXPECT_EQ(r.workloadSampleCount, 0);
    EXPECT_FALSE(r.namesLeadingContributor);
    // This wording follows from the missing system average, not from the empty list.
    EXPECT_EQ(r.workloadCoverage, "System CPU unavailable; workload share cannot be calculated.");
}

TEST(FanWorkloadAttribution, WorkloadRowsAreTalliedOncePerSample) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only the first entry of an id counts within a sample, so Alpha adds 1.0 twice over two
    // samples and averages 1.0. The negative and NaN rows must add nothing: one NaN would turn the
    // whole total into NaN.
    const std::vector<RecordedWorkload> rows = {
        workload("a", "Alpha", 1.0),    workload("a", "Alpha again", 5.0), // second entry of an id: skipped
        workload("z", "Zero", 0.0),     workload("neg", "Negative", -0.1),
        workload("nan", "Broken", nan), workload("mz", "Minus zero", -0.0),
    };
    const FanWorkloadAttribution r = attribute(workloadSamples({rows, rows}));
    EXPECT_DOUBLE_EQ(r.totalRecordedCores, 1.0);
    EXPECT_EQ(r.workloadSampleCount, 2);
    // Zero-core workloads count as present but are not listed.
    ASSERT_EQ(r.contributors.size(), 1u);
    EXPECT_EQ(r.contributors[0],
              (FanInvestigation::Contributor{"a", "Alpha", std::string(individualAssociation), 1.0, 2}));
}

TEST(FanWorkloadAttribution, NameAndAssociationComeFromTheLastWorkloadRow) {
    // Both samples share the id w, so they form one tally, and the later row's name and
    // association replace the earlier ones.
    const FanWorkloadAttribution r = attribute(workloadSamples(
        {{workload("w", "Old name", 1.0, "Launch ancestry; this does not identify the app's own code")},
         {workload("w", "New name", 1.0)}}));
    ASSERT_EQ(r.contributors.size(), 1u);
    EXPECT_EQ(r.contributors[0].name, "New name");
    EXPECT_EQ(r.contributors[0].association, individualAssociation);
}

TEST(FanWorkloadAttribution, LegacyRowsSharingANameAddCoresAndCountOnce) {
    // Ten samples with rows in just the first: (1.0 + 0.5) / 10 gives 0.15. Dividing by the
    // samples where the name appears would give 1.5 instead.
    std::vector<std::vector<ProcessObservation>> rows(10);
    rows[0] = {process(1, "clang", 1.0), process(2, "clang", 0.5)};
    const FanWorkloadAttribution r = attribute(processSamples(rows));
    ASSERT_EQ(r.contributors.size(), 1u);
    EXPECT_EQ(r.contributors[0].id, "clang");
    EXPECT_EQ(r.contributors[0].name, "clang");
    EXPECT_EQ(r.contributors[0].association, "Legacy recording: process names only; ownership unverified");
    EXPECT_DOUBLE_EQ(r.contributors[0].recordedAverageCores, 0.15);
    // Two processes with one name in the same sample count as one presence, though their cores are
    // added.
    EXPECT_EQ(r.contributors[0].samplesPresent, 1);
    EXPECT_EQ(r.workloadSampleCount, 0);
}

TEST(FanWorkloadAttribution, LegacyRowsAtZeroCoresOrOfASeenProcessAddNothing) {
    // Within a sample, processes are told apart by pid, and only a row with some load claims its
    // pid. x and y add 1.0 each, giving 2.0; y2 is lost because y came first with the same pid.
    const FanWorkloadAttribution r = attribute(processSamples({{
        process(5, "x", 0.0), // skipped, and pid 5 is not marked as seen
        process(5, "x", 1.0), process(6, "y", 1.0), process(6, "y2", 1.0), // pid 6 already seen
    }}));
    ASSERT_EQ(r.contributors.size(), 2u);
    EXPECT_EQ(r.contributors[0].id, "x");
    EXPECT_EQ(r.contributors[1].id, "y");
    EXPECT_DOUBLE_EQ(r.totalRecordedCores, 2.0);
}

TEST(FanWorkloadAttribution, LegacyNamesAreCleanedAndCut) {
    const std::string longName(150, 'p');
    // Control characters are removed rather than replaced by a space, so the parts of a name join
    // up.
    const FanWorkloadAttribution r = attribute(processSamples({{
        process(1, "tab\tbed", 4.0), process(2, "line\r\nbreak", 3.0),
        process(3, "\t\n\x01\x7f", 2.0),                                              // nothing left: skipped
        process(4, longName, 1.0), process(5, "caf\u00e9 \U0001F44D\U0001F3FD", 0.5), // kept whole
    }}));
    ASSERT_EQ(r.contributors.size(), 4u);
    EXPECT_EQ(r.contributors[0].id, "tabbed");
    EXPECT_EQ(r.contributors[1].id, "linebreak");
    // The 150 letters are cut to 100.
    EXPECT_EQ(r.contributors[2].id, std::string(100, 'p'));
    EXPECT_EQ(r.contributors[3].id, "caf\u00e9 \U0001F44D\U0001F3FD");
    // 4 + 3 + 1 + 0.5; the 2.0 cores of the process left without a name are missing from the total
    // as well as from the list.
    EXPECT_DOUBLE_EQ(r.totalRecordedCores, 8.5);
}

TEST(FanWorkloadAttribution, LegacyNameEqualToAWorkloadIdAddsToItsTally) {
    std::vector<SystemSample> samples = workloadSamples({{workload("shared", "Shared", 1.0)}});
    samples.push_back(processSamples({{process(9, "shared", 1.0)}})[0]);
    // The process sample was built at time 0 like the workload one, so it is moved a second later.
    samples.back().timestamp = at(1);
    const FanWorkloadAttribution r = attribute(samples);
    ASSERT_EQ(r.contributors.size(), 1u);
    // Old names and workload ids share one set of keys. The two samples average (1.0 + 1.0) / 2,
    // and the process row leaves the name and association from the workload row in place.
    EXPECT_EQ(r.contributors[0], (FanInvestigation::Contributor{"shared", "Shared",
                                                                std::string(individualAssociation), 1.0, 2}));
}

TEST(FanWorkloadAttribution, KeepsTheLargest32ByValueThenKey) {
    std::vector<RecordedWorkload> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(workload(fmt::format("w{:02}", i), "", static_cast<double>(i + 1)));
    // Equal values are ordered by key in composed form: a decomposed é sorts after f.
    rows.push_back(workload("b", "", 100));
    rows.push_back(workload("a", "", 100));
    // Sorted by raw bytes this id would start with e and come before f. The composed form is used
    // only for ordering; the id itself is returned as it was recorded.
    rows.push_back(workload("e\u0301", "", 50));
    rows.push_back(workload("f", "", 50));
    const FanWorkloadAttribution r = attribute(workloadSamples({rows}));
    ASSERT_EQ(r.contributors.size(), 32u);
    std::vector<std::string> ids;
    for (const auto& c : r.contributors)
        ids.push_back(c.id);
    EXPECT_EQ(ids[0], "a");
    EXPECT_EQ(ids[1], "b");
    EXPECT_EQ(ids[2], "f");
    EXPECT_EQ(ids[3], "e\u0301");
    EXPECT_EQ(ids[4], "w39");
    // Four rows at 100 and 50 lead, leaving 28 places for w39 (40 cores) down to w12 (13 cores).
    EXPECT_EQ(ids[31], "w12");
    // The total counts every tally, listed or not.
    EXPECT_DOUBLE_EQ(r.totalRecordedCores, 820 + 300);
}

// One row of the leader table: the samples, the system average in cores, the sustained-load flag
// and whether a leader should be named. The name is printed when a case fails.
struct DecisionCase {
    const char* name;
    std::vector<std::vector<RecordedWorkload>> rows;
    double average;
    bool sustained;
    bool named;
};

TEST(FanWorkloadAttribution, LeadingContributorDecision) {
    // Puts the leader in the first samples and leaves the others empty, so they still count
    // against its presence.
    const auto present = [](int in, int of, double cores) {
        std::vector<std::vector<RecordedWorkload>> rows(static_cast<std::size_t>(of));
        for (int i = 0; i < in; ++i)
            rows[static_cast<std::size_t>(i)] = {workload("L", "Leader", cores)};
        return rows;
    };
    // One sample per value, with the leader in each. A value of 0 still counts as present, so
    // these cases test the busy share alone.
    const auto busyRows = [](std::vector<double> cores) {
        std::vector<std::vector<RecordedWorkload>> rows;
        for (double c : cores)
            rows.push_back({workload("L", "Leader", c)});
        return rows;
    };
    // Both busy cases average 3.99 / 4 cores and differ only in whether two of four samples reach
    // 0.5. For the share rule, 30% of 2.1 is 0.63, just above the 0.6 recorded. For the last rule,
    // 1.1 x 0.9 is 0.99, just under the 1.0 recorded.
    const std::vector<DecisionCase> cases = {
        {"present in 8 of 10 samples", present(8, 10, 1.0), 1.0, true, true},
        {"present in 7 of 10 samples", present(7, 10, 1.0), 1.0, true, false},
        {"no sustained load", present(10, 10, 1.0), 1.0, false, false},
        {"busy in half the samples at exactly 0.5 core", busyRows({0.5, 0.49, 3.0, 0.0}), 2.0, true, true},
        {"busy in fewer than half", busyRows({0.49, 0.49, 3.0, 0.01}), 2.0, true, false},
        {"below half a core on average", present(10, 10, 0.49), 0.5, true, false},
        {"below 30% of system CPU", present(10, 10, 0.6), 2.1, true, false},
        {"workloads exceed 1.1 x system CPU", present(10, 10, 1.0), 0.9, true, false},
    };
    for (const DecisionCase& dc : cases)
        EXPECT_EQ(attribute(workloadSamples(dc.rows), dc.average, dc.sustained).namesLeadingContributor,
                  dc.named)
            << dc.name;

    // Legacy rows alone never name a leader: no busy counts and no workload samples.
    std::vector<std::vector<ProcessObservation>> legacy(10, {process(1, "make", 3.0)});
    // The process uses 3.0 of 3.0 system cores in all ten samples, so a low load or share is not
    // what holds the name back.
    EXPECT_FALSE(attribute(processSamples(legacy), 3.0, true).namesLeadingContributor);
}

TEST(FanWorkloadAttribution, CoverageShareOfSystemCPU) {
    const auto coverage = [](double workloadCores, double average) {
        return attribute(workloadSamples({{workload("w", "W", workloadCores)}}), average).workloadCoverage;
    };
    const auto share = [](int percent) {
        return fmt::format(
            "Recorded workloads account for about {}% of system CPU. The remainder is unattributed, "
            "including unreadable or omitted processes and kernel work.",
            percent);
    };
    // Up to 1.1 times the system average is accepted as measuring difference and shown as 100 at
    // most; just above that, no share is given.
    EXPECT_EQ(coverage(1.1, 1.0), share(100));
    EXPECT_EQ(coverage(1.1000001, 1.0), "Process and system CPU intervals disagree; share unavailable.");
    // The percentage is cut, not rounded: 99.9 shows as 99.
    EXPECT_EQ(coverage(0.999, 1.0), share(99));
    EXPECT_EQ(coverage(0.5, 0.0), share(0)); // system average 0: share 0
}

} // namespace
} // namespace pv
