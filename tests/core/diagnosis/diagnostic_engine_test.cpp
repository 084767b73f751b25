/*
 * Pins down how the diagnosis engine turns a recorded capture into a finding: which rule wins,
 * where its thresholds lie and the exact wording shown to the user. Samples are built with the
 * chained S helper, wrapped by capture() with a start and end in seconds, and passed to analyze(),
 * whose report is compared with literals. Rule tests change one input at a time around a limit, so
 * a different finding kind points at the rule that moved. The later tests check that the report's
 * root cause analysis, labels and equality agree with the capture they came from.
 */
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/diagnostic_fixtures.hpp"
#include "diagnosis/report_texts.hpp"

#include "diagnosis_samples.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace pv {
namespace {

using test::capture;
using ::testing::ElementsAre;
using test::S;
using test::workload;

// Shared by the tests. Being const, it can only be used through const calls, so a test may analyze
// many captures in a row without setting it up again.
const DiagnosticEngine engine;

// n complete, calm samples one second apart.
std::vector<SystemSample> calm(int n, double cpu = 0.3) {
    // The default of 0.3 cores lies under the 0.75 limit for a calm mean, so these samples alone
    // end in the healthy finding. Callers pass a higher value to leave that range.
    std::vector<SystemSample> out;
    for (int i = 0; i < n; ++i)
        out.push_back(S(i).complete(cpu).disk(1LL << 40));
    return out;
}

TEST(DiagnosticEngine, TooShortRecordingsMakeNoClaim) {
    // Three samples, but only the middle one has a processor reading, so just one is usable and
    // the minimum of two is missed. The last sample is empty on purpose.
    const DiagnosticCapture oneReading = capture(0, 3, {S(0).disk(5 << 20), S(1).cpu(4).headroom(0.5), S(2)});
    // No sample, one complete sample and one usable sample among three must all end in the same
    // texts.
    for (const auto& c : {capture(0, 1, {}), capture(0, 1, {S(0).complete(2)}), oneReading}) {
        const DiagnosticReport r = engine.analyze(c);
        const DiagnosticFinding& f = r.finding();
        EXPECT_EQ(f.kind, FindingKind::inconclusive);
        EXPECT_EQ(f.confidence, FindingConfidence::low);
        EXPECT_EQ(f.verdict, "The recording was too short to diagnose.");
        EXPECT_EQ(f.summary, "At least two usable samples are required before PulseVorix will make a claim.");
        EXPECT_EQ(f.nowTitle, "Not enough evidence");
        EXPECT_EQ(f.nowDetail, "The capture ended before a stable pattern could be measured.");
        EXPECT_EQ(f.whyTitle, "A single measurement cannot distinguish a spike from a sustained slowdown.");
        EXPECT_EQ(f.whyDetail,
                  "Unavailable evidence lowers confidence instead of being filled with an estimate.");
        EXPECT_EQ(f.nextTitle, "Run the check again");
        EXPECT_EQ(f.nextDetail, "Keep PulseVorix open until the recording finishes.");
        // Even a report without a diagnosis keeps its capture and analysis.
        EXPECT_EQ(r.capture(), c);
        EXPECT_EQ(r.rootCauseAnalysis(), RootCauseAnalysis::analyze(c));
    }
    // An empty capture must pass through the engine without special handling by the caller: the
    // series is empty, yet the analysis still lists its five assessments.
    EXPECT_TRUE(engine.analyze(capture(0, 1, {})).cpuSeries().empty());
    EXPECT_EQ(engine.analyze(capture(0, 1, {})).rootCauseAnalysis().assessments.size(), 5u);
    // Evidence comes from all three samples, not only the one with a processor reading.
    const DiagnosticReport r = engine.analyze(oneReading);
    // The evidence rows have a fixed order: memory at 0, swap at 1, thermal at 2, disk at 3. Here
    // memory comes from the second sample and disk from the first, where 5 << 20 bytes is 5 MiB.
    EXPECT_THAT(r.cpuSeries(), ElementsAre(4.0));
    EXPECT_EQ(r.finding().evidence[0].value, "50%");
    EXPECT_EQ(r.finding().evidence[3].value, "5 MiB");
}

TEST(DiagnosticEngine, ThermalFinding) {
    // Ten calm samples and a single critical one: thermal pressure needs no repetition, unlike low
    // memory headroom, and is reported with high confidence.
    std::vector<SystemSample> samples = calm(10);
    samples.push_back(S(10).complete(0.3).thermal(ThermalCondition::critical));
    const DiagnosticFinding f = engine.analyze(capture(0, 20, samples)).finding();
    EXPECT_EQ(f.kind, FindingKind::thermalPressure);
    EXPECT_EQ(f.confidence, FindingConfidence::high);
    EXPECT_EQ(f.verdict, "Linux reported significant thermal pressure.");
    EXPECT_EQ(f.summary, "Linux reported thermal pressure during this check.");
    EXPECT_EQ(f.nowTitle, "Thermal pressure warrants attention");
    EXPECT_EQ(f.nowDetail, "The system entered critical thermal state during the recording.");
    EXPECT_EQ(f.whyTitle, "Linux reduces available performance when temperatures stay high.");
    EXPECT_EQ(f.whyDetail,
              "The recording proves thermal pressure, but not which physical condition caused it.");
    EXPECT_EQ(f.nextTitle, "Let the computer cool and verify again");
    EXPECT_EQ(f.nextDetail, "Keep airflow clear and repeat the same check before changing software.");
    EXPECT_EQ(f.evidence[2].value, "Critical");

    // The state is part of the sentence, so serious gets the same finding with another word.
    samples.back() = S(10).complete(0.3).thermal(ThermalCondition::serious);
    EXPECT_EQ(engine.analyze(capture(0, 20, samples)).finding().nowDetail,
              "The system entered serious thermal state during the recording.");
    // Fair is below the level that counts as pressure. With the thermal rule out of the way, the
    // same samples at 0.3 cores are simply healthy.
    samples.back() = S(10).complete(0.3).thermal(ThermalCondition::fair);
    EXPECT_EQ(engine.analyze(capture(0, 20, samples)).finding().kind, FindingKind::healthy);
}

TEST(DiagnosticEngine, MemoryFinding) {
    // Headroom is low in two of three samples, which is enough. Lowest headroom and peak swap are
    // searched over the whole capture, giving 5% and 3 GiB, not the last sample's values; that
    // sample has no swap reading at all.
    const std::vector<SystemSample> samples = {
        S(0).cpu(0.5).headroom(0.05).swap(3ULL << 30).swapOut(4096).thermal(ThermalCondition::nominal),
        S(1).cpu(0.5).headroom(0.06).swap(1ULL << 30).swapOut(4096).thermal(ThermalCondition::nominal),
        S(2).cpu(0.5).headroom(0.5).thermal(ThermalCondition::nominal)};
    const DiagnosticFinding f = engine.analyze(capture(0, 5, samples)).finding();
    EXPECT_EQ(f.kind, FindingKind::memoryPressure);
    EXPECT_EQ(f.confidence, FindingConfidence::medium);
    EXPECT_EQ(f.verdict, "Available memory headroom stayed low.");
    EXPECT_EQ(f.summary,
              "Repeated estimates showed little available memory; this is not itself proof of a slowdown.");
    EXPECT_EQ(f.nowTitle, "Low estimated memory headroom");
    EXPECT_EQ(f.nowDetail,
              "Lowest estimated headroom: 5% memory headroom. Peak allocated swap: 3 GiB swap. These "
              "may occur in different samples.");
    EXPECT_EQ(f.whyTitle, "Swap-out activity was also observed.");
    EXPECT_EQ(f.whyDetail,
              "Allocated swap is not evidence of current paging. Check memory pressure and resource "
              "trends before closing an app.");
    EXPECT_EQ(f.nextTitle, "Close one unneeded heavy app");
    EXPECT_EQ(f.nextDetail, "Then run the same check again to confirm memory headroom improves.");

    // The same low headroom without any swap reading. The finding stays, but its text may not
    // claim paging, and the missing swap is worded as unavailable instead of as zero.
    const std::vector<SystemSample> quiet = {S(0).cpu(0.5).headroom(0.05), S(1).cpu(0.5).headroom(0.05)};
    const DiagnosticFinding g = engine.analyze(capture(0, 5, quiet)).finding();
    EXPECT_EQ(g.whyTitle, "Active paging was not established by this capture.");
    EXPECT_EQ(g.nowDetail,
              "Lowest estimated headroom: 5% memory headroom. Peak allocated swap: swap unavailable. "
              "These may occur in different samples.");
    // An absent value and a measured zero must read differently: nullopt gives "unavailable",
    // while 0 gives "0 KiB".
    EXPECT_EQ(DiagnosticEngine::memoryNowDetail(std::nullopt, 0),
              "Lowest estimated headroom: memory headroom unavailable. Peak allocated swap: 0 KiB swap. "
              "These may "
              "occur in different samples.");
}

TEST(DiagnosticEngine, BuildFindingOfTheFixtureCapture) {
    const DiagnosticReport r = engine.analyze(DiagnosticFixtures::temporaryBuildCapture());
    const DiagnosticFinding& f = r.finding();
    EXPECT_EQ(f.kind, FindingKind::temporaryBuildLoad);
    EXPECT_EQ(f.confidence, FindingConfidence::medium);
    EXPECT_EQ(f.verdict, "Development tools are using CPU.");
    EXPECT_EQ(f.summary,
              "Recognized development executables were active; their task and impact are not proven by "
              "process names.");
    // The figure is the 4.02 cores of the second average checked below, rounded to one decimal.
    // Adding the 1.08 of npm ci would have given 5.1.
    EXPECT_EQ(f.nowTitle, "Development tools averaged 4.0 CPU cores");
    EXPECT_EQ(f.nowDetail, "The load was concentrated in development processes during this 2-minute check.");
    EXPECT_EQ(f.whyTitle, "A build, server or other development task may explain this activity.");
    EXPECT_EQ(f.whyDetail,
              "Executable names do not establish which task is running. File indexing processes "
              "(tracker-miner-fs-3) were also observed; their activity is not attributed to this workload.");
    EXPECT_EQ(f.nextTitle, "Review the development workload");
    EXPECT_EQ(f.nextDetail, "Run Verify again afterward. PulseVorix has made no changes.");
    // One value per sample, in recording order.
    EXPECT_THAT(r.cpuSeries(), ElementsAre(1.2, 2.8, 5.1, 7.6, 9.7, 8.9, 8.1, 6.4, 4.2));
    EXPECT_THAT(f.evidence,
                ElementsAre(EvidenceItem{"memory", "Memory headroom", "91%", true, true},
                            EvidenceItem{"swap", "Swap allocated · not a paging rate", "0 KiB", true, true},
                            EvidenceItem{"thermal", "Thermal state", "Nominal", true, true},
                            EvidenceItem{"disk", "Disk free", "330 GiB", true, true}));

    // averageProcessCPU takes pointers, so these point into the capture held by r, which has to
    // stay alive and unchanged while they are used.
    std::vector<const SystemSample*> usable;
    for (const auto& s : r.capture().samples)
        usable.push_back(&s);
    const auto averages = DiagnosticEngine::averageProcessCPU(usable);
    // The result is not ordered by load: npm ci with 1.08 comes before the process with 4.02. Code
    // that wants the largest contributor has to look for it.
    ASSERT_EQ(averages.size(), 3u);
    EXPECT_EQ(averages[0].first, "npm ci");
    EXPECT_EQ(averages[2].first, "tracker-miner-fs-3");
    // The averages are sums of decimal fractions that binary doubles cannot hold exactly, hence
    // the tolerances. The indexer's 0.153 is above the 0.1 cores from which the build text
    // mentions it.
    EXPECT_NEAR(averages[0].second, 1.08, 1e-9);
    EXPECT_NEAR(averages[1].second, 4.02, 1e-9);
    EXPECT_NEAR(averages[2].second, 0.1533333, 1e-6);
}

TEST(DiagnosticEngine, ProcessFinding) {
    std::vector<SystemSample> samples;
    // Only the first sample reaches 2.5 cores, so the expected peak of 2.5 differs from the mean
    // of (2.5 + 3 × 1.0) / 4 = 1.375. Node is present with 0.1 cores, too little for the build
    // finding to take over.
    for (int i = 0; i < 4; ++i)
        samples.push_back(S(i).complete(i == 0 ? 2.5 : 1.0).process("kernel_task", 1.2).process("Node", 0.1));
    const DiagnosticFinding f = engine.analyze(capture(0, 5, samples)).finding();
    EXPECT_EQ(f.kind, FindingKind::processLoad);
    EXPECT_EQ(f.confidence, FindingConfidence::medium);
    // The raw name kernel_task appears in its display form in each text that names the process.
    EXPECT_EQ(f.verdict, "Kernel Task is doing most of the work.");
    EXPECT_EQ(f.summary,
              "Processes sharing this executable name were a major CPU contributor during the recording.");
    EXPECT_EQ(f.nowTitle, "Kernel Task averaged 1.2 CPU cores");
    EXPECT_EQ(f.nowDetail, "System CPU peaked at 2.5 cores.");
    EXPECT_EQ(f.whyTitle, "Sustained CPU work was observed in Kernel Task.");
    EXPECT_EQ(
        f.whyDetail,
        "The capture identifies the contributor, but cannot prove whether its current task is expected.");
    EXPECT_EQ(f.nextTitle, "Review Kernel Task before quitting it");
    EXPECT_EQ(f.nextDetail,
              "Save active work first, then compare another recording if you choose to quit it.");
}

TEST(DiagnosticEngine, HealthyAndMixedFindings) {
    // The baseline for the comparisons below: low processor use, headroom left and no serious
    // thermal state.
    const DiagnosticFinding healthy = engine.analyze(DiagnosticFixtures::settledCapture()).finding();
    EXPECT_EQ(healthy.kind, FindingKind::healthy);
    EXPECT_EQ(healthy.confidence, FindingConfidence::medium);
    EXPECT_EQ(healthy.verdict, "No sustained resource pressure was captured.");
    EXPECT_EQ(healthy.summary,
              "CPU stayed low, estimated memory headroom remained available and no serious thermal "
              "state was observed.");
    EXPECT_EQ(healthy.nowTitle, "This check stayed calm");
    EXPECT_EQ(healthy.nowDetail, "Average system use was 0.5 CPU cores.");
    EXPECT_EQ(healthy.whyTitle, "The slowdown may have ended before the recording began.");
    EXPECT_EQ(healthy.whyDetail, "PulseVorix will not guess when the available evidence is weak.");
    EXPECT_EQ(healthy.nextTitle, "Record while the slowdown is happening");
    EXPECT_EQ(healthy.nextDetail, "A longer capture can improve attribution without changing the computer.");

    // 0.9 cores is too busy for the healthy finding, and no process is added that could be named
    // as the cause. This is the fallback when no rule applies, hence the low confidence.
    const DiagnosticFinding mixed = engine.analyze(capture(0, 5, calm(4, 0.9))).finding();
    EXPECT_EQ(mixed.kind, FindingKind::inconclusive);
    EXPECT_EQ(mixed.confidence, FindingConfidence::low);
    EXPECT_EQ(mixed.verdict, "The cause is not clear yet.");
    EXPECT_EQ(mixed.summary, "The recording saw activity, but no single cause met the evidence threshold.");
    EXPECT_EQ(mixed.nowTitle, "Activity was mixed across the recording");
    EXPECT_EQ(mixed.nowDetail, "Average system use was 0.9 CPU cores.");
    EXPECT_EQ(mixed.whyTitle, "Several small contributors can feel slow without one dominant fault.");
    // Mixed and healthy share these three texts, so a change to one shows up in both.
    EXPECT_EQ(mixed.whyDetail, healthy.whyDetail);
    EXPECT_EQ(mixed.nextTitle, healthy.nextTitle);
    EXPECT_EQ(mixed.nextDetail, healthy.nextDetail);
}

TEST(DiagnosticEngine, RuleBoundaries) {
    // One sample per value at a quiet 0.2 cores, so that headroom alone decides between memory
    // pressure, healthy and inconclusive.
    auto headrooms = [](std::vector<double> values) {
        std::vector<SystemSample> out;
        for (std::size_t i = 0; i < values.size(); ++i)
            out.push_back(S(static_cast<double>(i)).complete(0.2).headroom(values[i]));
        return capture(0, 10, out);
    };
    // Build load and peak exactly at their thresholds; `dropSwap` removes the swap reading of one sample.
    auto build = [](double indexing, bool dropSwap) {
        std::vector<SystemSample> out;
        for (int i = 0; i < 4; ++i) {
            // Cargo at 1.0 in each of the four samples gives a mean of exactly 1.0, and 1.5 is the
            // peak of the system. Both limits are inclusive, since the case using these values
            // expects a build finding.
            SystemSample s = S(i).complete(1.5).process("cargo", 1.0).process("baloo_file", indexing);
            // One missing swap reading makes the evidence incomplete. The build finding then no
            // longer applies, and the same load is reported under the process name instead.
            if (dropSwap && i == 2) s.swapUsedBytes.reset();
            out.push_back(s);
        }
        return capture(0, 10, out);
    };
    auto sparse = [] {
        // ffmpeg uses 2.0 cores, but only in the second sample, which is 0.5 averaged over the
        // four. A short burst must not be presented as the main contributor.
        std::vector<SystemSample> out = calm(4, 1.2);
        out[1] = S(1).complete(1.2).process("ffmpeg", 2.0);
        return capture(0, 10, out);
    };
    // Each row sits on or just beside a limit. Headroom counts as low strictly below 0.08 and in
    // at least half the samples: 2 of 4 is enough, 2 of 5 is not. Healthy needs a lowest headroom
    // of at least 0.15, so 0.149 fails and 0.15 passes, and a mean strictly below 0.75 cores. A
    // headroom that was not measured, or a thermal state that is unavailable, also rules out
    // healthy, because calm must be shown and not assumed.
    const struct {
        const char* name;
        DiagnosticCapture capture;
        FindingKind kind;
    } cases[] = {
        {"0.079 in 2 of 4", headrooms({0.079, 0.079, 0.5, 0.5}), FindingKind::memoryPressure},
        {"0.08 in 2 of 4", headrooms({0.08, 0.08, 0.5, 0.5}), FindingKind::inconclusive},
        {"0.05 in 2 of 5", headrooms({0.05, 0.05, 0.5, 0.5, 0.5}), FindingKind::inconclusive},
        {"build at its thresholds", build(0, false), FindingKind::temporaryBuildLoad},
        {"build with a sample lacking swap", build(0, true), FindingKind::processLoad},
        {"one process in one of four samples", sparse(), FindingKind::inconclusive},
        {"lowest headroom 0.149", headrooms({0.149, 0.5}), FindingKind::inconclusive},
        {"lowest headroom 0.15", headrooms({0.15, 0.5}), FindingKind::healthy},
        {"no headroom reading",
         capture(0, 5,
                 {S(0).cpu(0.1).swap(0).thermal(ThermalCondition::nominal),
                  S(1).cpu(0.1).swap(0).thermal(ThermalCondition::nominal)}),
         FindingKind::inconclusive},
        {"mean 0.75 is not calm", capture(0, 5, calm(2, 0.75)), FindingKind::inconclusive},
        {"unavailable thermal is not complete",
         capture(0, 5, {S(0).complete(0.1).thermal(ThermalCondition::unavailable), S(1).complete(0.1)}),
         FindingKind::inconclusive},
    };
    // The row's name is printed on failure, as the kinds alone would not tell which boundary
    // moved.
    for (const auto& c : cases)
        EXPECT_EQ(engine.analyze(c.capture).finding().kind, c.kind) << c.name;

    // Indexing is mentioned from 0.1 cores on, inclusive. At 0.099 the sentence is left out
    // entirely.
    EXPECT_THAT(engine.analyze(build(0.1, false)).finding().whyDetail, ::testing::HasSubstr("(baloo_file)"));
    EXPECT_EQ(engine.analyze(build(0.099, false)).finding().whyDetail,
              "Executable names do not establish which task is running.");
    EXPECT_EQ(engine.analyze(build(0, true)).finding().verdict, "Cargo is doing most of the work.");
}

TEST(DiagnosticEngine, NamesAndDurationsAsShown) {
    // Underscores become spaces and each word gets a capital. A hyphen does not start a new word,
    // so "app" stays small, and the two-byte é is raised as one character, not byte by byte.
    EXPECT_EQ(DiagnosticEngine::displayName("node"), "Node");
    EXPECT_EQ(DiagnosticEngine::displayName("kernel_task"), "Kernel Task");
    EXPECT_EQ(DiagnosticEngine::displayName("baloo_file"), "Baloo File");
    EXPECT_EQ(DiagnosticEngine::displayName("npm ci"), "Npm Ci");
    EXPECT_EQ(DiagnosticEngine::displayName("éclair-app"), "Éclair-app");

    // Node and node add up under one name.
    std::vector<SystemSample> samples;
    for (int i = 0; i < 3; ++i)
        samples.push_back(S(i).complete(2).process("Node", 0.5).process("node", 0.5).process("bash", 0.2));
    // The pointers refer to elements of samples, so the vector must not grow after this.
    std::vector<const SystemSample*> pointers;
    for (const auto& s : samples)
        pointers.push_back(&s);
    const auto averages = DiagnosticEngine::averageProcessCPU(pointers);
    ASSERT_EQ(averages.size(), 2u);
    // The merged entry uses the lower-case name. 0.5 + 0.5 per sample averages to 1.0, and these
    // values are exact in binary, so comparing the pair with == is sound here.
    EXPECT_EQ(averages[0], (std::pair<std::string, double>{"node", 1.0}));

    // Negative and NaN readings are dropped from both the sum and the count: (1.0 + 2.0) / 2 =
    // 1.5.
    EXPECT_EQ(DiagnosticEngine::average({1.0, -1.0, std::nan(""), 2.0}), 1.5);
    // With nothing valid left the result is empty. A zero would look like a measured idle system.
    EXPECT_EQ(DiagnosticEngine::average({-1.0}), std::nullopt);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The decimal sign follows LC_ALL as it stands at the time of the call. The variable belongs
    // to the whole process, so the test switches to a point locale afterwards; other expectations
    // here, such as "4.0 CPU cores", depend on one.
    EXPECT_EQ(DiagnosticEngine::formatCores(4.02), "4,0");
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
}

// The finding says how long the check ran by the rule of the report's capture label, so the two never
// disagree on one page.
TEST(DiagnosticEngine, TheBuildFindingStatesTheCheckLengthAsTheCaptureLabelDoes) {
    // The samples span only two seconds in every case, so the stated length must come from the
    // start and end of the capture and not from the sample times.
    std::vector<SystemSample> samples;
    for (int i = 0; i < 3; ++i)
        samples.push_back(S(i).complete(2).process("node", 1.0));
    // Below 60 seconds the length is given in seconds. From 60 on it is whole minutes rounded
    // down: 119 / 60 is 1.98 and reads as 1 minute, 150 / 60 is 2.5 and reads as 2.
    const struct {
        double seconds;
        const char* label;
        const char* length;
    } cases[] = {
        {59, "59 sec capture", "59-second"}, {60, "1 min capture", "1-minute"},   {90, "1 min capture", "1-minute"},
        {119, "1 min capture", "1-minute"},  {120, "2 min capture", "2-minute"}, {150, "2 min capture", "2-minute"},
    };
    for (const auto& c : cases) {
        const DiagnosticReport r = engine.analyze(capture(0, c.seconds, samples));
        // The sentence checked below exists only in the build finding, so another kind ends the
        // test here.
        ASSERT_EQ(r.finding().kind, FindingKind::temporaryBuildLoad) << c.seconds;
        EXPECT_EQ(ReportTexts::durationLabel(r.capture()), c.label) << c.seconds;
        EXPECT_EQ(r.finding().nowDetail, std::string("The load was concentrated in development processes during "
                                                     "this ") + c.length + " check.")
            << c.seconds;
    }
}

// Tracker, LocalSearch and Baloo are named as the sampler reports them: whole, or cut to the kernel's 15
// bytes when the name could not be completed. Names of no indexer, and indexers that did no work, stay out.
TEST(DiagnosticEngine, FileIndexersBesideABuildAreNamedNotAttributed) {
    // Runs a build with the given extra processes and returns the explanation. Node at 1.0 core in
    // each sample keeps the build finding in place, whatever is added beside it.
    const auto whyDetail = [](std::vector<std::pair<std::string, double>> others) {
        std::vector<SystemSample> samples;
        for (int i = 0; i < 3; ++i) {
            S sample(i);
            sample.complete(2).process("node", 1.0);
            for (const auto& [name, cores] : others)
                sample.process(name, cores);
            samples.push_back(sample);
        }
        const DiagnosticFinding f = engine.analyze(capture(0, 120, samples)).finding();
        // Checked on each call, since an extra process that changed the kind would make the
        // returned text meaningless.
        EXPECT_EQ(f.kind, FindingKind::temporaryBuildLoad);
        return f.whyDetail;
    };
    const std::string plain = "Executable names do not establish which task is running.";
    // Expects the names in the order in which a case lists them.
    const auto indexing = [&](std::string names) {
        return plain + " File indexing processes (" + names +
               ") were also observed; their activity is not attributed to this workload.";
    };
    // The 0.1 core notice applies to the indexers' sum, not to each one: baloo_file at 0.05 is
    // listed beside 0.15, while 0.05 + 0.04 = 0.09 gives no mention. Cut names match only at the
    // full 15 bytes, as in "tracker-miner-f"; "tracker" is too short, and "tracker-miner-x" has
    // the length but begins no known name.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, double>> others;
        std::string detail;
    } cases[] = {
        {"GNOME Tracker 3", {{"tracker-miner-fs-3", 0.2}, {"tracker-extract-3", 0.1}},
         indexing("tracker-miner-fs-3, tracker-extract-3")},
        {"cut by the kernel", {{"tracker-miner-f", 0.2}, {"localsearch-ext", 0.1}},
         indexing("tracker-miner-f, localsearch-ext")},
        {"LocalSearch", {{"localsearch-3", 0.3}}, indexing("localsearch-3")},
        {"Tracker 2", {{"tracker-miner-fs", 0.1}, {"tracker-extract", 0.1}}, indexing("tracker-miner-fs, tracker-extract")},
        {"KDE Baloo", {{"baloo_file_extr", 0.15}, {"baloo_file", 0.05}}, indexing("baloo_file_extr, baloo_file")},
        {"together below the notice", {{"baloo_file", 0.05}, {"tracker-miner-fs-3", 0.04}}, plain},
        {"an idle indexer is not listed", {{"baloo_file", 0.2}, {"tracker-extract-3", 0.0}}, indexing("baloo_file")},
        {"another system's indexer", {{"mds_stores", 0.5}, {"mdworker", 0.5}}, plain},
        {"a short prefix is no cut name", {{"tracker", 0.5}, {"baloo", 0.5}}, plain},
        {"a cut name of no indexer", {{"tracker-miner-x", 0.5}}, plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whyDetail(c.others), c.detail) << c.name;
}

TEST(DiagnosticEngine, IncidentPathWordsTheRootCauseAnalysis) {
    // Critical pressure in two samples leads to the incident path. The third sample has a NaN
    // processor reading and is not usable, but its headroom still has to reach the evidence.
    std::vector<SystemSample> samples = {
        S(0).cpu(0.5)
            .pressure("Critical")
            .cpuCelsius(71.26)
            .gpu(12.4)
            .fan("Fan 1", 2210.6)
            .fan("Fan 2", std::nullopt),
        S(1).cpu(0.7).pressure("Critical"),
        S(2).cpu(std::nan("")).headroom(0.4),
    };
    DiagnosticCapture c = capture(0, 10, samples);
    const DiagnosticReport r = engine.analyze(c);
    const DiagnosticFinding& f = r.finding();
    const RootCauseAnalysis& analysis = r.rootCauseAnalysis();
    EXPECT_EQ(analysis, RootCauseAnalysis::analyze(c));
    EXPECT_EQ(f.kind, FindingKind::memoryPressure);
    EXPECT_EQ(f.confidence, FindingConfidence::medium);
    EXPECT_EQ(f.verdict, "Linux memory pressure needs investigation.");
    // Verdict and reason title both repeat the analysis headline, and summary and reason detail
    // both repeat its conclusion, so the finding cannot contradict the analysis shown with it.
    EXPECT_EQ(f.verdict, analysis.headline());
    EXPECT_EQ(f.whyTitle, analysis.headline());
    EXPECT_EQ(f.summary, analysis.conclusion);
    EXPECT_EQ(f.whyDetail, analysis.conclusion);
    EXPECT_EQ(f.nowTitle, "Measured resources during this check");
    // Temperature keeps one decimal (71.26 becomes 71.3), while GPU and fan values are whole
    // numbers (12.4 becomes 12, 2210.6 becomes 2211). A fan without a speed is still listed by
    // name.
    EXPECT_EQ(f.nowDetail,
              "Latest CPU sensor maximum: 71.3°C. GPU: 12%. Fans: Fan 1: 2211 RPM; Fan 2: unavailable.");
    EXPECT_EQ(f.nextTitle, "Narrow the cause with a comparable check");
    EXPECT_EQ(f.nextDetail, analysis.nextCheck);
    EXPECT_EQ(f.evidence[0].value, "40%"); // from all samples
    // The NaN reading is left out, so the series is shorter than the list of samples.
    EXPECT_THAT(r.cpuSeries(), ElementsAre(0.5, 0.7));

    // The latest hardware reading wins; an empty fan list leaves the fans part empty, a missing one is
    // unavailable.
    c.samples[1] = S(1).cpu(0.7).pressure("Normal").gpu(50);
    // A marker changes the title from the whole check to the marked moment.
    c.marker = IncidentMarker(test::at(1), "Typing lag", std::nullopt);
    const DiagnosticFinding g = engine.analyze(c).finding();
    EXPECT_EQ(g.nowTitle, "Evidence around your slow moment");
    // The first sample still holds 71.26°C, yet the temperature is unavailable: the latest reading
    // is used as a whole and not filled up from older ones.
    EXPECT_EQ(g.nowDetail, "Latest CPU sensor maximum: unavailable. GPU: 50%. Fans: .");
    c.samples[1] = S(1).cpu(0.7).pressure("Normal").gpu(50).noFanList();
    EXPECT_EQ(engine.analyze(c).finding().nowDetail,
              "Latest CPU sensor maximum: unavailable. GPU: 50%. Fans: unavailable.");
    // Neither sample has a hardware reading now and pressure is normal. The incident wording is
    // still used, but with no suspect left the finding is inconclusive.
    c.samples[0] = S(0).cpu(0.5).pressure("Normal");
    c.samples[1] = S(1).cpu(0.7).pressure("Normal");
    const DiagnosticFinding quiet = engine.analyze(c).finding();
    EXPECT_EQ(quiet.kind, FindingKind::inconclusive);
    EXPECT_EQ(quiet.confidence, FindingConfidence::low);
    EXPECT_EQ(quiet.nowDetail,
              "Latest CPU sensor maximum: unavailable. GPU: unavailable. Fans: unavailable.");

    // Thermal leads; one incident sample is not enough for the incident path.
    std::vector<SystemSample> hot = {
        S(0).complete(0.2).thermal(ThermalCondition::serious).pressure("Critical"),
        S(1).complete(0.2).pressure("Critical")};
    EXPECT_EQ(engine.analyze(capture(0, 5, hot)).finding().kind, FindingKind::thermalPressure);
    // Both paths report the same kind for heat, so only the verdict shows which one ran. This is
    // the analysis headline, as both samples carry incident data.
    EXPECT_EQ(engine.analyze(capture(0, 5, hot)).finding().verdict, "Thermal pressure needs investigation.");
    // Incident data remains in the first sample only, so the ordinary thermal rule and its wording
    // take over.
    hot[1] = S(1).complete(0.2);
    EXPECT_EQ(engine.analyze(capture(0, 5, hot)).finding().verdict,
              "Linux reported significant thermal pressure.");
}

TEST(DiagnosticReport, EqualityAndTheAnalysisHeldOnce) {
    const DiagnosticCapture c = DiagnosticFixtures::settledCapture();
    const DiagnosticReport a = engine.analyze(c);
    // Built without being given an analysis, yet equal to the engine's report: the analyses follow
    // from the capture and need not be passed in.
    const DiagnosticReport b(c, a.finding(), a.cpuSeries());
    EXPECT_EQ(a, b);
    DiagnosticCapture changed = c;
    // Finding and series stay the same, so the inequality comes from the capture alone. A report
    // must not equal one made from other measurements.
    changed.samples[2].usedCPUCores = 0.61;
    EXPECT_NE(DiagnosticReport(changed, a.finding(), a.cpuSeries()), a);
    EXPECT_EQ(b.rootCauseAnalysis(), RootCauseAnalysis::analyze(c));
    EXPECT_EQ(b.fanInvestigation(), FanInvestigation::analyze(c));

    // Raw values match exactly, including case. The confidence value is the full text "Medium
    // confidence", so the bare word is rejected with an empty result.
    EXPECT_EQ(findingConfidenceFromRawValue("Medium confidence"), FindingConfidence::medium);
    EXPECT_EQ(findingConfidenceFromRawValue("medium"), std::nullopt);
    EXPECT_EQ(comparisonOutcomeFromRawValue("worsened"), ComparisonOutcome::worsened);
    EXPECT_EQ(comparisonOutcomeFromRawValue("Worsened"), std::nullopt);
    const DiagnosticComparison empty{ComparisonOutcome::unchanged, "t", "d", std::nullopt, std::nullopt};
    DiagnosticComparison zero = empty;
    // A measured change of zero is not the same as a change that could not be computed.
    zero.cpuDelta = 0.0;
    EXPECT_NE(empty, zero);
}

TEST(DiagnosticFixtures, BothCapturesAreFixedFixtures) {
    const DiagnosticCapture build = DiagnosticFixtures::temporaryBuildCapture();
    const DiagnosticCapture settled = DiagnosticFixtures::settledCapture();
    // Building the capture twice gives equal results, so nothing in it depends on the current
    // time.
    EXPECT_EQ(build, DiagnosticFixtures::temporaryBuildCapture());
    EXPECT_TRUE(build.isFixture);
    EXPECT_TRUE(settled.isFixture);
    EXPECT_EQ(build.startedAt.unixSeconds(), 1789752000);
    EXPECT_EQ(build.duration(), 120);
    // 180 seconds after the start of the build capture is 60 seconds after its end, so the two
    // never overlap and can serve as before and after.
    EXPECT_EQ(settled.startedAt.since(build.startedAt), 180);
    EXPECT_EQ(settled.duration(), 15);
    ASSERT_EQ(build.samples.size(), 9u);
    ASSERT_EQ(settled.samples.size(), 6u);
    EXPECT_EQ(build.samples[8].timestamp.since(build.startedAt), 120);
    // The third process varies between samples; other tests rely on its average staying above the
    // 0.1 core notice.
    EXPECT_EQ(build.samples[3].processes[2].cpuCores, 0.22);
    EXPECT_EQ(build.samples[2].processes[2].cpuCores, 0.02);
    EXPECT_EQ(settled.samples[5].timestamp.since(settled.startedAt), 15);
    EXPECT_TRUE(settled.samples[0].processes.empty());
    // Exactly 330 × 2^30 bytes, that is 330 GiB.
    EXPECT_EQ(settled.samples[0].diskFreeBytes, 354334801920);
    // Optional parts stay empty, which keeps the fixtures on the ordinary rules and off the
    // incident path.
    EXPECT_FALSE(build.marker || build.followUp || build.processScope || build.samples[0].incident ||
                 build.samples[0].memory || build.samples[0].power || build.samples[0].workloads);
}

} // namespace
} // namespace pv
