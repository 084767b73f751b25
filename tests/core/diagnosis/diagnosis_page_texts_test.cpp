// The Diagnose page's derived texts: the recent-run entries and their checkmark, the counts in titles, the
// start button, the baseline notice and the recording's percentage.

#include "diagnosis/diagnosis_page_texts.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis_samples.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using test::at;
using test::S;

DiagnosticReport reportAt(double start) {
    return DiagnosticEngine().analyze(
        test::capture(at(start), at(start + 15), {S(start).cpu(0.5), S(start + 15).cpu(0.5)}));
}

TEST(DiagnosisPageTexts, ARecentRunNamesItsStartAndHeadlineAndOnlyTheOpenOneIsChecked) {
    const DiagnosticReport run = reportAt(0);
    const std::string entry = DiagnosisPageTexts::recentRunEntry(run, "en_US");
    // 800,000,000 s after 2001-01-01 is 2026-05-09 06:13:20 UTC.
    EXPECT_EQ(entry, "May 9, 2026, 6:13:20\u202f"
                     "AM \u00b7 " +
                         run.rootCauseAnalysis().headline());
    EXPECT_TRUE(DiagnosisPageTexts::isOpenRun(run, &run));
    const DiagnosticReport other = reportAt(60);
    EXPECT_FALSE(DiagnosisPageTexts::isOpenRun(run, &other));
    EXPECT_FALSE(DiagnosisPageTexts::isOpenRun(run, nullptr));
}

// Two slow moments marked in the first minutes after launch: both captures begin with the same buffered
// first sample, yet each run is labelled by its own mark and only the open one is checked.
TEST(DiagnosisPageTexts, MarkedRunsWhoseEvidenceStartsAlikeStayApart) {
    const auto marked = [](double mark) {
        DiagnosticCapture c = test::capture(at(0), at(mark + 10), {S(0).cpu(0.5), S(mark + 10).cpu(0.5)});
        c.marker = IncidentMarker(at(mark), "typing", std::nullopt);
        return DiagnosticEngine().analyze(std::move(c));
    };
    const DiagnosticReport first = marked(30);
    const DiagnosticReport second = marked(75);
    ASSERT_EQ(first.capture().startedAt, second.capture().startedAt);
    EXPECT_TRUE(DiagnosisPageTexts::recentRunEntry(first, "en_US").starts_with("May 9, 2026, 6:13:50\u202f" "AM \u00b7 "));
    EXPECT_TRUE(DiagnosisPageTexts::recentRunEntry(second, "en_US").starts_with("May 9, 2026, 6:14:35\u202f" "AM \u00b7 "));
    EXPECT_TRUE(DiagnosisPageTexts::isOpenRun(second, &second));
    EXPECT_FALSE(DiagnosisPageTexts::isOpenRun(first, &second));
}

TEST(DiagnosisPageTexts, CountsLengthsAndTheBaselineNotice) {
    EXPECT_EQ(DiagnosisPageTexts::recentRunsTitle(0), "Recent runs (0)");
    EXPECT_EQ(DiagnosisPageTexts::recentRunsTitle(10), "Recent runs (10)");
    EXPECT_EQ(DiagnosisPageTexts::deleteRunsButton(7), "Delete 7 saved runs");
    EXPECT_EQ(DiagnosisPageTexts::deleteRunsButton(1), "Delete 1 saved run");
    EXPECT_EQ(DiagnosisPageTexts::startButton(CaptureLength::standard), "start 2 min check");
    EXPECT_EQ(DiagnosisPageTexts::startButtonLabel(CaptureLength::quick), "Start 15 sec check");
    EXPECT_EQ(DiagnosisPageTexts::baselineNotice(reportAt(0), "en_US"),
              "This check will compare with your saved baseline from May 9, 2026, 6:13\u202f"
              "AM. Use a similar "
              "workload for a meaningful comparison.");
}

TEST(DiagnosisPageTexts, ProgressIsAWholePercentageInTheLocale) {
    EXPECT_EQ(DiagnosisPageTexts::progress(0, "en_US"), "0%");
    EXPECT_EQ(DiagnosisPageTexts::progress(0.5, "en_US"), "50%");
    EXPECT_EQ(DiagnosisPageTexts::progress(1, "en_US"), "100%");
    EXPECT_EQ(DiagnosisPageTexts::progress(0.5, "fr_FR"), "50\u00a0%");
}

} // namespace
} // namespace pv
