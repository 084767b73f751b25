// The report page's derived texts: lengths, the baseline test and title, the method note, the slow-moment
// count and lines, and the RESULT band's sentences.

#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/report_texts.hpp"
#include "diagnosis_samples.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv {
namespace {

using test::at;
using test::S;

// There are no samples, so a text can draw only on the start and end dates. Negative seconds put
// the end before the start, which the length cases need.
DiagnosticCapture lasting(double seconds) {
    return test::capture(at(0), at(seconds), {});
}

// Wraps a capture in a report without running the engine, so each test sets the evidence itself.
// The rest of the finding keeps its defaults.
DiagnosticReport reportOf(DiagnosticCapture capture, std::vector<EvidenceItem> evidence = {}) {
    DiagnosticFinding finding;
    finding.evidence = std::move(evidence);
    return DiagnosticReport(std::move(capture), std::move(finding), {});
}

// The label fills the first two fields and only the last flag varies. Items passed with false are
// the ones the method note lists as unavailable.
EvidenceItem item(std::string label, bool available) {
    return EvidenceItem{label, label, "value", true, available};
}

TEST(ReportTexts, LengthsRoundHalvesAwayAndDropTheRestOfAMinute) {
    // Used as a start date, this makes the whole duration NaN, which has to come out as zero
    // seconds.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        DiagnosticCapture capture;
        const char* label;
        const char* adjective;
    };
    // Rounding to whole seconds comes first and the choice of unit second: 59.4 gives 59 and stays
    // in seconds, 59.5 gives 60 and becomes one minute. Minutes are then cut, not rounded, so
    // 119.4 becomes 119 s and 1 minute, while 119.5 becomes 120 s and 2 minutes.
    const Case cases[] = {
        {lasting(14.6), "15 sec capture", "15-second"},
        {lasting(59.4), "59 sec capture", "59-second"},
        {lasting(59.5), "1 min capture", "1-minute"},
        {lasting(90), "1 min capture", "1-minute"},
        {lasting(119.4), "1 min capture", "1-minute"},
        {lasting(119.5), "2 min capture", "2-minute"},
        {lasting(120), "2 min capture", "2-minute"},
        {lasting(179), "2 min capture", "2-minute"},
        {lasting(-30), "0 sec capture", "0-second"},
        {test::capture(Date{nan}, at(10), {}), "0 sec capture", "0-second"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportTexts::durationLabel(c.capture), c.label) << c.capture.duration();
        EXPECT_EQ(ReportTexts::durationAdjective(c.capture), c.adjective) << c.capture.duration();
    }
}

TEST(ReportTexts, TheSavedBaselineIsKnownByItsStartAndEndOnly) {
    // The samples differ from those of sameDates in time, number and CPU value, so a match can
    // come only from the two dates.
    const DiagnosticCapture shown = test::capture(at(0), at(30), {S(0).cpu(1), S(15).cpu(2)});
    const auto sameDates = reportOf(test::capture(at(0), at(30), {S(5).cpu(7)}));
    const auto otherEnd = reportOf(test::capture(at(0), at(31), {}));
    const auto otherStart = reportOf(test::capture(at(1), at(30), {}));

    // A null pointer stands for no saved baseline: there is no match, and the button offers a
    // first save instead of a replacement.
    EXPECT_FALSE(ReportTexts::isSavedBaseline(shown, nullptr));
    EXPECT_EQ(ReportTexts::baselineButtonTitle(shown, nullptr), "Save as known-good baseline");
    EXPECT_TRUE(ReportTexts::isSavedBaseline(shown, &sameDates));
    EXPECT_EQ(ReportTexts::baselineButtonTitle(shown, &sameDates), "Saved as known-good baseline");
    // Each of these is one second off at one end only, so a comparison of just the start or just
    // the end would fail here.
    for (const DiagnosticReport* other : {&otherEnd, &otherStart}) {
        EXPECT_FALSE(ReportTexts::isSavedBaseline(shown, other));
        EXPECT_EQ(ReportTexts::baselineButtonTitle(shown, other), "Replace known-good baseline");
    }
}

TEST(ReportTexts, MethodNoteAddsSamplerPeakAndMissingItemsOnlyWhenThereAreSome) {
    // All items are available and no sample sets an observer reading, so both optional sentences
    // must drop out without leaving a gap.
    const auto plain = reportOf(test::capture(at(0), at(120), {S(0).cpu(1), S(60).cpu(1), S(120).cpu(1)}),
                                {item("CPU", true), item("Memory", true), item("Swap", true), item("Disk", true)});
    EXPECT_EQ(ReportTexts::methodNote(plain, "en_US"),
              "3 local samples over 2 min capture. PulseVorix reads system counters and does not change "
              "processes, files or settings. A repeated pattern raises confidence; a single comparison shows "
              "correlation, not proof of causation.");

    // The peak is the largest reading, 1.256 rounded to 1.26. The sample at 10 s sets no observer
    // reading but still counts among the 3 samples. Unavailable labels keep the evidence order,
    // with Memory skipped between A and B.
    const auto limited = reportOf(test::capture(at(0), at(14.6), {S(0).observer(0.031), S(5).observer(1.256), S(10)}),
                                  {item("A", false), item("Memory", true), item("B", false)});
    const std::string note = ReportTexts::methodNote(limited, "en_US");
    EXPECT_EQ(note, "3 local samples over 15 sec capture. PulseVorix reads system counters and does not change "
                    "processes, files or settings. Peak observed sampler load was 1.26 CPU cores. Unavailable in "
                    "this check: A, B. A repeated pattern raises confidence; a single comparison shows "
                    "correlation, not proof of causation.");
    // The locale changes the decimal sign; the words around it stay English.
    EXPECT_NE(ReportTexts::methodNote(limited, "de_DE").find("was 1,26 CPU cores."), std::string::npos);
    const auto single = reportOf(test::capture(at(0), at(3), {S(0).cpu(1)}), {item("CPU", true)});
    EXPECT_TRUE(ReportTexts::methodNote(single, "en_US").starts_with("1 local sample over 3 sec capture."));
}

TEST(ReportTexts, PrecedingObservationsCountEverySampleAtOrBeforeTheMarker) {
    // Out of order, with a duplicate timestamp and one equal to the marker.
    const auto capture = test::capture(at(0), at(40), {S(20), S(5), S(10), S(10), S(30), S(0)});
    struct Case {
        double marker;
        std::int64_t count;
    };
    // With the marker at 10, the samples at 5, 10, 10 and 0 make 4: both duplicates count and so
    // does equality. A count that stopped at the first later sample would give 0, because 20 comes
    // first in the list.
    for (const Case c : {Case{-1, 0}, Case{0, 1}, Case{10, 4}, Case{12, 4}, Case{30, 6}, Case{99, 6}})
        EXPECT_EQ(ReportTexts::precedingObservations(capture, at(c.marker)), c.count) << c.marker;

    // The stored wording "Whole Mac felt slow" is shown with "computer", while "Typing lag" below
    // passes through unchanged. A marker before the first sample is reported with a count of 0.
    const IncidentMarker before(at(-1), "Whole Mac felt slow", std::nullopt);
    EXPECT_EQ(ReportTexts::markerReport(capture, before),
              "You reported: Whole computer felt slow. 0 preceding observations retained; earlier gaps cannot be "
              "reconstructed.");
    const IncidentMarker typed(at(10), "Typing lag", std::nullopt);
    EXPECT_EQ(ReportTexts::markerReport(capture, typed),
              "You reported: Typing lag. 4 preceding observations retained; earlier gaps cannot be reconstructed.");
    const IncidentMarker first(at(0), "Typing lag", std::nullopt);
    EXPECT_EQ(ReportTexts::markerReport(capture, first),
              "You reported: Typing lag. 1 preceding observation retained; earlier gaps cannot be reconstructed.");
}

// Dates are written in UTC here (the test environment pins the zone); 800000000 s after 2001 is
// 2026-05-09 06:13:20 UTC.
TEST(ReportTexts, DatesUseTheAbbreviatedDateAndStandardOrShortenedTime) {
    // The end is 95 s after 06:13:20, so 06:14:55, and the length is cut to 1 minute. The date
    // appears once, since the end shows only its time.
    const auto capture = test::capture(at(0), at(95), {});
    EXPECT_EQ(ReportTexts::recordedLine(capture, "de_DE"),
              "Recorded 09.05.2026, 06:13:20 \u2013 06:14:55 \u00b7 1 min capture \u00b7 saved capture");
    // The two checks leave out the character between the seconds and AM, because locale data may
    // supply a narrow no-break space there instead of a plain one.
    const std::string english = ReportTexts::recordedLine(capture, "en_US");
    EXPECT_EQ(english.rfind("Recorded May 9, 2026, 6:13:20", 0), 0u) << english;
    EXPECT_NE(english.find("AM \u2013 6:14:55"), std::string::npos) << english;

    // The marker and the app observation have separate times, 50 s and 48 s after the start. The
    // foreground line must show the observation's 06:14:08, not the marker's 06:14:10.
    const IncidentMarker marker(at(50), "Typing lag", ForegroundEvidence("Editor", std::nullopt, at(48)));
    EXPECT_EQ(ReportTexts::markerTime(marker, "de_DE"), "Slow moment marked at 06:14:10");
    EXPECT_EQ(ReportTexts::foregroundLine(*marker.foreground, "de_DE"),
              "Last external app observed: Editor, at 06:14:08. This is context, not proof of the cause.");

    // The flag selects the wording: true adds the start date with a time without seconds, false
    // leaves the date out. The length follows the same rounding as the labels.
    EXPECT_EQ(ReportTexts::comparisonCaption(lasting(59.5), true, "de_DE"),
              "Compared with your saved 1-minute capture from 09.05.2026, 06:13. Different workloads can make "
              "this inconclusive.");
    EXPECT_EQ(ReportTexts::comparisonCaption(lasting(59.4), false, "de_DE"),
              "Compared with the 59-second baseline. Correlation does not prove that the action alone caused the "
              "change.");
}

TEST(ReportTexts, FollowUpSentencesShowTheDeclaredChangeAndTheReportedSymptom) {
    FollowUpEvidence other({}, "Open the project", ReportedChange::other, "Closed the browser", true,
                           ReportedOutcome::worse);
    EXPECT_EQ(ReportTexts::taskLine(other), "Task: Open the project");
    EXPECT_EQ(ReportTexts::declaredChange(other),
              "Declared change: Another change \u00b7 Closed the browser. PulseVorix did not perform or verify this "
              "change.");
    EXPECT_EQ(ReportTexts::reportedSymptom(other),
              "Your reported symptom: Felt worse. This is separate from the measured resource and app-service "
              "results.");

    // An empty detail must take the middle dot with it, so the sentence ends right after the
    // change.
    const FollowUpEvidence cooled({}, "Build", ReportedChange::cooled, "", true, ReportedOutcome::notAssessed);
    EXPECT_EQ(ReportTexts::declaredChange(cooled),
              "Declared change: Let the computer cool. PulseVorix did not perform or verify this change.");
    EXPECT_EQ(ReportTexts::reportedSymptom(cooled).rfind("Your reported symptom: Not assessed.", 0), 0u);

    EXPECT_EQ(ReportTexts::resultSubtitle(true), "Against your saved baseline");
    EXPECT_EQ(ReportTexts::resultSubtitle(false), "Resources, app response and your reported symptom");
}

TEST(ReportTexts, ChartPeakIsTheLargestValueWithOneDigit) {
    // An empty series has no maximum and reads as zero.
    EXPECT_EQ(ReportTexts::chartPeak({}, "en_US"), "Peak 0.0 cores");
    EXPECT_EQ(ReportTexts::chartPeak({0.5, 3.26, 2}, "en_US"), "Peak 3.3 cores");
    EXPECT_EQ(ReportTexts::chartPeak({0.5, 3.26, 2}, "de_DE"), "Peak 3,3 cores");
}

TEST(ReportTexts, EngineReportsGiveAMethodNoteThatNamesTheirUnavailableItems) {
    // A capture without swap or disk readings: the engine marks those items unavailable.
    const auto report = DiagnosticEngine().analyze(test::capture(at(0), at(30), {S(0).cpu(1), S(15).cpu(1)}));
    // Rebuilds the list from the engine's own evidence, in its order, so the test does not depend
    // on which labels the engine uses.
    std::string missing;
    for (const auto& e : report.finding().evidence)
        if (!e.isAvailable) missing += (missing.empty() ? "" : ", ") + e.label;
    // Without an unavailable item there would be no such sentence to search for.
    ASSERT_FALSE(missing.empty());
    EXPECT_NE(ReportTexts::methodNote(report, "en_US").find("Unavailable in this check: " + missing + "."),
              std::string::npos);
}

} // namespace
} // namespace pv
