/*
 * Draws the report page anew for each call of show(). That call first notes which capture is on
 * display, which groups a person had open and the follow-up's outcome, then hands over to build(),
 * which drops the old column and fills a new one from top to bottom. The build functions return
 * one widget each and leave pointers to their controls in the members. Disclosure groups register
 * themselves in groups_, and the next show() reads their open state from there, so that reading
 * has to come before build() clears the list. Buttons and the picker change nothing here; they
 * call the actions given at construction.
 */
#include "diagnosis/report_view.hpp"

#include "common/date_text.hpp"
#include "common/display_format.hpp"
#include "diagnosis/follow_up_comparison.hpp"
#include "diagnosis/report_column.hpp"
#include "diagnosis/report_look.hpp"
#include "diagnosis/report_texts.hpp"
#include "diagnosis/responsiveness_report_view.hpp"
#include "diagnosis/sparkline.hpp"
#include "diagnosis/triage_band.hpp"
#include "kit/tw_status_pill.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/fitting_row.hpp"
#include "widgets/shown_texts.hpp"
#include "widgets/text_line.hpp"
#include "widgets/tinted_display.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pv {

namespace {

using report_look::line;
using report_look::secondary;

// The coral-washed card of the verdict: 24 px inside, corners of 18 px.
class VerdictCard : public QWidget {
public:
    explicit VerdictCard(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 18, 18);
        painter.fillPath(shape, PulseTheme::coralWash.toQColor());
    }
};

// The filled coral circle that leads the verdict.
class VerdictDot : public QWidget {
public:
    // The widget is 28 px wide and 36 px high: the circle fills y from 8 to 36, so it starts 8 px
    // below the top edge to which buildVerdict() aligns it.
    static constexpr int side = 28;
    static constexpr int topSpace = 8;
    explicit VerdictDot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(side, side + topSpace); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulseTheme::coral.toQColor());
        painter.drawEllipse(QRectF(0, topSpace, side, side));
    }
};

// Holds a symbol's name and its colour for buildResult(). The name is a plain pointer, which is
// fine for the string literals of outcomeLook() but would dangle for a temporary string.
struct OutcomeLook {
    const char* symbol;
    tw::TWColor color;
};

OutcomeLook outcomeLook(ComparisonOutcome outcome) {
    // There is no default case, so a compiler that warns about switches can point out a newly
    // added outcome. A value outside the four cases falls through to the return below and looks
    // like an inconclusive one.
    switch (outcome) {
    case ComparisonOutcome::improved: return {"arrow.down.right.circle.fill", PulseTheme::mintInk};
    case ComparisonOutcome::unchanged: return {"equal.circle.fill", PulseTheme::action};
    case ComparisonOutcome::worsened: return {"arrow.up.right.circle.fill", PulseTheme::coral};
    case ComparisonOutcome::inconclusive: return {"questionmark.circle.fill", PulseTheme::action};
    }
    return {"questionmark.circle.fill", PulseTheme::action};
}

tw::TWStatusPill::Tone assessmentTone(CauseAssessment::Status status) {
    // Only an observed cause gets the warning tone; any other status, including one added later,
    // is shown as neutral.
    return status == CauseAssessment::Status::observed ? tw::TWStatusPill::Tone::warning
                                                       : tw::TWStatusPill::Tone::neutral;
}

// A button titled in lower case and read out with the capitalised words.
VorixButton* button(const QString& title, const QString& spoken, bool prominent) {
    // Made without a parent: the caller has to add the button to a layout, which gives it to the
    // widget that owns the layout.
    auto* shown = prominent ? VorixButton::primaryAction(title) : new VorixButton(title, false);
    // With an empty text no accessible name is set, and Qt then reads out the button's visible
    // title, as for the button that reviews the workload.
    if (!spoken.isEmpty()) shown->setAccessibleName(spoken);
    return shown;
}

} // namespace

// Makes just the frame: no page, no buttons and no bands exist until the first show(), so the
// accessors for them return null before that.
ReportView::ReportView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    // The page follows the width of the viewport and may grow in height, which it needs when a
    // disclosure group opens.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar stays even when the page is short, so opening or closing a group doesn't make it
    // come and go and change the width left for the column.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes through the controls inside, which the area scrolls to; the area itself is no stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll_);
}

// The steps depend on their order: the groups still belong to the old page here, and build() needs
// expanded_ filled before it makes the new ones.
void ReportView::show(const Inputs& inputs) {
    const DiagnosticCapture& capture = inputs.report.capture();
    const std::pair<Date, Date> dates{capture.startedAt, capture.endedAt};
    // A capture is recognised by its start and end together. Before the first showing
    // shownCapture_ is empty and equals no pair, so that showing counts as a new report.
    const bool sameReport = shownCapture_ == dates;
    // Cleared for another report too, so a group opened on one capture doesn't open on the next
    // one that has a group with the same title.
    expanded_.clear();
    if (sameReport)
        for (const DisclosureGroup* group : groups_)
            if (group->isExpanded()) expanded_.insert(group->toggle()->text());
    shownCapture_ = dates;
    // Reset first, because a capture without a follow-up must not keep the outcome of the one
    // shown before; chooseOutcome() does nothing while it is empty.
    shownOutcome_.reset();
    if (capture.followUp) shownOutcome_ = capture.followUp->outcome;
    build(inputs, sameReport);
}

// Makes a group that remembers its state across redraws. The title is the key: show() stores the
// toggle's text, and the comparison here is with the title passed in, so the two must stay equal
// and a title that changes between redraws loses its open state.
DisclosureGroup* ReportView::disclosure(const QString& title, QWidget* body, const QFont& font) {
    auto* group = new DisclosureGroup(title, body);
    group->toggle()->setFont(font);
    QPalette colours = group->toggle()->palette();
    colours.setColor(QPalette::ButtonText, PulseTheme::secondaryInk.toQColor());
    group->toggle()->setPalette(colours);
    // The group may therefore be open already when the caller gets it back.
    if (expanded_.contains(title)) group->setExpanded(true);
    // The list doesn't own the groups; they go with their page, which is why build() empties it
    // before letting the old page go.
    groups_.push_back(group);
    return group;
}

void ReportView::build(const Inputs& inputs, bool sameReport) {
    // Read while the old page is still in place, as taking it out leaves the bar without a page to
    // measure.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // From here to the picker, the members cleared are those of parts that may be absent this
    // time. The verdict, the other three bands and their remaining buttons are made on each build,
    // so their pointers are simply overwritten.
    groups_.clear();
    previewNotice_ = marker_ = foreground_ = responsiveness_ = nullptr;
    result_ = nullptr;
    reviewWorkload_ = nullptr;
    outcomePicker_ = nullptr;
    // The old page may be the sender of the click that asked for this redraw: it goes once that returns.
    if (QWidget* old = scroll_->takeWidget()) {
        // takeWidget() gives ownership back, so the page has to be deleted here. Left in the area,
        // it would be destroyed at once by the setWidget() below.
        old->hide();
        old->deleteLater();
    }

    const DiagnosticReport& report = inputs.report;
    const DiagnosticCapture& capture = report.capture();
    // Worked out once and shared by the verdict, the WHY band and the NEXT band, so all three
    // speak of the same window and findings.
    const IncidentExplanation explanation = IncidentExplanation::analyze(capture);

    auto* column = new ReportColumn(sectionSpacing, inset, maximumColumnWidth);
    page_ = column;
    if (capture.isFixture) {
        previewNotice_ = new report_look::SymbolLine("sparkles", ReportTexts::previewNotice,
                                                     TextStyles::caption(QFont::DemiBold), PulseTheme::action);
        column->addSection(previewNotice_);
    }
    verdict_ = buildVerdict(explanation);
    column->addSection(verdict_);
    if (capture.marker) {
        marker_ = buildMarker(capture);
        column->addSection(marker_);
    }
    auto* recorded = new TextLine(TextStyles::callout(), PulseTheme::secondaryInk);
    recorded->display(ReportTexts::recordedLine(capture, date_text::currentTimeLocale()));
    column->addSection(recorded);
    // buildResult() dereferences both pointers without asking again, so this test is its
    // precondition.
    if (inputs.baseline && inputs.comparison) {
        result_ = new TriageBand(qText(ReportTexts::resultLabel),
                                 qText(ReportTexts::resultSubtitle(inputs.comparisonFromSavedBaseline)),
                                 buildResult(inputs));
        column->addCard(result_);
    }
    // One sample with responsiveness evidence is enough for the card. A capture with no samples
    // gives false and leaves responsiveness_ null.
    if (std::any_of(capture.samples.begin(), capture.samples.end(),
                    [](const SystemSample& s) { return s.responsiveness.has_value(); })) {
        responsiveness_ = new ResponsivenessReportView(capture);
        column->addCard(responsiveness_);
    }
    why_ = new TriageBand(qText(ReportTexts::whyLabel), qText(ReportTexts::whySubtitle), buildWhy(report, explanation));
    column->addCard(why_);
    next_ = new TriageBand(qText(ReportTexts::nextLabel), qText(ReportTexts::nextSubtitle), buildNext(inputs, explanation));
    column->addCard(next_);
    now_ = new TriageBand(qText(ReportTexts::nowLabel), qText(ReportTexts::nowSubtitle), buildNow(report));
    column->addCard(now_);

    // The page goes in after its sections are added, and the area takes ownership of it. The
    // scroll position can be set only after this, since the bar's range comes from the new page.
    scroll_->setWidget(page_);
    // The same report drawn again (a saved baseline, a picked outcome) stays where the reader was; another
    // report starts at its top.
    scroll_->verticalScrollBar()->setValue(sameReport ? scrolled : 0);
}

QWidget* ReportView::buildVerdict(const IncidentExplanation& explanation) {
    auto* card = new VerdictCard;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(18);
    row->addWidget(new VerdictDot(card), 0, Qt::AlignTop);
    QBoxLayout* texts = nullptr;
    // column() makes the widget and points `texts` at its layout, so lines can be added only after
    // this call. The stretch of 1 gives the texts all the width the dot leaves.
    row->addWidget(report_look::column(texts, 7, card), 1);
    line(texts, explanation.observed, TextStyles::title2(QFont::DemiBold), PulseTheme::ink);
    line(texts, ReportTexts::verdictWindow(explanation.window), TextStyles::body(), PulseTheme::secondaryInk);
    texts->addWidget(new report_look::SymbolLine("info.circle", ReportTexts::measuredSignals,
                                                 TextStyles::caption(QFont::DemiBold), PulseTheme::secondaryInk));
    return card;
}

// Needs a capture with a marker, which build() has checked before the call.
QWidget* ReportView::buildMarker(const DiagnosticCapture& capture) {
    const IncidentMarker& marker = *capture.marker;
    const std::string locale = date_text::currentTimeLocale();
    QBoxLayout* block = nullptr;
    QWidget* widget = report_look::column(block, 6);
    const tw::TWColor primary = PulseTheme::palette().foreground;
    line(block, ReportTexts::markerTime(marker, locale), TextStyles::headline(), primary);
    line(block, ReportTexts::markerReport(capture, marker), TextStyles::callout(), primary);
    // The foreground line is optional within the block; without it foreground_ keeps the null that
    // build() gave it.
    if (marker.foreground)
        foreground_ = line(block, ReportTexts::foregroundLine(*marker.foreground, locale), TextStyles::caption(), primary);
    return widget;
}

// The band's body has three parts: the measured outcome, then the follow-up with its picker if the
// capture is one, then a caption naming the reference. Both the baseline and the comparison must
// be set.
QWidget* ReportView::buildResult(const Inputs& inputs) {
    const DiagnosticCapture& capture = inputs.report.capture();
    const DiagnosticComparison& comparison = *inputs.comparison;
    QBoxLayout* content = nullptr;
    QWidget* widget = report_look::column(content, 12);
    const OutcomeLook look = outcomeLook(comparison.outcome);
    content->addWidget(new report_look::SymbolLine(look.symbol, comparison.title, TextStyles::title2(QFont::Bold),
                                                   look.color));
    line(content, comparison.detail, TextStyles::body(), PulseTheme::secondaryInk);
    // A capture that is no follow-up has no task, declared change or reported outcome, so the
    // whole block is left out and outcomePicker_ stays null.
    if (const auto& followUp = capture.followUp) {
        content->addWidget(report_look::divider(Qt::Horizontal));
        const tw::TWColor primary = PulseTheme::palette().foreground;
        line(content, ReportTexts::taskLine(*followUp), TextStyles::headline(), primary);
        line(content, ReportTexts::declaredChange(*followUp), TextStyles::callout(), PulseTheme::secondaryInk);

        auto* pickerRow = new QWidget;
        auto* row = new QHBoxLayout(pickerRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* title = new QLabel(qText(ReportTexts::outcomePickerTitle), pickerRow);
        title->setFont(TextStyles::body());
        outcomePicker_ = new QComboBox(pickerRow);
        outcomePicker_->setFont(TextStyles::body());
        // Each entry carries its outcome as an int, and both directions go through that value, so
        // the order of the entries may change without changing what a choice means.
        for (const ReportedOutcome outcome : enumCases<ReportedOutcome>())
            outcomePicker_->addItem(qText(displayText(outcome)), static_cast<int>(outcome));
        // If no entry held the stored value, findData() would return -1 and the picker would show
        // no selection.
        outcomePicker_->setCurrentIndex(outcomePicker_->findData(static_cast<int>(followUp->outcome)));
        // The buddy ties the label to the picker, so assistive tools can name the picker by it.
        title->setBuddy(outcomePicker_);
        row->addWidget(title);
        row->addWidget(outcomePicker_);
        row->addStretch(1);
        // Only a person's choice fires: `activated` is never sent for a selection set in code.
        connect(outcomePicker_, &QComboBox::activated, this, &ReportView::chooseOutcome);
        content->addWidget(pickerRow);

        line(content, ReportTexts::reportedSymptom(*followUp), TextStyles::caption(), PulseTheme::secondaryInk);
        // A second comparison, of responsiveness alone, made from the follow-up and this capture.
        // It adds its title and detail as text and leaves the symbol and colour above to the main
        // comparison.
        const DiagnosticComparison responsiveness = compareResponsiveness(*followUp, capture);
        line(content, responsiveness.title, TextStyles::headline(), primary);
        line(content, responsiveness.detail, TextStyles::callout(), PulseTheme::secondaryInk);
    }
    // Stands outside the follow-up block, so each RESULT band ends by saying what it was compared
    // with.
    line(content,
         ReportTexts::comparisonCaption(inputs.baseline->capture(), inputs.comparisonFromSavedBaseline,
                                        date_text::currentTimeLocale()),
         TextStyles::caption(), secondary());
    return widget;
}

// Passes a person's choice on without keeping it. With the stored outcome at entry 0 and a pick of
// entry 2, the picker goes back to 0, the callback gets the outcome of entry 2, and the next
// show() that carries it builds a picker standing on 2.
void ReportView::chooseOutcome(int index) {
    // Without a stored outcome there is nothing to go back to, and without a picker nothing to
    // read the choice from.
    if (!shownOutcome_ || !outcomePicker_) return;
    const auto chosen = static_cast<ReportedOutcome>(outcomePicker_->itemData(index).toInt());
    // A copy, because the callback below may lead to show(), which rewrites shownOutcome_ and
    // replaces the picker. For the same reason the callback is the last step.
    const ReportedOutcome shown = *shownOutcome_;
    // The picker shows the stored outcome until the controller publishes the new one.
    outcomePicker_->setCurrentIndex(outcomePicker_->findData(static_cast<int>(shown)));
    // Picking the entry that is already stored is no change, so nobody is told.
    if (chosen == shown) return;
    if (actions_.onReportedOutcome) actions_.onReportedOutcome(chosen);
}

QWidget* ReportView::buildWhy(const DiagnosticReport& report, const IncidentExplanation& explanation) {
    // A value of its own rather than a reference into the report: the details are filled long
    // after the report's inputs may be gone.
    const RootCauseAnalysis analysis = report.rootCauseAnalysis();
    QBoxLayout* content = nullptr;
    QWidget* widget = report_look::column(content, 16);
    line(content, explanation.window, TextStyles::caption(), PulseTheme::secondaryInk);
    line(content, explanation.candidate, TextStyles::body(), PulseTheme::palette().foreground);
    line(content, explanation.unknown, TextStyles::callout(), PulseTheme::secondaryInk);

    // The domains and contributors are made when the group first opens: most of the page's widgets are in
    // there, and a new report shows with the group closed.
    QBoxLayout* details = nullptr;
    QWidget* body = report_look::column(details, 12);
    DisclosureGroup* group = disclosure(qText(ReportTexts::allDomainsTitle), body, TextStyles::callout(QFont::Medium));
    content->addWidget(group);
    // Captures the analysis by copy, since the inputs of show() are valid for that call only. It
    // also uses `this` and the layout of the group's body, both of which outlast the group that
    // holds the function.
    auto fill = [this, details, analysis] {
        line(details, ReportTexts::assessmentCount(analysis.assessments.size()), TextStyles::title2(QFont::Bold),
             PulseTheme::ink);
        line(details, analysis.coverage, TextStyles::callout(), PulseTheme::secondaryInk);
        // Each assessment registers a disclosure group of its own, so groups_ goes on growing
        // after build() has returned, at the moment the outer group is first filled.
        for (const CauseAssessment& assessment : analysis.assessments) {
            details->addWidget(buildAssessment(assessment));
            details->addWidget(report_look::divider(Qt::Horizontal));
        }
        auto* contributorsTitle =
            new TintedDisplay(qText(ReportTexts::contributorsTitle), 17, PulseTheme::palette().foreground);
        contributorsTitle->setAccessibleName(qText(ReportTexts::contributorsTitle));
        details->addWidget(contributorsTitle);
        // An empty list gets a sentence in its place, so the title above never stands over
        // nothing; the loop that follows then adds no lines.
        if (analysis.contributors.empty())
            line(details, ReportTexts::noContributors, TextStyles::callout(), PulseTheme::secondaryInk);
        for (const std::string& contributor : analysis.contributors)
            line(details, contributor, TextStyles::callout(), PulseTheme::secondaryInk);
        line(details, analysis.limitations, TextStyles::caption(), PulseTheme::secondaryInk);
    };
    // Moved in last. The group can be open by now, because disclosure() opens remembered titles
    // before the filling function is handed over.
    group->fillWhenFirstOpened(std::move(fill));
    return widget;
}

// Makes one row of the domains list: title with status pill, evidence, and the limits of that
// evidence in a closed group. It runs while the outer group is filled, not during build().
QWidget* ReportView::buildAssessment(const CauseAssessment& assessment) {
    QBoxLayout* rows = nullptr;
    QWidget* widget = report_look::column(rows, 6);
    TextLine* title = report_look::wholeLine(assessment.title, TextStyles::headline(), PulseTheme::palette().foreground);
    auto* pill = new tw::TWStatusPill(qText(rawValue(assessment.status)), assessmentTone(assessment.status));
    rows->addWidget(new FittingRow(title, 1, pill, 12, 4, Qt::AlignVCenter));
    line(rows, assessment.evidence, TextStyles::callout(), PulseTheme::secondaryInk);
    auto* limitation = new TextLine(TextStyles::callout(), PulseTheme::secondaryInk);
    limitation->display(assessment.limitation);
    limitation->setContentsMargins(0, 4, 0, 0);
    // The assessment's title goes into the group's title and so into its key in expanded_. Two
    // assessments with equal titles would share one remembered state.
    rows->addWidget(disclosure(qText(ReportTexts::evidenceLimitsTitle(assessment.title)), limitation, TextStyles::caption()));
    return widget;
}

// Puts the suggested check first, then the buttons, the baseline and the method note. It sets all
// four button members except the one for reviewing the workload, which depends on the explanation.
QWidget* ReportView::buildNext(const Inputs& in, const IncidentExplanation& explanation) {
    QBoxLayout* content = nullptr;
    QWidget* widget = report_look::column(content, 14);
    line(content, ReportTexts::nextCheckTitle, TextStyles::title2(QFont::Bold), PulseTheme::ink);
    line(content, explanation.nextCheck, TextStyles::body(), PulseTheme::secondaryInk);

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    recordFollowUp_ = button(qText(ReportTexts::recordFollowUp), qText(ReportTexts::recordFollowUpLabel), true);
    row->addWidget(recordFollowUp_);
    connect(recordFollowUp_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so each action is tested first and an unset one
        // makes its button do nothing.
        if (actions_.onVerify) actions_.onVerify();
    });
    // The button appears only when the explanation offers something to search for; otherwise
    // reviewWorkload_ stays null.
    if (explanation.reviewSearch) {
        reviewWorkload_ = button(qText(ReportTexts::reviewWorkload), {}, false);
        row->addWidget(reviewWorkload_);
        connect(reviewWorkload_, &QAbstractButton::clicked, this, [this] {
            if (actions_.onInspect) actions_.onInspect();
        });
    }
    newCheck_ = button(qText(ReportTexts::newCheck), qText(ReportTexts::newCheckLabel), false);
    row->addWidget(newCheck_);
    connect(newCheck_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onNewCheck) actions_.onNewCheck();
    });
    // Takes the spare width, so the buttons keep their own size at the leading edge.
    row->addStretch(1);
    content->addWidget(buttons);

    const QString baselineTitle = qText(ReportTexts::baselineButtonTitle(in.report.capture(), in.savedBaseline));
    // One title serves twice: in lower case on the button, and as written for the accessible name.
    baseline_ = button(baselineTitle.toLower(), baselineTitle, false);
    // Two things turn the button off: a fixture can't be saved as a baseline, and a report that is
    // the saved baseline already needs no saving. For example, a real capture that differs from
    // the saved one gives true and true, so the button is on.
    baseline_->setEnabled(!in.report.capture().isFixture &&
                          !ReportTexts::isSavedBaseline(in.report.capture(), in.savedBaseline));
    connect(baseline_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onSaveBaseline) actions_.onSaveBaseline();
    });
    content->addWidget(baseline_, 0, Qt::AlignLeft);
    line(content, ReportTexts::baselineNote, TextStyles::caption(), PulseTheme::secondaryInk);

    auto* note = new TextLine(TextStyles::callout(), PulseTheme::secondaryInk);
    note->display(ReportTexts::methodNote(in.report, display::currentNumberLocale()));
    note->setContentsMargins(0, 6, 0, 0);
    content->addWidget(disclosure(qText(ReportTexts::methodTitle), note, TextStyles::caption(QFont::Medium)));
    return widget;
}

// Shows the present state: a heading with the recording's length, the processor chart and one line
// of detail. It reads the finding and the series from the report and takes no part in the
// explanation used by the other bands.
QWidget* ReportView::buildNow(const DiagnosticReport& report) {
    QBoxLayout* content = nullptr;
    QWidget* widget = report_look::column(content, 13);
    auto* heading = new QWidget;
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* title = new TextLine(TextStyles::title2(QFont::Bold), PulseTheme::ink);
    title->display(report.finding().nowTitle);
    // Both texts of the heading sit on a common baseline though their fonts differ in size. The
    // title has the stretch, so it takes the spare width.
    row->addWidget(title, 1, Qt::AlignBaseline);
    auto* length = new TextLine(TextStyles::caption(QFont::Medium), secondary());
    length->display(ReportTexts::durationLabel(report.capture()));
    length->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Keeps the length on one line; it is the title that wraps when the room gets short.
    length->setWordWrap(false);
    row->addWidget(length, 0, Qt::AlignBaseline);
    content->addWidget(heading);
    // The chart takes the series by value and keeps it, so it can repaint after the report is
    // gone.
    content->addWidget(new Sparkline(report.cpuSeries()));
    line(content, report.finding().nowDetail, TextStyles::callout(), PulseTheme::secondaryInk);
    return widget;
}

QStringList ReportView::shownTexts() const {
    // The prefix is needed: inside the class the plain name would find this member, which hides
    // the free function that walks the page.
    return pv::shownTexts(page_);
}

} // namespace pv
