/*
 * Checks how the engine compares an earlier recording with a later one: when it refuses, which
 * outcome, title and detail it gives, and how missing readings change the answer. A helper builds
 * synthetic captures with steady readings and runs them through the engine's own analysis, and an
 * edit callback changes single samples where a case needs it. The tables pair two such reports
 * with the expected result, and their loops tag each expectation with the row's name so that a
 * failure can be traced to its pair.
 */
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/diagnostic_fixtures.hpp"

#include "diagnosis_samples.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace pv {
namespace {

using test::capture;
using test::S;

// The helper and the tests share this one const engine. Reports are built inside test bodies, so
// it is constructed before its first use.
const DiagnosticEngine engine;

// `count` complete samples spread over `length` seconds, each adjusted by `edit`.
DiagnosticReport recording(double cpu, double headroom, double length = 10, int count = 4,
                           const std::function<void(S&, int)>& edit = {}) {
    std::vector<SystemSample> samples;
    for (int i = 0; i < count; ++i) {
        // Samples are spread evenly with both ends included: the defaults give 0, 3.33, 6.67 and
        // 10 s. std::max keeps the divisor at 1 for a single sample, which then sits at 0.
        S s(length * i / std::max(count - 1, 1));
        s.complete(cpu).headroom(headroom);
        // The edit runs after the standard readings, so it can override them, such as the thermal
        // state, for chosen indexes. An empty std::function must not be called, hence the test.
        if (edit) edit(s, i);
        samples.push_back(s);
    }
    return engine.analyze(capture(0, length, samples));
}

// Incident evidence with a readable pressure level in every sample.
std::function<void(S&, int)> incident(std::string pressure = "Normal") {
    // The level is captured by value because the returned function outlives the parameter.
    return [pressure](S& s, int) { s.pressure(pressure); };
}

// Expected at the end of the detail when the outcome is improved; the worsened, unchanged and
// mixed rows expect a detail without it.
const std::string resourcesOnly =
    " This compares resources, not task responsiveness, and does not prove what caused the change.";

// Each row must be stopped by a gate before any verdict on the readings. The power and foreground
// rows also set a pressure level, which gives both sides incident evidence; without it the power
// modes would not be looked at, as the check after the table shows. The duration limit is
// bracketed from both sides: 30 s against 61 s is refused, while 30 s against 60 s, exactly
// double, still compares.
TEST(Comparison, GatesRefuseIncomparablePairs) {
    // These two differ only in the pressure level, so the capabilities row has no other reason to
    // be refused.
    const DiagnosticReport plain = recording(1, 0.5);
    const DiagnosticReport withIncident = recording(1, 0.5, 10, 4, incident());
    const struct {
        const char* name;
        DiagnosticReport before, after;
        std::string title;
    } cases[] = {
        {"capabilities", plain, withIncident, "The capture capabilities differ."},
        {"power policies", recording(1, 0.5, 10, 4, [](S& s, int) { s.pressure("Normal").power(true); }),
         recording(1, 0.5, 10, 4, [](S& s, int) { s.pressure("Normal").power(false); }),
         "The power policies differ."},
        {"power mode switching during a recording",
         recording(1, 0.5, 10, 4, [](S& s, int i) { s.pressure("Normal").power(i % 2 == 0); }), withIncident,
         "The power policies differ."},
        {"foreground apps",
         recording(1, 0.5, 10, 4, [](S& s, int) { s.pressure("Normal").foreground("A", "com.a"); }),
         recording(1, 0.5, 10, 4, [](S& s, int) { s.pressure("Normal").foreground("B", "com.b"); }),
         "The foreground contexts differ."},
        {"durations 30 s and 61 s", recording(1, 0.5, 30), recording(1, 0.5, 61),
         "There is not enough evidence to compare yet."},
        {"one complete sample", recording(1, 0.5, 10, 1), plain,
         "There is not enough evidence to compare yet."},
        {"fixture against live", engine.analyze(DiagnosticFixtures::settledCapture()),
         recording(1, 0.5, 15, 6), "There is not enough evidence to compare yet."},
        {"zero duration", recording(1, 0.5, 0, 2), recording(1, 0.5, 0, 2),
         "There is not enough evidence to compare yet."},
        {"pressure read in 7 of 10 samples",
         recording(1, 0.5, 10, 10, [](S& s, int i) { s.pressure(i < 7 ? "Normal" : "Unknown"); }),
         recording(1, 0.5, 10, 10, incident()), "Memory-pressure coverage is insufficient."},
    };
    // Every refusal shares the inconclusive outcome, so the title is what tells which gate
    // answered.
    for (const auto& c : cases) {
        const DiagnosticComparison r = engine.compare(c.before, c.after);
        EXPECT_EQ(r.outcome, ComparisonOutcome::inconclusive) << c.name;
        EXPECT_EQ(r.title, c.title) << c.name;
    }

    const DiagnosticComparison capabilities = engine.compare(plain, withIncident);
    EXPECT_EQ(capabilities.detail,
              "Make two new recordings with the same task and evidence coverage. The older "
              "recording lacks incident pressure, I/O and hardware evidence.");
    // This gate leaves the CPU delta empty, unlike the evidence gate checked further down, which
    // refuses but still reports its deltas.
    EXPECT_EQ(capabilities.cpuDelta, std::nullopt);
    // Without incident evidence the power modes are not compared.
    const DiagnosticComparison powerless =
        engine.compare(recording(1, 0.5, 10, 4, [](S& s, int) { s.power(true); }),
                       recording(1, 0.5, 10, 4, [](S& s, int) { s.power(false); }));
    EXPECT_EQ(powerless.outcome, ComparisonOutcome::unchanged);
    // Durations of 30 s and 60 s compare.
    EXPECT_EQ(engine.compare(recording(1, 0.5, 30), recording(1, 0.5, 60)).outcome,
              ComparisonOutcome::unchanged);

    // Deltas are the later value minus the earlier one: 1 - 2 gives -1 core and 0.4 - 0.5 gives
    // -0.1. They are filled in although the durations of 30 s and 61 s stop the verdict.
    const DiagnosticComparison evidence = engine.compare(recording(2, 0.5, 30), recording(1, 0.4, 61));
    EXPECT_EQ(evidence.detail,
              "Both checks need CPU, memory and thermal evidence, comparable durations, and the "
              "same live/fixture source.");
    EXPECT_EQ(evidence.cpuDelta, -1.0);
    // A tolerance is needed because 0.4 and 0.5 - 0.1 need not be the same binary value.
    EXPECT_NEAR(*evidence.memoryHeadroomDelta, -0.1, 1e-12);
}

// A refusal at the evidence gate does not blank the numbers. The CPU delta is 0.5166667 - 6.0,
// about -5.4833 cores, a fall far beyond the half core that would otherwise count as an
// improvement, and yet the outcome stays inconclusive.
TEST(Comparison, FixturePreviewStopsAtTheEvidenceGate) {
    const DiagnosticComparison r = engine.compare(engine.analyze(DiagnosticFixtures::temporaryBuildCapture()),
                                                  engine.analyze(DiagnosticFixtures::settledCapture()));
    EXPECT_EQ(r.outcome, ComparisonOutcome::inconclusive);
    EXPECT_EQ(r.title, "There is not enough evidence to compare yet.");
    EXPECT_NEAR(*r.cpuDelta, 0.5166667 - 6.0, 1e-6);
    EXPECT_NEAR(*r.memoryHeadroomDelta, -0.01, 1e-12);
}

// The first rows sit on the thresholds. A CPU fall of 0.5 counts as an improvement and 0.49 does
// not, although both are worded as 0.5 fewer cores, so the outcome is decided on the unrounded
// value. A fall of 0.04 is worded as unchanged. Headroom counts from a move of exactly 0.08, shown
// as 8 points, in either direction.
TEST(Comparison, OutcomesAndTheirDetails) {
    // The paging rows show that a small rate is not active paging: going from 2097152 to 1024
    // bytes per second counts as stopped. At 1048576 bytes per second, two samples out of four are
    // enough for paging to count as begun.
    const struct {
        const char* name;
        DiagnosticReport before, after;
        ComparisonOutcome outcome;
        std::string title;
        std::string detail;
    } cases[] = {
        {"CPU falls by exactly half a core", recording(1, 0.5), recording(0.5, 0.5),
         ComparisonOutcome::improved, "Some recorded resource readings improved.",
         "CPU averaged 0.5 fewer cores; memory headroom was unchanged." + resourcesOnly},
        {"CPU falls by 0.49", recording(1, 0.5), recording(0.51, 0.5), ComparisonOutcome::unchanged,
         "The follow-up check is broadly unchanged.",
         "CPU averaged 0.5 fewer cores; memory headroom was unchanged."},
        {"headroom up exactly 0.08", recording(1, 0.02), recording(1, 0.1), ComparisonOutcome::improved,
         "Some recorded resource readings improved.",
         "Memory headroom was 8 points higher; CPU average was unchanged." + resourcesOnly},
        {"headroom down exactly 0.08", recording(1, 0.1), recording(1, 0.02), ComparisonOutcome::worsened,
         "The follow-up check was busier.",
         "Memory headroom was 8 points lower; CPU average was unchanged."},
        {"CPU down too little to show", recording(1, 0.5), recording(0.96, 0.5), ComparisonOutcome::unchanged,
         "The follow-up check is broadly unchanged.", "CPU average was unchanged; memory headroom was unchanged."},
        {"CPU up a core", recording(1, 0.5), recording(2, 0.5), ComparisonOutcome::worsened,
         "The follow-up check was busier.",
         "CPU averaged 1.0 more cores; memory headroom was unchanged."},
        {"thermal up while CPU falls", recording(2, 0.5),
         recording(1, 0.5, 10, 4,
                   [](S& s, int i) {
                       // One fair sample out of four is enough because the peak state is compared.
                       // Thermal state gets worse while CPU falls from 2 to 1, so the two
                       // directions cancel into a mixed result.
                       if (i == 0) s.thermal(ThermalCondition::fair);
                   }),
         ComparisonOutcome::inconclusive, "The follow-up results are mixed.",
         "Some measurements improved while others worsened. Repeat the same workload before drawing a "
         "conclusion."},
        {"thermal down",
         recording(1, 0.5, 10, 4,
                   [](S& s, int i) {
                       // The same single sample on the earlier side: the peak drops from fair to
                       // nominal, and with CPU and headroom level that alone makes an improvement.
                       if (i == 0) s.thermal(ThermalCondition::fair);
                   }),
         recording(1, 0.5), ComparisonOutcome::improved, "Some recorded resource readings improved.",
         "The peak thermal state was lower; CPU average was unchanged; memory headroom was unchanged." +
             resourcesOnly},
        {"pressure Warning to Normal", recording(1, 0.5, 10, 4, incident("Warning")),
         recording(1, 0.5, 10, 4, incident("Normal")), ComparisonOutcome::improved,
         "Some recorded resource readings improved.",
         "Peak memory pressure was lower; CPU average was unchanged; memory headroom was unchanged." +
             resourcesOnly},
        {"paging stops", recording(1, 0.5, 10, 4, [](S& s, int) { s.swapOut(2 << 20); }),
         recording(1, 0.5, 10, 4, [](S& s, int) { s.swapOut(1024); }), ComparisonOutcome::improved,
         "Some recorded resource readings improved.",
         "Active paging stopped; CPU average was unchanged; memory headroom was unchanged." + resourcesOnly},
        {"paging starts in half of the rates", recording(1, 0.5, 10, 4, [](S& s, int) { s.swapOut(0); }),
         recording(1, 0.5, 10, 4, [](S& s, int i) { s.swapOut(i < 2 ? 1048576 : 0); }),
         ComparisonOutcome::worsened, "The follow-up check was busier.",
         "Active paging began; CPU average was unchanged; memory headroom was unchanged."},
        {"paging before, unknown after", recording(1, 0.5, 10, 4, [](S& s, int) { s.swapOut(2 << 20); }),
         recording(1, 0.5, 10, 4,
                   [](S& s, int i) {
                       // Only the first sample carries a rate here. One zero among four samples
                       // does not show that paging stopped, so the detail leaves paging out and
                       // the outcome stays unchanged.
                       if (i == 0) s.swapOut(0);
                   }),
         ComparisonOutcome::unchanged, "The follow-up check is broadly unchanged.",
         "CPU average was unchanged; memory headroom was unchanged."},
    };
    for (const auto& c : cases) {
        const DiagnosticComparison r = engine.compare(c.before, c.after);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.title, c.title) << c.name;
        EXPECT_EQ(r.detail, c.detail) << c.name;
        // Every row that reaches a verdict must carry both deltas, even where the text calls a
        // reading unchanged.
        EXPECT_TRUE(r.cpuDelta && r.memoryHeadroomDelta) << c.name;
    }
}

// A fresh check set beside the saved known-good baseline is no follow-up: its titles name it for what it is,
// and the details and the title of an improvement stay those of any comparison.
TEST(Comparison, AFreshCheckAgainstTheSavedBaselineIsNamedSo) {
    using Basis = DiagnosticEngine::ComparisonBasis;
    // One row for each direction: worse, level, mixed and better. The first three expect titles of
    // their own for the saved baseline, and the last expects the ordinary one.
    const struct {
        const char* name;
        DiagnosticReport before, after;
        ComparisonOutcome outcome;
        std::string title;
    } cases[] = {
        {"headroom down", recording(1, 0.1), recording(1, 0.02), ComparisonOutcome::worsened,
         "This check was busier than the saved baseline."},
        {"nothing moved", recording(1, 0.5), recording(1, 0.5), ComparisonOutcome::unchanged,
         "This check is broadly unchanged from the saved baseline."},
        {"thermal up while CPU falls", recording(2, 0.5),
         recording(1, 0.5, 10, 4,
                   [](S& s, int i) {
                       if (i == 0) s.thermal(ThermalCondition::fair);
                   }),
         ComparisonOutcome::inconclusive, "The results against the saved baseline are mixed."},
        {"CPU falls a core", recording(2, 0.5), recording(1, 0.5), ComparisonOutcome::improved,
         "Some recorded resource readings improved."},
    };
    for (const auto& c : cases) {
        // The same pair is compared under both bases, so the expected detail is whatever the
        // default basis gives and the table needs no copy of it.
        const DiagnosticComparison fresh = engine.compare(c.before, c.after, Basis::savedBaseline);
        const DiagnosticComparison followUp = engine.compare(c.before, c.after);
        EXPECT_EQ(fresh.outcome, c.outcome) << c.name;
        EXPECT_EQ(fresh.title, c.title) << c.name;
        EXPECT_EQ(fresh.detail, followUp.detail) << c.name;
    }
    // The gates' titles name no check and stay as they are.
    EXPECT_EQ(engine.compare(recording(1, 0.5, 30), recording(1, 0.5, 61), Basis::savedBaseline).title,
              "There is not enough evidence to compare yet.");
}

// A machine that gives no thermal reading at all: thermal state leaves the comparison only when neither
// recording holds one; a pair where one side could read it and the other could not is still refused.
TEST(Comparison, MachinesWithoutAThermalReading) {
    // Wraps another edit so that a row can combine a missing thermal state with pressure or
    // paging. The thermal state is set first, so an inner edit that sets it would win. The inner
    // edit is captured by value because the returned function outlives the argument, often a
    // temporary.
    const auto unreadable = [](const std::function<void(S&, int)>& edit = {}) {
        return [edit](S& s, int i) {
            s.thermal(ThermalCondition::unavailable);
            if (edit) edit(s, i);
        };
    };
    // Expected last in the detail when neither side reads a thermal state, on refusals as well as
    // verdicts. Rows where at least one side has a reading expect the detail without it.
    const std::string note = " Thermal state was not compared because this computer gives no thermal reading.";
    // With thermal state left out, the remaining readings decide by the same rules: headroom from
    // 0.3 to 0.2 is 10 points lower and counts as worse. The duration and pressure coverage gates
    // also still apply, so 30 s against 61 s is refused here too.
    const struct {
        const char* name;
        DiagnosticReport before, after;
        ComparisonOutcome outcome;
        std::string title;
        std::string detail;
    } cases[] = {
        {"neither side: CPU falls a core", recording(2, 0.5, 10, 4, unreadable()),
         recording(1, 0.5, 10, 4, unreadable()), ComparisonOutcome::improved,
         "Some recorded resource readings improved.",
         "CPU averaged 1.0 fewer cores; memory headroom was unchanged." + resourcesOnly + note},
        {"neither side: headroom down", recording(1, 0.3, 10, 4, unreadable()),
         recording(1, 0.2, 10, 4, unreadable()), ComparisonOutcome::worsened, "The follow-up check was busier.",
         "Memory headroom was 10 points lower; CPU average was unchanged." + note},
        {"neither side: pressure Warning to Normal", recording(1, 0.5, 10, 4, unreadable(incident("Warning"))),
         recording(1, 0.5, 10, 4, unreadable(incident("Normal"))), ComparisonOutcome::improved,
         "Some recorded resource readings improved.",
         "Peak memory pressure was lower; CPU average was unchanged; memory headroom was unchanged." +
             resourcesOnly + note},
        {"neither side: paging starts while CPU falls",
         recording(2, 0.5, 10, 4, unreadable([](S& s, int) { s.swapOut(0); })),
         recording(1, 0.5, 10, 4, unreadable([](S& s, int) { s.swapOut(2 << 20); })),
         ComparisonOutcome::inconclusive, "The follow-up results are mixed.",
         "Some measurements improved while others worsened. Repeat the same workload before drawing a "
         "conclusion." + note},
        {"neither side: nothing moved", recording(1, 0.5, 10, 4, unreadable()),
         recording(1, 0.5, 10, 4, unreadable()), ComparisonOutcome::unchanged,
         "The follow-up check is broadly unchanged.",
         "CPU average was unchanged; memory headroom was unchanged." + note},
        {"neither side, but the durations differ", recording(1, 0.5, 30, 4, unreadable()),
         recording(1, 0.5, 61, 4, unreadable()), ComparisonOutcome::inconclusive,
         "There is not enough evidence to compare yet.",
         "Both checks need CPU, memory and thermal evidence, comparable durations, and the same live/fixture "
         "source." + note},
        {"neither side, pressure missing after", recording(1, 0.5, 10, 4, unreadable(incident())),
         recording(1, 0.5, 10, 4, unreadable(incident("Unknown"))), ComparisonOutcome::inconclusive,
         "Memory-pressure coverage is insufficient.",
         "The recorded CPU differences cannot establish overall improvement while memory-pressure evidence is "
         "missing. Repeat the same task." + note},
        {"only the earlier side reads it", recording(1, 0.5), recording(1, 0.5, 10, 4, unreadable()),
         ComparisonOutcome::inconclusive, "There is not enough evidence to compare yet.",
         "Both checks need CPU, memory and thermal evidence, comparable durations, and the same live/fixture "
         "source."},
        {"only the later side reads it, in one sample", recording(1, 0.5, 10, 4, unreadable()),
         recording(1, 0.5, 10, 4,
                   [](S& s, int i) {
                       // The first sample keeps the nominal state set by complete(). That single
                       // reading is enough to keep thermal state in the comparison, so the pair is
                       // refused and not judged on the other readings alone.
                       if (i > 0) s.thermal(ThermalCondition::unavailable);
                   }),
         ComparisonOutcome::inconclusive, "There is not enough evidence to compare yet.",
         "Both checks need CPU, memory and thermal evidence, comparable durations, and the same live/fixture "
         "source."},
        {"both read it, one side in one sample only", recording(1, 0.5),
         recording(1, 0.5, 10, 4,
                   [](S& s, int i) {
                       // Both sides have a reading, so thermal state cannot be left out, yet one
                       // reading in four samples is too little to compare it with.
                       if (i > 0) s.thermal(ThermalCondition::unavailable);
                   }),
         ComparisonOutcome::inconclusive, "There is not enough evidence to compare yet.",
         "Both checks need CPU, memory and thermal evidence, comparable durations, and the same live/fixture "
         "source."},
    };
    for (const auto& c : cases) {
        const DiagnosticComparison r = engine.compare(c.before, c.after);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.title, c.title) << c.name;
        EXPECT_EQ(r.detail, c.detail) << c.name;
    }
}

// The capital belongs to whichever part comes first, not to a fixed part: headroom is capitalised
// when it leads and stays in lower case behind the thermal part.
TEST(Comparison, DetailStartsWithItsFirstPartCapitalised) {
    // Reports made directly, without a processor series, carry no CPU delta.
    const DiagnosticReport analysed = recording(1, 0.5);
    // Changes a copy of the capture, so analysed stays the same for the next call, and reuses its
    // finding. The samples still hold their CPU values, which shows that the delta is not worked
    // out from them when the series is empty.
    auto withoutSeries = [&](double headroom) {
        DiagnosticCapture c = analysed.capture();
        for (auto& s : c.samples)
            s.memoryHeadroomRatio = headroom;
        return DiagnosticReport(c, analysed.finding(), {});
    };
    // From 0.52 to 0.5 is 2 points, under the 8 that would change the outcome, so the text reports
    // a move while the outcome stays unchanged.
    const DiagnosticComparison lower = engine.compare(withoutSeries(0.52), withoutSeries(0.5));
    EXPECT_EQ(lower.outcome, ComparisonOutcome::unchanged);
    EXPECT_EQ(lower.detail, "Memory headroom was 2 points lower.");
    EXPECT_EQ(lower.cpuDelta, std::nullopt);
    // Headroom is worded in whole points: 0.01 gives 1 point, in the singular, while 0.004 is less
    // than half a point and reads as unchanged.
    EXPECT_EQ(engine.compare(withoutSeries(0.5), withoutSeries(0.51)).detail, "Memory headroom was 1 point higher.");
    EXPECT_EQ(engine.compare(withoutSeries(0.5), withoutSeries(0.504)).detail, "Memory headroom was unchanged.");

    // All samples before are fair and all after are nominal, and neither report has a series. The
    // thermal part therefore leads, and the improvement still ends with the resources sentence.
    const DiagnosticComparison thermal = engine.compare(
        DiagnosticReport(
            recording(1, 0.5, 10, 4, [](S& s, int) { s.thermal(ThermalCondition::fair); }).capture(),
            analysed.finding(), {}),
        DiagnosticReport(analysed.capture(), analysed.finding(), {}));
    EXPECT_EQ(thermal.detail, "The peak thermal state was lower; memory headroom was unchanged." + resourcesOnly);
}

} // namespace
} // namespace pv
