// The report page as a person sees it: which sections show under which conditions, what each control
// fires, the outcome picker, the bands' arrangement at narrow widths, and the processor chart's geometry.

#include "../../core/diagnosis/diagnosis_samples.hpp"
#include "offscreen_application.hpp"

#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/diagnostic_fixtures.hpp"
#include "diagnosis/follow_up_comparison.hpp"
#include "diagnosis/report_look.hpp"
#include "diagnosis/report_view.hpp"
#include "diagnosis/sparkline.hpp"
#include "diagnosis/triage_band.hpp"
#include "records/responsiveness_summary.hpp"
#include "scoped_locale.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/fitting_row.hpp"
#include "widgets/text_line.hpp"
#include "widgets/tinted_display.hpp"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

namespace pv::test {
namespace {

using Page = OffscreenApplicationTest;

// Shared by the whole file. Since it is const, a test can only call const members such as analyze
// and compare on it, so no test can change it for the next one.
const DiagnosticEngine engine;

// Two samples around a slow moment at 50 s with a busy "Builder" workload: its explanation names it.
DiagnosticCapture busyMarked(bool foreground = false) {
    // The two samples run at 6.4 and 7 of 8 logical CPUs, that is 80 and 87.5 percent. The second
    // sample sits exactly on the marker's time, and the workload hangs on that sample alone.
    DiagnosticCapture c = capture(0, 100, {S(49).cpu(6.4).logicalCPUs(8),
                                           S(50).cpu(7).logicalCPUs(8).workload(workload("w", "Builder", 0.5))});
    // The foreground evidence is dated 48, two seconds before the marker, so the page can speak of
    // the last app seen before the report. Without the flag the optional stays empty and the
    // marker itself remains.
    c.marker = IncidentMarker(at(50), "Typing lag",
                              foreground ? std::optional(ForegroundEvidence("Editor", std::nullopt, at(48)))
                                         : std::nullopt);
    return c;
}

// Each capture lasts 30 seconds, and shifting start is how tests get a different run with the same
// shape: calm(-100) covers -100 to -70 and so ends before calm() begins at 0.
DiagnosticCapture calm(double start = 0) {
    return capture(start, start + 30, {S(start).complete(0.4), S(start + 15).complete(0.5)});
}

DiagnosticCapture followedUp(ReportedOutcome outcome, std::string detail = "Closed the browser") {
    // The repeat covers 200 to 230 while its embedded baseline covers 0 to 30, so the two never
    // overlap. Any test needing a different reference passes it to the page separately.
    DiagnosticCapture c = calm(200);
    c.followUp = FollowUpEvidence(FollowUpBaseline(calm(0)), "Open the project", ReportedChange::other, detail, true,
                                  outcome);
    return c;
}

struct Counts {
    std::map<std::string, int> fired;
    std::vector<ReportedOutcome> outcomes;
    // The callbacks capture this, so a Counts object must stay at the same address for as long as
    // a page holds its actions. The order of the entries is the order of the fields in Actions:
    // save, verify, inspect, outcome, new check.
    ReportView::Actions actions() {
        return {[this] { ++fired["save"]; }, [this] { ++fired["verify"]; }, [this] { ++fired["inspect"]; },
                [this](ReportedOutcome o) { outcomes.push_back(o); }, [this] { ++fired["new"]; }};
    }
};

// The page laid out in a window of `width`.
struct Shown {
    // Declared ahead of view because view's initializer calls counts.actions(), and members are
    // built in declaration order. It is also destroyed after the view, so the callbacks never
    // outlive what they write to.
    Counts counts;
    ReportView view{counts.actions()};
    // Filled only by the constructor that takes a capture. It keeps the analysed report beside the
    // page, both for drawing and for tests that read the expected texts from it. With the other
    // constructor the caller keeps the reports.
    std::optional<DiagnosticReport> owned;
    explicit Shown(const ReportView::Inputs& inputs, int width = 1100) { place(inputs, width); }
    // A plain recording: no reference, no saved baseline.
    explicit Shown(const DiagnosticCapture& capture, int width = 1100) : owned(engine.analyze(capture)) {
        place({*owned}, width);
    }
    // Puts the contents in before sizing and showing, then runs the event loop once so that
    // pending layout work is done before a test reads geometry or visibility.
    void place(const ReportView::Inputs& inputs, int width) {
        pulseTheme(&view);
        view.show(inputs);
        view.resize(width, 900);
        // ReportView::show(inputs) hides the inherited show(), so the widget's own version has to
        // be named explicitly.
        view.QWidget::show();
        QCoreApplication::processEvents();
    }
    bool shows(const QString& text) const { return view.shownTexts().contains(text); }
    // Matches a prefix, for lines whose ending varies, such as a time of day, while shows() needs
    // the whole text to be equal.
    bool showsStart(const QString& start) const {
        for (const QString& t : view.shownTexts())
            if (t.startsWith(start)) return true;
        return false;
    }
};

bool visible(const QWidget* w) {
    // A null pointer counts as not visible, so a section that was never built and one that is
    // hidden give the same answer. isVisibleTo asks whether the widget would show whenever its
    // window does, so the result does not depend on the window being on screen.
    return w && w->isVisibleTo(w->window());
}

TEST_F(Page, SectionsShowExactlyUnderTheirConditions) {
    {
        // The built-in preview: its notice, the ordinary recorded line, no marker, no responsiveness.
        Shown fixture(DiagnosticFixtures::temporaryBuildCapture());
        EXPECT_TRUE(visible(fixture.view.previewNotice()));
        EXPECT_TRUE(fixture.shows("Preview evidence \u2014 no live machine data"));
        // The en dash between spaces singles out the recorded time range. The test checks its
        // start and end only, because the times in between depend on the clock and locale.
        const QStringList recorded = fixture.view.shownTexts().filter(QString::fromUtf8(" \u2013 "));
        ASSERT_EQ(recorded.size(), 1);
        EXPECT_TRUE(recorded.first().startsWith("Recorded "));
        EXPECT_TRUE(recorded.first().endsWith(QString::fromUtf8(" \u00b7 2 min capture \u00b7 saved capture")));
        EXPECT_EQ(fixture.view.markerBlock(), nullptr);
        EXPECT_EQ(fixture.view.responsivenessCard(), nullptr);
        EXPECT_FALSE(fixture.view.baselineButton()->isEnabled());
    }
    {
        // A live slow moment without foreground evidence: the marker block without its foreground line.
        Shown marked(busyMarked(false));
        EXPECT_EQ(marked.view.previewNotice(), nullptr);
        ASSERT_TRUE(visible(marked.view.markerBlock()));
        EXPECT_EQ(marked.view.foregroundLine(), nullptr);
        // Both samples count as preceding, at 49 and at 50 seconds: the one taken at the very
        // moment of the marker is included.
        EXPECT_TRUE(marked.showsStart("You reported: Typing lag. 2 preceding observations retained"));
        EXPECT_TRUE(marked.view.baselineButton()->isEnabled());
    }
    {
        Shown withForeground(busyMarked(true));
        ASSERT_TRUE(visible(withForeground.view.foregroundLine()));
        EXPECT_TRUE(withForeground.showsStart("Last external app observed: Editor, at "));
    }
    // RESULT needs both a reference and a comparison.
    const DiagnosticReport before = engine.analyze(calm(-100));
    const DiagnosticReport after = engine.analyze(calm());
    const DiagnosticComparison comparison = engine.compare(before, after);
    // The braces fill report, reference, comparison and the flag that says the reference is the
    // saved baseline. Each page is a temporary that lives to the end of its statement, so the band
    // pointer must be used within the same expression.
    EXPECT_EQ(Shown({after, &before, nullptr, true}).view.resultBand(), nullptr);
    EXPECT_EQ(Shown({after, nullptr, &comparison, true}).view.resultBand(), nullptr);
    EXPECT_TRUE(visible(Shown({after, &before, &comparison, true}).view.resultBand()));

    // One sample with responsiveness evidence is enough for the card.
    DiagnosticCapture responsive = calm();
    ResponsivenessEvidence r;
    r.heartbeatCount = 3;
    // Only the second sample gets evidence and the first has none, which is the smallest case that
    // must bring up the card.
    responsive.samples[1].responsiveness = r;
    Shown card(responsive);
    ASSERT_TRUE(visible(card.view.responsivenessCard()));
    // The expected text comes from the same summary function on the same capture, so a change of
    // wording there does not break this test.
    EXPECT_TRUE(card.shows(QString::fromUtf8(ResponsivenessSummary::analyze(responsive).details.c_str())));
}

DisclosureGroup* groupTitled(const ReportView& view, const QString& title) {
    // Walks all descendant widgets and picks groups by their C++ type, returning the first whose
    // toggle has exactly this title. Null means no such group, and callers use that as a result,
    // so they must check it before dereferencing.
    for (QWidget* w : view.findChildren<QWidget*>())
        if (auto* group = dynamic_cast<DisclosureGroup*>(w); group && group->toggle()->text() == title) return group;
    return nullptr;
}

TEST_F(Page, WhyDetailsListEveryDomainOnceOpenedAndStayOpenForTheSameCapture) {
    Shown page(calm());
    const DiagnosticReport& report = *page.owned;
    const RootCauseAnalysis& analysis = report.rootCauseAnalysis();
    DisclosureGroup* all = groupTitled(page.view, "All measured domains and workload contributors");
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->isExpanded());
    // While the group is closed its contents must not be among the shown texts. Without this
    // check, the assertions after the click could pass on text that was there all along.
    EXPECT_FALSE(page.showsStart("Assessment across "));
    QTest::mouseClick(all->toggle(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.shows(QString("Assessment across %1 evidence domains").arg(analysis.assessments.size())));
    // Runs over the report's own assessments, so a domain added to the engine is covered without
    // editing the test. Each needs its title, its raw status and a nested group for its evidence
    // limits.
    for (const CauseAssessment& a : analysis.assessments) {
        EXPECT_TRUE(page.shows(QString::fromStdString(a.title)));
        EXPECT_TRUE(page.shows(QString::fromUtf8(rawValue(a.status).data())));
        EXPECT_NE(groupTitled(page.view, QString::fromStdString(a.title) + QString::fromUtf8(" \u00b7 evidence limits")),
                  nullptr);
    }
    // The sentence checked next belongs to the state without contributors, so the test stops here
    // if the calm capture ever produces one.
    ASSERT_TRUE(analysis.contributors.empty());
    EXPECT_TRUE(page.shows("No positive readable process CPU rows were captured. This does not prove that every "
                           "process was idle."));

    // The same capture drawn again keeps the group open; another capture starts closed.
    page.view.show({report});
    // The group is looked up afresh because drawing the page can replace its widgets, and the
    // pointer taken before the redraw may no longer be valid.
    EXPECT_TRUE(groupTitled(page.view, "All measured domains and workload contributors")->isExpanded());
    const DiagnosticReport other = engine.analyze(calm(100));
    page.view.show({other});
    EXPECT_FALSE(groupTitled(page.view, "All measured domains and workload contributors")->isExpanded());
}

TEST_F(Page, EachButtonFiresItsActionOnceAndTheBaselineButtonFollowsTheSavedRun) {
    Shown page(busyMarked());
    struct Press {
        VorixButton* button;
        const char* action;
        QString title;
        QString spoken;
    };
    // The button exists only when the explanation names a workload, which busyMarked arranges. The
    // loop dereferences it, so a null has to stop the test here.
    ASSERT_NE(page.view.reviewWorkloadButton(), nullptr);
    // The visible titles are lower case while the accessible names start with a capital. The
    // workload button is expected to have no accessible name of its own. Saving comes last in the
    // list.
    for (const Press& p : {Press{page.view.recordFollowUpButton(), "verify", "record follow-up", "Record follow-up"},
                           Press{page.view.reviewWorkloadButton(), "inspect", "review workload", ""},
                           Press{page.view.newCheckButton(), "new", "new check", "New check"},
                           Press{page.view.baselineButton(), "save", "save as known-good baseline",
                                 "Save as known-good baseline"}}) {
        EXPECT_EQ(p.button->text(), p.title);
        EXPECT_EQ(p.button->accessibleName(), p.spoken);
        QTest::mouseClick(p.button, Qt::LeftButton);
        EXPECT_EQ(page.counts.fired[p.action], 1) << p.action;
    }
    EXPECT_EQ(page.counts.fired.size(), 4u);

    // No workload named: two buttons in the row.
    EXPECT_EQ(Shown(calm()).view.reviewWorkloadButton(), nullptr);

    // The same start and end as the saved baseline, other samples: saved and disabled.
    const DiagnosticReport shown = engine.analyze(calm());
    DiagnosticCapture sameDates = calm();
    sameDates.samples.pop_back();
    const DiagnosticReport savedRun = engine.analyze(sameDates);
    // The fifth field is the saved baseline run, which decides the baseline button's text and
    // state. It is independent of the reference in the second field, which is null here.
    Shown saved({shown, nullptr, nullptr, false, &savedRun});
    EXPECT_EQ(saved.view.baselineButton()->text(), "saved as known-good baseline");
    EXPECT_EQ(saved.view.baselineButton()->accessibleName(), "Saved as known-good baseline");
    EXPECT_FALSE(saved.view.baselineButton()->isEnabled());
    QTest::mouseClick(saved.view.baselineButton(), Qt::LeftButton);
    EXPECT_EQ(saved.counts.fired["save"], 0);

    // This run covers 500 to 530 against the shown 0 to 30, so it counts as a different recording
    // and the button offers to replace the saved one.
    const DiagnosticReport otherRun = engine.analyze(calm(500));
    Shown other({shown, nullptr, nullptr, false, &otherRun});
    EXPECT_EQ(other.view.baselineButton()->text(), "replace known-good baseline");
    EXPECT_TRUE(other.view.baselineButton()->isEnabled());
}

TEST_F(Page, ResultBandNamesItsReferenceAndShowsFollowUpElementsOnlyForAFollowUp) {
    const DiagnosticReport before = engine.analyze(calm(-100));
    const DiagnosticReport after = engine.analyze(calm());
    const DiagnosticComparison comparison = engine.compare(before, after);

    // The same report serves as reference and as saved baseline, with the flag set to true. The
    // capture has no follow-up evidence, so the task line and the picker must be absent.
    Shown saved({after, &before, &comparison, true, &before});
    EXPECT_EQ(saved.view.resultBand()->subtitleView()->text(), "Against your saved baseline");
    EXPECT_TRUE(saved.showsStart("Compared with your saved 30-second capture from "));
    EXPECT_FALSE(saved.showsStart("Task: "));
    EXPECT_EQ(saved.view.outcomePicker(), nullptr);

    // A fan check: not the saved baseline, no follow-up.
    Shown fan({after, &before, &comparison, false});
    EXPECT_EQ(fan.view.resultBand()->subtitleView()->text(), "Resources, app response and your reported symptom");
    EXPECT_TRUE(fan.shows("Compared with the 30-second baseline. Correlation does not prove that the action alone "
                          "caused the change."));
    EXPECT_EQ(fan.view.outcomePicker(), nullptr);

    // What brings up the task, the declared change and the picker is the follow-up evidence inside
    // the capture; the inputs otherwise have the same form as in the fan check above.
    const DiagnosticReport repeated = engine.analyze(followedUp(ReportedOutcome::notAssessed));
    const DiagnosticComparison repeatedComparison = engine.compare(before, repeated);
    Shown follow({repeated, &before, &repeatedComparison, false});
    // Computed from the follow-up's own embedded baseline, not from the report passed as
    // reference, so the band must show this result besides the resource comparison.
    const DiagnosticComparison responsiveness =
        compareResponsiveness(*repeated.capture().followUp, repeated.capture());
    for (const char* text : {"Task: Open the project",
                             "Declared change: Another change \u00b7 Closed the browser. PulseVorix did not perform "
                             "or verify this change.",
                             "How did the same action feel?"})
        EXPECT_TRUE(follow.shows(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(follow.showsStart("Your reported symptom: Not assessed."));
    EXPECT_TRUE(follow.shows(QString::fromStdString(responsiveness.title)));
    EXPECT_TRUE(follow.shows(QString::fromStdString(responsiveness.detail)));
    ASSERT_NE(follow.view.outcomePicker(), nullptr);
    EXPECT_EQ(follow.view.outcomePicker()->currentText(), "Not assessed");
    EXPECT_EQ(follow.view.outcomePicker()->count(), 5);
}

TEST_F(Page, TheSameReportDrawnAgainKeepsItsPlaceAndAPathTypedAsTheChangeWrapsInsideTheCard) {
    // The 128 hexadecimal characters form one run without a space, so wrapping between words is
    // not enough: the line has to break inside the path.
    const QString path = QStringLiteral("/srv/builds/0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
                                        "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef/out.log");
    const DiagnosticReport before = engine.analyze(calm(-100));
    const DiagnosticReport after = engine.analyze(followedUp(ReportedOutcome::notAssessed, path.toStdString()));
    const DiagnosticComparison comparison = engine.compare(before, after);
    const ReportView::Inputs inputs{after, &before, &comparison, false};
    Shown page(inputs, 700);
    // The lower height makes the content overflow, which gives the scroll bar the range the second
    // half of the test needs.
    page.view.resize(700, 400);
    QCoreApplication::processEvents();

    // The declared change, a path wider than the card, takes as many lines as it needs.
    TextLine* change = nullptr;
    for (TextLine* line : page.view.findChildren<TextLine*>())
        if (line->text().startsWith(QStringLiteral("Declared change: "))) change = line;
    ASSERT_NE(change, nullptr);
    EXPECT_GT(change->fontMetrics().horizontalAdvance(change->text()), 2 * change->width());
    // Integer division gives a lower bound on the lines needed. For example, an advance of 1500 in
    // a width of 600 gives 2, so the label must be at least two line heights tall. The check
    // before it ensures the text is more than twice as wide as the label.
    EXPECT_GE(change->height(),
              change->fontMetrics().horizontalAdvance(change->text()) / change->width() * change->fontMetrics().height());

    // Drawn again (as after a save or an outcome pick), the page stays where it was read; another report
    // starts at the top.
    QScrollBar* bar = page.view.findChild<QScrollArea*>()->verticalScrollBar();
    // With a smaller range setValue(200) would be clamped, and the comparison after the redraw
    // would no longer test position 200.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    page.view.show(inputs);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 200);
    const DiagnosticReport other = engine.analyze(calm(400));
    page.view.show({other});
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}

// The colour most of the symbol's opaque pixels have.
QColor dominant(QWidget* icon) {
    const QImage image = icon->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Partly transparent pixels and those with a lightness of 60 or less out of 255 get no
            // vote, so a dark area cannot outnumber the symbol's own colour.
            if (c.alpha() == 255 && c.lightness() > 60) ++counts[c.rgb()];
        }
    // With nothing counted, max_element would return end(), which must not be dereferenced; the
    // caller gets an invalid colour instead.
    if (counts.empty()) return {};
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first);
}

TEST_F(Page, OutcomeLineWearsItsOutcomesSymbolAndColour) {
    const DiagnosticReport before = engine.analyze(calm(-100));
    const DiagnosticReport after = engine.analyze(calm());
    struct Case {
        ComparisonOutcome outcome;
        const char* symbol;
        tw::TWColor color;
    };
    for (const Case& c : {Case{ComparisonOutcome::improved, "arrow.down.right.circle.fill", PulseTheme::mintInk},
                          Case{ComparisonOutcome::worsened, "arrow.up.right.circle.fill", PulseTheme::coral},
                          Case{ComparisonOutcome::unchanged, "equal.circle.fill", PulseTheme::action},
                          Case{ComparisonOutcome::inconclusive, "questionmark.circle.fill", PulseTheme::action}}) {
        // Built by hand instead of by the engine, so each outcome can be shown over the same pair
        // of reports. Unchanged and inconclusive share a colour and are told apart by their
        // symbol.
        const DiagnosticComparison comparison{c.outcome, "Title", "Detail", {}, {}};
        Shown page({after, &before, &comparison, true});
        auto lines = page.view.resultBand()->findChildren<QWidget*>();
        report_look::SymbolLine* outcome = nullptr;
        for (QWidget* w : lines)
            if (auto* s = dynamic_cast<report_look::SymbolLine*>(w)) outcome = s;
        ASSERT_NE(outcome, nullptr);
        EXPECT_EQ(outcome->symbol(), c.symbol);
        EXPECT_EQ(outcome->text()->text(), "Title");
        EXPECT_EQ(outcome->text()->palette().color(QPalette::WindowText), c.color.toQColor());
        EXPECT_EQ(dominant(outcome->icon()).rgb(), c.color.toQColor().rgb()) << c.symbol;
    }
}

TEST_F(Page, ThePickerFiresOncePerChoiceAndNeverForANewReport) {
    const DiagnosticReport before = engine.analyze(calm(-100));
    // The reports the controller would publish, one per outcome, kept while the test runs.
    std::map<ReportedOutcome, std::pair<DiagnosticReport, DiagnosticComparison>> published;
    // Everything is analysed before any page is drawn. Map entries keep their address when others
    // are added, so the inputs made from them stay valid until the test ends.
    for (const ReportedOutcome o : enumCases<ReportedOutcome>()) {
        const DiagnosticReport r = engine.analyze(followedUp(o));
        published.emplace(o, std::pair{r, engine.compare(before, r)});
    }
    auto inputsFor = [&](ReportedOutcome outcome) {
        const auto& [report, comparison] = published.at(outcome);
        return ReportView::Inputs{report, &before, &comparison, false};
    };
    Shown page(inputsFor(ReportedOutcome::notAssessed));
    // Like the controller: a choice publishes a new report, and the page is drawn again at once, from
    // inside the picker's own signal.
    std::vector<ReportedOutcome> chosen;
    // The callback refers to the page being constructed, which is fine because it runs only on a
    // later choice. It draws the new report while the old picker is still emitting its signal, so
    // the page must survive replacing that picker in mid-call.
    ReportView redrawn(ReportView::Actions{{}, {}, {}, [&](ReportedOutcome o) {
                                               chosen.push_back(o);
                                               redrawn.show(inputsFor(o));
                                           }, {}});
    redrawn.show(inputsFor(ReportedOutcome::notAssessed));
    redrawn.resize(1000, 800);
    redrawn.QWidget::show();
    QCoreApplication::processEvents();

    QComboBox* picker = redrawn.outcomePicker();
    picker->setFocus();
    // On a closed combo box the Down key selects the next entry at once, here from "Not assessed"
    // to "Felt better", without a popup to drive.
    QTest::keyClick(picker, Qt::Key_Down);
    QCoreApplication::processEvents();
    ASSERT_EQ(chosen, std::vector{ReportedOutcome::better});
    // Only the old pointer's value is compared. The redraw has replaced that picker, so it must
    // not be dereferenced any more.
    ASSERT_NE(redrawn.outcomePicker(), picker);
    EXPECT_EQ(redrawn.outcomePicker()->currentText(), "Felt better");

    // Showing other reports fires nothing.
    redrawn.show(inputsFor(ReportedOutcome::worse));
    redrawn.show(inputsFor(ReportedOutcome::notReproduced));
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(redrawn.outcomePicker()->currentText(), "Could not repeat the symptom");

    // Without a controller answering, the picker keeps showing the stored outcome.
    picker = page.view.outcomePicker();
    picker->setFocus();
    // "Not assessed" is the first entry, so Up has nowhere to go and must not report a choice. The
    // Down that follows does report one, but this page's callback only records it and draws
    // nothing, so the text stays as stored.
    QTest::keyClick(picker, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.counts.outcomes, std::vector<ReportedOutcome>{});
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(page.counts.outcomes, std::vector{ReportedOutcome::better});
    EXPECT_EQ(picker->currentText(), "Not assessed");
}

TEST_F(Page, BandsAndAssessmentRowsStackWhereSideBySideDoesNotFitAndSubtitlesWrap) {
    Shown wide(busyMarked(), 1100);
    for (TriageBand* band : {wide.view.whyBand(), wide.view.nextBand(), wide.view.nowBand()})
        EXPECT_TRUE(band->horizontal());

    Shown narrow(busyMarked(), 420);
    for (TriageBand* band : {narrow.view.whyBand(), narrow.view.nextBand(), narrow.view.nowBand()}) {
        EXPECT_FALSE(band->horizontal());
        // The heading above the content.
        EXPECT_LT(band->bandHeading()->geometry().bottom(), band->content()->geometry().top());
    }

    // A subtitle longer than the heading's width wraps onto further lines instead of being cut.
    TriageBand band("RESULT", "Resources, app response and your reported symptom", new QLabel("content"));
    pulseTheme(&band);
    band.resize(900, 300);
    band.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(band.horizontal());
    const int oneLine = QFontMetrics(band.subtitleView()->font()).height();
    // In the side-by-side arrangement the heading column has a fixed width, so a long subtitle can
    // only grow downwards, here to at least two lines.
    EXPECT_EQ(band.subtitleView()->width(), TriageBand::headingWidth);
    EXPECT_GE(band.subtitleView()->height(), 2 * oneLine);
    EXPECT_EQ(band.labelView()->accessibleName(), "RESULT");

    // Opened, the assessment rows put a long title's pill under it in a narrow window.
    // The domains are made when their group first opens.
    auto rowsOf = [](const Shown& s) {
        std::vector<FittingRow*> out;
        for (QWidget* w : s.view.findChildren<QWidget*>())
            if (auto* row = dynamic_cast<FittingRow*>(w)) out.push_back(row);
        return out;
    };
    ASSERT_TRUE(rowsOf(wide).empty());
    // findChildren returns a finished list, so groups that come into being while others open are
    // not opened by this loop.
    for (Shown* shown : {&wide, &narrow})
        for (QWidget* w : shown->view.findChildren<QWidget*>())
            if (auto* group = dynamic_cast<DisclosureGroup*>(w)) group->setExpanded(true);
    QCoreApplication::processEvents();
    ASSERT_FALSE(rowsOf(wide).empty());
    for (FittingRow* row : rowsOf(wide)) EXPECT_TRUE(row->sideBySide());
    // One stacked row is enough, because a short title may still fit beside its pill at this
    // width. In the wide window every row has to be side by side.
    bool stacked = false;
    for (FittingRow* row : rowsOf(narrow)) stacked |= !row->sideBySide();
    EXPECT_TRUE(stacked);
}

TEST_F(Page, SparklinePointsFollowTheScaleAndTheAreaClosesAlongTheBottom) {
    const double w = 300, h = 82;
    EXPECT_TRUE(Sparkline::points({}, w, h).empty());
    EXPECT_TRUE(Sparkline::linePath({}).isEmpty());
    EXPECT_TRUE(Sparkline::areaPath({}, h).isEmpty());

    // A single value: every point at x = 0, so neither path has any extent.
    const auto single = Sparkline::points({3}, w, h);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].x(), 0);
    EXPECT_EQ(Sparkline::linePath(single).length(), 0);
    EXPECT_EQ(Sparkline::areaPath(single, h).boundingRect().width(), 0);

    struct Case {
        std::vector<double> values;
        std::vector<QPointF> expected;
    };
    // The expected heights fit y = h * (1 - 0.88 * value / max(1, peak)). With h = 82, the value 2
    // under a peak of 4 lies at 45.92 and the peak at 9.84, leaving 12 percent free above. The
    // pair of 0.5 stays at 45.92 because the scale does not shrink below 1. Points are spread
    // evenly, so three of them lie at 0, 150 and 300.
    for (const Case& c : {Case{{0.5, 0.5}, {{0, 0.56 * h}, {w, 0.56 * h}}},
                          Case{{2, 4}, {{0, 0.56 * h}, {w, 0.12 * h}}},
                          Case{{0, 1, 0.25}, {{0, h}, {w / 2, 0.12 * h}, {w, 0.78 * h}}}}) {
        const auto points = Sparkline::points(c.values, w, h);
        ASSERT_EQ(points.size(), c.expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.expected[i].x(), 1e-9);
            EXPECT_NEAR(points[i].y(), c.expected[i].y(), 1e-9);
        }
        const QPainterPath area = Sparkline::areaPath(points, h);
        const QPolygonF outline = area.toFillPolygon();
        // The outline starts on the bottom edge under the first point, passes the bottom edge
        // under the last one and returns to its start.
        EXPECT_EQ(outline.front(), QPointF(points.front().x(), h));
        EXPECT_TRUE(outline.contains(QPointF(points.back().x(), h)));
        EXPECT_EQ(outline.front(), outline.back()); // closed
        // One element per point: a move to the first and a line to each of the others, with no
        // closing segment.
        EXPECT_EQ(Sparkline::linePath(points).elementCount(), static_cast<int>(points.size()));
    }

    // Fixes the decimal separator, since the description contains a formatted number that could
    // read "0,0" in another locale. An empty recording has to report a peak of zero.
    const ScopedLocale english("en_US.UTF-8");
    Sparkline empty({});
    EXPECT_EQ(empty.accessibleName(), "CPU use over the recording");
    EXPECT_EQ(empty.accessibleDescription(), "Peak 0.0 cores");
}

} // namespace
} // namespace pv::test
