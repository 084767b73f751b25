/*
 * Checks the rules around a diagnosis recording: how long it runs, when a follow-up may start, how
 * recent runs are kept and merged, and what the menu line says. The rules are called as static
 * functions on plain values, so nothing is recorded and each case is a set of inputs with its
 * expected result. The last test covers date formatting and changes the time zone of the whole
 * process while it runs.
 */
#include "diagnosis/diagnosis_workflow.hpp"

#include "diagnosis_samples.hpp"
#include "common/date_text.hpp"
#include "diagnosis/diagnostic_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

using test::at;
using test::S;

// The samples may be left out because the list tests tell runs apart by their start and end alone.
DiagnosticCapture captureOf(double start, double end, std::vector<SystemSample> samples = {}) {
    DiagnosticCapture capture;
    capture.startedAt = at(start);
    capture.endedAt = at(end);
    capture.samples = std::move(samples);
    return capture;
}

FollowUpEvidence followUpLasting(double seconds, int samples) {
    std::vector<SystemSample> taken;
    // Samples are spaced evenly over the baseline: 2.5 s with 3 samples gives 0, 1.25 and 2.5 s.
    // std::max avoids a division by zero for a single sample.
    for (int i = 0; i < samples; ++i) taken.push_back(S(seconds * i / std::max(1, samples - 1)).cpu(1).sample());
    return FollowUpEvidence(FollowUpBaseline(at(0), at(seconds), taken, false), "open mail", ReportedChange::none,
                            "", true, ReportedOutcome::notAssessed);
}

TEST(DiagnosisWorkflow, LengthOfEveryKindOfRecording) {
    EXPECT_EQ(enumText(CaptureLength::quick), "15 sec");
    EXPECT_EQ(enumText(CaptureLength::standard), "2 min");
    EXPECT_EQ(DiagnosisWorkflow::recordingSeconds(CaptureLength::quick, false, std::nullopt), 15);
    EXPECT_EQ(DiagnosisWorkflow::recordingSeconds(CaptureLength::standard, false, std::nullopt), 120);
    // A marker records 30 s whatever the selected length.
    EXPECT_EQ(DiagnosisWorkflow::recordingSeconds(CaptureLength::standard, true, std::nullopt), 30);
    // A follow-up repeats its baseline, within 3...120 s, marker or not.
    EXPECT_EQ(DiagnosisWorkflow::recordingSeconds(CaptureLength::quick, false, followUpLasting(200, 3)), 120);
    // The marker alone would give 30 s, so a result of 3 shows that the follow-up takes
    // precedence, with its 2.5 s raised to the lower bound.
    EXPECT_EQ(DiagnosisWorkflow::recordingSeconds(CaptureLength::quick, true, followUpLasting(2.5, 3)), 3);
    // A length inside the bounds is kept as it is, whatever length is selected.
    EXPECT_EQ(DiagnosisWorkflow::recordingSeconds(CaptureLength::standard, false, followUpLasting(42, 3)), 42);
}

TEST(DiagnosisWorkflow, FanCheckTakesTheLongLengthFromSixtySeconds) {
    // The limit is inclusive: 59.9 s still gets the short check and 60 s the long one. Zero falls
    // to the short check as well.
    EXPECT_EQ(DiagnosisWorkflow::fanCheckLength(59.9), CaptureLength::quick);
    EXPECT_EQ(DiagnosisWorkflow::fanCheckLength(60), CaptureLength::standard);
    EXPECT_EQ(DiagnosisWorkflow::fanCheckLength(0), CaptureLength::quick);
}

TEST(DiagnosisWorkflow, FollowUpGuardsAndBaselineBounds) {
    struct Case {
        bool shown, recording, confirmed;
        const char* task;
        bool taken;
    };
    // Only the first case is accepted. Each of the others changes one input from it, so a failure
    // points to a single guard. A task made of blanks, tabs and newlines counts as empty.
    for (const Case& c : {Case{true, false, true, "open mail", true}, Case{false, false, true, "open mail", false},
                          Case{true, true, true, "open mail", false}, Case{true, false, false, "open mail", false},
                          Case{true, false, true, " \t\n ", false}, Case{true, false, true, "", false}})
        EXPECT_EQ(DiagnosisWorkflow::followUpRequested(c.shown, c.recording, c.confirmed, c.task), c.taken)
            << c.task;

    // A baseline needs at least 3 s and two samples. The first call sits on both limits, and each
    // of the next two breaks just one of them.
    EXPECT_TRUE(DiagnosisWorkflow::followUpBaselineUsable(followUpLasting(3, 2).baseline));
    EXPECT_FALSE(DiagnosisWorkflow::followUpBaselineUsable(followUpLasting(2.5, 3).baseline));
    EXPECT_FALSE(DiagnosisWorkflow::followUpBaselineUsable(followUpLasting(10, 1).baseline));
}

TEST(DiagnosisWorkflow, RecentRunsKeepTheTenNewestAndMergeStoredRunsBehind) {
    const DiagnosticEngine engine;
    std::vector<DiagnosticReport> recent;
    // Eleven runs go in, oldest first, with starts from 0 to 1000. Each new one is placed in
    // front, so the run that started at 0 drops off the end.
    for (int i = 0; i < 11; ++i) DiagnosisWorkflow::insertRecent(recent, engine.analyze(captureOf(i * 100, i * 100 + 15)));
    // ASSERT ends the test on a wrong size, so front() and back() are not called on an empty list.
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front().capture().startedAt, at(1000));
    EXPECT_EQ(recent.back().capture().startedAt, at(100));

    // Two runs of this session, then stored runs: the one already held is not doubled, the list stays ten.
    std::vector<DiagnosticReport> session{engine.analyze(captureOf(5000, 5015)), engine.analyze(captureOf(900, 915))};
    // The session's two runs come first in their own order. The stored list, 1000 down to 100,
    // already holds 900, so nine of its runs are new; that makes eleven, and the cut to ten drops
    // the oldest.
    const auto merged = DiagnosisWorkflow::mergedRecent(session, recent);
    ASSERT_EQ(merged.size(), 10u);
    EXPECT_EQ(merged[0].capture().startedAt, at(5000));
    EXPECT_EQ(merged[1].capture().startedAt, at(900));
    EXPECT_EQ(merged[2].capture().startedAt, at(1000));
    EXPECT_EQ(merged[3].capture().startedAt, at(800));

    // A run is found by its start and its end together.
    EXPECT_EQ(DiagnosisWorkflow::recentIndex(merged, captureOf(800, 815)), 3u);
    EXPECT_FALSE(DiagnosisWorkflow::recentIndex(merged, captureOf(800, 816)));
}

TEST(DiagnosisWorkflow, MenuStatusTable) {
    using M = DiagnosisWorkflow::MenuState;
    // The percentage is cut, not rounded: 0.29 * 100 is slightly below 29 in floating point and
    // shows as 28, and 0.999 shows as 99.
    EXPECT_EQ(DiagnosisWorkflow::menuStatus(M{true, 0.29, false, {}}), "Recording diagnosis \u00B7 28%");
    EXPECT_EQ(DiagnosisWorkflow::menuStatus(M{true, 0.999, false, {}}), "Recording diagnosis \u00B7 99%");
    // While a recording runs, its progress hides both the attention flag and the date of the last
    // run.
    EXPECT_EQ(DiagnosisWorkflow::menuStatus(M{true, 1, true, at(0)}), "Recording diagnosis \u00B7 100%");
    // Converting NaN to an integer is undefined in C++, so it has to be handled before the cut; 0%
    // is expected.
    EXPECT_EQ(DiagnosisWorkflow::menuStatus(M{true, std::nan(""), false, {}}), "Recording diagnosis \u00B7 0%");
    // With no recording running, the attention flag goes before the date.
    EXPECT_EQ(DiagnosisWorkflow::menuStatus(M{false, 1, true, at(0)}), "Last diagnosis needs attention");
    EXPECT_EQ(DiagnosisWorkflow::menuStatus(M{false, 1, false, {}}), "No diagnosis recorded yet");
    EXPECT_EQ(DiagnosisWorkflow::menuStatus(M{false, 0, false, at(0)}),
              "Last diagnosis " + date_text::mediumDateShortTime(at(0)));
}

TEST(DateText, AbbreviatedDateAndShortTimeInTheGivenLocaleAndZone) {
    const char* previous = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string kept = previous ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2026-09-18 17:20:00 UTC.
    const Date date = Date::fromUnix(1789752000);
    const std::string english = date_text::format(date, date_text::Style::medium, date_text::Style::shortStyle, "en_US");
    // Checked in pieces so the test does not depend on which kind of space stands before PM.
    EXPECT_EQ(english.substr(0, 13), "Sep 18, 2026,");
    EXPECT_NE(english.find("5:20"), std::string::npos) << english;
    EXPECT_NE(english.find("PM"), std::string::npos) << english;
    const std::string german = date_text::format(date, date_text::Style::medium, date_text::Style::shortStyle, "de_DE");
    EXPECT_EQ(german, "18.09.2026, 17:20");
    // An infinite date has no calendar form, and an empty text is expected for it.
    EXPECT_EQ(date_text::format(Date{std::numeric_limits<double>::infinity()}, date_text::Style::medium,
                                date_text::Style::shortStyle, "en_US"),
              "");
    // An unset TZ is not the same as an empty one, so it is removed again if it was absent. The
    // EXPECT checks above do not leave the test on failure, so this is still reached.
    if (previous) ::setenv("TZ", kept.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
}

} // namespace
} // namespace pv
