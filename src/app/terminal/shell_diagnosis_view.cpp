/*
 * Lays out a modal sheet of fixed size once and then mirrors the state of its controller. Button
 * presses and the consent box go to the controller, whose changed signal runs refresh(); that
 * reads the whole state again and sets the controls from it, so no handler here updates another
 * control directly. The evidence part is the exception to the fixed layout: showEvidence() builds
 * its rows when a report arrives and deletes them when the report is cleared. Closing or hiding
 * the sheet asks a running diagnosis to stop.
 */
#include "terminal/shell_diagnosis_view.hpp"

#include "investigations/shell_diagnosis_texts.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_symbols.hpp"
#include "terminal/shell_diagnosis_controller.hpp"
#include "terminal/terminal_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/fixed_digits_label.hpp"
#include "widgets/text_line.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pv {

namespace texts = terminal_texts;

namespace {

constexpr int headerIconPixels = 22;
constexpr int displayTitlePixels = 22;
constexpr int sectionTitlePixels = 17;

// A child widget normally lets its parent show through. Auto fill makes it paint its own Window
// colour, and Base gets the same colour for parts that fill with that role.
void paintCanvas(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, PulseTheme::fog.toQColor());
    palette.setColor(QPalette::Base, PulseTheme::fog.toQColor());
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Selection is off by default; the function names in the evidence turn it on.
TextLine* line(const QString& text, const QFont& font, const tw::TWColor& color, QWidget* parent,
               bool selectable = false) {
    auto* shown = new TextLine(font, color, selectable, parent);
    shown->display(text);
    return shown;
}

// The frame keeps its default of no shape, so the visible line is the filled background at a
// height of 1 px.
QFrame* divider(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, PulseTheme::divider.toQColor());
    rule->setPalette(palette);
    return rule;
}

tw::TWDisplay* sectionTitle(const QString& text, QWidget* parent) {
    auto* title = new tw::TWDisplay(text, std::nullopt, sectionTitlePixels, parent);
    title->setAccessibleName(text);
    return title;
}

// `title` is the text on the button and `label` the name given to a screen reader, which can say
// more than fits on the button.
VorixButton* button(const QString& title, const QString& label, bool prominent, QWidget* parent) {
    auto* shown = new VorixButton(title, prominent, parent);
    shown->setAccessibleName(label);
    return shown;
}

} // namespace

ShellDiagnosisView::ShellDiagnosisView(QWidget* parent)
    : ShellDiagnosisView(std::make_shared<ShellDiagnoser>(), parent) {}

// The order matters: refresh() uses the widgets that build() creates, and the first call sets the
// opening state, with the progress row hidden and profiling disabled until consent is given. The
// controller is a child of the dialog and is deleted with it.
ShellDiagnosisView::ShellDiagnosisView(std::shared_ptr<ShellDiagnoser> diagnoser, QWidget* parent)
    : QDialog(parent), controller_(new ShellDiagnosisController(std::move(diagnoser), this)) {
    build();
    connect(controller_, &ShellDiagnosisController::changed, this, &ShellDiagnosisView::refresh);
    refresh();
}

// The controller is destroyed later, by the base class, and its destructor waits for the worker.
// Asking for the stop here gives the worker a head start, and cancel() itself does not wait.
ShellDiagnosisView::~ShellDiagnosisView() {
    controller_->cancel();
}

void ShellDiagnosisView::build() {
    pulseTheme(this);
    {
        QPalette palette = this->palette();
        // The disabled group keeps its own highlight colour. The text colour below is set without
        // a group and so applies to all of them.
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::Highlight, PulseTheme::mintInk.toQColor());
        palette.setColor(QPalette::WindowText, PulseTheme::ink.toQColor());
        setPalette(palette);
    }
    paintCanvas(this);
    // Blocks the window this sheet belongs to and leaves unrelated windows usable. It has to be
    // set before the sheet is shown to take effect.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QString::fromUtf8(texts::terminalTitle));
    // Children without a font of their own inherit this one.
    setFont(TextStyles::callout());
    // The sheet never grows with its evidence; the scroll area takes up what does not fit.
    setFixedSize(sheetSize, sheetSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(itemSpacing);

    // The header: the terminal glyph and the title, and "done" at the trailing edge.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(tw::TWSymbols::icon(QString::fromUtf8(texts::terminalSymbol), PulseTheme::mintInk.toQColor())
                        .pixmap(headerIconPixels, headerIconPixels));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* title = new tw::TWDisplay(QString::fromUtf8(texts::terminalTitle), std::nullopt, displayTitlePixels, this);
    title->setAccessibleName(QString::fromUtf8(texts::terminalTitle));
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    done_ = new VorixButton(QString::fromUtf8(texts::done), false, this);
    header->addWidget(done_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content is kept at the width of the viewport, so long text wraps instead of running out
    // at the side, where no scroll bar would reach it.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the controls inside, which the area scrolls to; the area itself is no stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    paintCanvas(scroll_);
    // The viewport is a widget of its own that covers the inside of the area, so it needs the
    // colour too.
    paintCanvas(scroll_->viewport());
    column->addWidget(scroll_, 1);

    // Has no parent yet; setWidget() at the end gives it to the scroll area, which then owns it.
    auto* content = new QWidget;
    paintCanvas(content);
    auto* items = new QVBoxLayout(content);
    // Room for the scroll bar at the trailing edge.
    items->setContentsMargins(0, 0, 12, 0);
    items->setSpacing(itemSpacing);
    const QFont callout = TextStyles::callout();

    items->addWidget(line(QString::fromUtf8(texts::intro), callout, PulseTheme::secondaryInk, content));
    items->addWidget(line(QString::fromUtf8(texts::experiment), callout, PulseTheme::ink, content));
    items->addWidget(divider(content));
    auto* choose = sectionTitle(QString::fromUtf8(texts::chooseTitle), content);
    items->addWidget(choose);
    items->addWidget(line(QString::fromUtf8(texts::chooseDetail), callout, PulseTheme::secondaryInk, content));

    consent_ = new QCheckBox(QString::fromUtf8(texts::consent), content);
    consent_->setFont(callout);
    {
        // The desktop's own check-box colours would win over the inherited ones: the dark scheme is set in
        // full. The box is black with a mint check; its outline is drawn from the window colour.
        QPalette palette = consent_->palette();
        palette.setColor(QPalette::WindowText, PulseTheme::ink.toQColor());
        palette.setColor(QPalette::Base, PulseTheme::fog.toQColor());
        palette.setColor(QPalette::Text, PulseTheme::mintInk.toQColor());
        palette.setColor(QPalette::Window, PulseTheme::mintInk.toQColor());
        consent_->setPalette(palette);
    }
    items->addWidget(consent_);

    auto* runs = new QHBoxLayout;
    runs->setSpacing(10);
    measure_ = button(QString::fromUtf8(texts::measureMinimal), QString::fromUtf8(texts::measureMinimalLabel), false,
                      content);
    profile_ = button(QString::fromUtf8(texts::profileStartup), QString::fromUtf8(texts::profileStartupLabel), true,
                      content);
    runs->addWidget(measure_, 0, Qt::AlignVCenter);
    runs->addWidget(profile_, 0, Qt::AlignVCenter);
    runs->addStretch(1);
    items->addLayout(runs);

    // One container for the spinner, its text and the cancel button, so refresh() shows or hides
    // them with a single call. While hidden it takes no room in the column.
    progress_ = new QWidget(content);
    {
        auto* row = new QHBoxLayout(progress_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* spinner = new QProgressBar(progress_);
        // An empty range turns the bar into a busy indicator, as the length of a run is not known
        // beforehand.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 6);
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        auto* measuring = line(QString::fromUtf8(texts::measuring), callout, PulseTheme::secondaryInk, progress_);
        // Kept on one line at its natural width, so that the stretch after it takes the rest of
        // the row and puts the cancel button at the trailing edge.
        measuring->setWordWrap(false);
        measuring->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->addWidget(measuring, 0, Qt::AlignVCenter);
        row->addStretch(1);
        cancel_ = button(QString::fromUtf8(texts::cancelProbe), QString::fromUtf8(texts::cancelProbe), false, progress_);
        row->addWidget(cancel_, 0, Qt::AlignVCenter);
    }
    items->addWidget(progress_);

    // Starts empty and is hidden by the first refresh(); it shows only while the controller has a
    // message.
    message_ = line({}, callout, PulseTheme::amber, content);
    items->addWidget(message_);

    // The evidence has its own widget and column, so its rows can be removed without touching the
    // fixed items above and below.
    evidence_ = new QWidget(content);
    evidenceColumn_ = new QVBoxLayout(evidence_);
    evidenceColumn_->setContentsMargins(0, 0, 0, 0);
    evidenceColumn_->setSpacing(itemSpacing);
    items->addWidget(evidence_);

    items->addWidget(divider(content));
    items->addWidget(sectionTitle(QString::fromUtf8(texts::readingTitle), content));
    items->addWidget(line(QString::fromUtf8(texts::readingClue), callout, PulseTheme::ink, content));
    items->addWidget(line(QString::fromUtf8(texts::readingEnvironment), callout, PulseTheme::ink, content));
    items->addWidget(line(QString::fromUtf8(texts::readingCancel), callout, PulseTheme::ink, content));
    items->addStretch(1);
    // Handed over only after its layout is in place, since a layout added later would leave the
    // content unseen.
    scroll_->setWidget(content);

    // accept() ends in done(), so this button takes the same path as the other ways to close the
    // dialog.
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    // toggled also fires when the code changes the box, which is why refresh() blocks signals
    // around setChecked().
    connect(consent_, &QCheckBox::toggled, controller_, &ShellDiagnosisController::setConsent);
    connect(measure_, &QAbstractButton::clicked, controller_, [this] { controller_->start(false); });
    // The button is enabled only with consent, and start(true) checks the consent again by itself.
    connect(profile_, &QAbstractButton::clicked, controller_, [this] { controller_->start(true); });
    connect(cancel_, &QAbstractButton::clicked, controller_, &ShellDiagnosisController::cancel);
    // The sheet opens with the keyboard on the run that needs no consent.
    measure_->setFocus();
}

// Runs at least twice for each diagnosis. After start() the consent, report and message are
// already cleared, so the box is unticked, the controls are locked and the progress row appears.
// After the end the controls are free again and either the evidence or the message shows.
// Profiling then stays disabled until the box is ticked anew.
void ShellDiagnosisView::refresh() {
    const ShellDiagnosisController& state = *controller_;
    const bool running = state.running();
    if (consent_->isChecked() != state.consent()) {
        // Keeps the update going one way, from the controller to the box; without it the change
        // would be sent back as a new consent. The blocker ends with this block, so later clicks
        // are heard.
        const QSignalBlocker quiet(consent_);
        consent_->setChecked(state.consent());
    }
    consent_->setEnabled(!running);
    done_->setEnabled(!running);
    measure_->setEnabled(!running);
    profile_->setEnabled(!running && state.consent());
    progress_->setVisible(running);
    message_->setVisible(state.message().has_value());
    // Without a message the old text stays in the hidden line, where it is not seen.
    if (state.message()) message_->setText(*state.message());
    showEvidence();
}

// evidenceShown_ says whether the rows exist. There are three cases: no report deletes them, a
// report without rows builds them, and a report with rows leaves them alone.
void ShellDiagnosisView::showEvidence() {
    const auto& report = controller_->report();
    if (!report) {
        if (evidenceShown_) {
            // takeAt() hands over the layout item but not its widget, which still belongs to
            // evidence_, so both are deleted, the widget first because it is reached through the
            // item. An empty layout returns null and ends the loop.
            while (QLayoutItem* item = evidenceColumn_->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            evidenceShown_ = false;
        }
        evidence_->setVisible(false);
        return;
    }
    evidence_->setVisible(true);
    // Ticking the consent box also leads here, and the rows must not be added twice. Rows of an
    // old report cannot linger, because start() clears the report and signals that before a new
    // one can arrive.
    if (evidenceShown_) return;
    evidenceShown_ = true;

    QWidget* parent = evidence_;
    const QFont callout = TextStyles::callout();
    evidenceColumn_->addWidget(divider(parent));
    evidenceColumn_->addWidget(sectionTitle(QString::fromUtf8(texts::evidenceTitle), parent));
    evidenceColumn_->addWidget(trialRow(QString::fromUtf8(texts::minimalShell), report->baseline, parent));
    // A run without profiling may carry the baseline alone; the evidence then ends after one row.
    if (!report->configured) return;
    const ShellTrial& configured = *report->configured;
    evidenceColumn_->addWidget(trialRow(QString::fromUtf8(texts::configuredShell), configured, parent));
    // Two different ends without a table: here the timings per function could not be had, shown in
    // amber, while an empty list below is an ordinary result, shown in the normal ink.
    if (!configured.profileAvailable) {
        evidenceColumn_->addWidget(line(QString::fromUtf8(texts::attributionUnavailable), callout, PulseTheme::amber, parent));
        return;
    }
    if (configured.functions.empty()) {
        evidenceColumn_->addWidget(line(QString::fromUtf8(texts::noFunctions), callout, PulseTheme::ink, parent));
        return;
    }
    evidenceColumn_->addWidget(sectionTitle(QString::fromUtf8(texts::functionsTitle), parent));

    const QFont caption = TextStyles::caption();
    auto* header = new QWidget(parent);
    {
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // A width of 0 marks the column that takes the remaining space and stays left aligned. A
        // positive width gives a fixed column aligned right, like the numbers under it.
        const auto heading = [&](const char* text, int width) {
            auto* shown = new QLabel(QString::fromUtf8(text), header);
            shown->setFont(caption);
            QPalette palette = shown->palette();
            palette.setColor(QPalette::WindowText, PulseTheme::secondaryInk.toQColor());
            shown->setPalette(palette);
            if (width > 0) {
                shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                shown->setFixedWidth(width);
            }
            row->addWidget(shown, width > 0 ? 0 : 1);
        };
        heading(texts::functionColumn, 0);
        heading(texts::selfColumn, selfColumnWidth);
        heading(texts::inclusiveColumn, inclusiveColumnWidth);
    }
    evidenceColumn_->addWidget(header);

    // Rows appear in the order of the report; nothing is sorted here.
    for (const ShellFunctionTiming& function : configured.functions) {
        auto* shown = new QWidget(parent);
        // functionRows() finds the rows by this object name, so the two strings must stay equal.
        shown->setObjectName(QStringLiteral("function"));
        shown->setAccessibleName(qText(shell_texts::functionSummary(function)));
        auto* row = new QHBoxLayout(shown);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* names = new QVBoxLayout;
        names->setSpacing(3);
        names->addWidget(line(qText(function.name), callout, PulseTheme::ink, shown, true));
        names->addWidget(new FixedDigitsLabel(qText(shell_texts::calls(function.calls)), caption, PulseTheme::secondaryInk,
                                              Qt::AlignLeft, shown));
        // The same stretch, zero spacing and column widths as in the header row keep the numbers
        // under their headings.
        row->addLayout(names, 1);
        auto* self = new FixedDigitsLabel(qText(shell_texts::milliseconds(function.selfMilliseconds)), callout,
                                          PulseTheme::mintInk, Qt::AlignRight, shown);
        self->setFixedWidth(selfColumnWidth);
        row->addWidget(self, 0, Qt::AlignVCenter);
        auto* inclusive = new FixedDigitsLabel(qText(shell_texts::milliseconds(function.totalMilliseconds)), callout,
                                               PulseTheme::ink, Qt::AlignRight, shown);
        inclusive->setFixedWidth(inclusiveColumnWidth);
        row->addWidget(inclusive, 0, Qt::AlignVCenter);
        evidenceColumn_->addWidget(shown);
    }
}

// Makes one row for a trial, with title and outcome at the left and the time at the right. The row
// belongs to `parent`, and the caller adds it to a layout. `parent` has to be evidence_ itself for
// trialRows() to find the row.
QWidget* ShellDiagnosisView::trialRow(const QString& title, const ShellTrial& trial, QWidget* parent) const {
    auto* shown = new QWidget(parent);
    shown->setObjectName(QStringLiteral("trial"));
    auto* row = new QHBoxLayout(shown);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(4);
    const QString outcome = qText(shell_texts::outcome(trial));
    facts->addWidget(line(title, TextStyles::callout(), PulseTheme::ink, shown));
    facts->addWidget(line(outcome, TextStyles::caption(), PulseTheme::secondaryInk, shown));
    row->addLayout(facts, 1);
    const QString elapsed = qText(shell_texts::milliseconds(trial.elapsedMilliseconds));
    // The time is shown for any outcome, but only a completed trial gets the mint colour; amber
    // marks a time that does not stand for a full run.
    const bool completed = trial.outcome == ShellTrial::Outcome::completed;
    row->addWidget(new FixedDigitsLabel(elapsed, TextStyles::system(TextStyles::title3Pixels, QFont::DemiBold),
                                        completed ? PulseTheme::mintInk : PulseTheme::amber, Qt::AlignRight, shown),
                   0, Qt::AlignVCenter);
    // One element for a screen reader: the title, the outcome and the time together.
    shown->setAccessibleName(title + QStringLiteral(", ") + outcome + QStringLiteral(", ") + elapsed);
    return shown;
}

// Gives the rows in the order they were created, the minimal shell before the configured one, and
// an empty list while there is no report. The search stops at direct children, so nothing inside a
// row is looked at.
QList<QWidget*> ShellDiagnosisView::trialRows() const {
    return evidence_->findChildren<QWidget*>(QStringLiteral("trial"), Qt::FindDirectChildrenOnly);
}

QList<QWidget*> ShellDiagnosisView::functionRows() const {
    return evidence_->findChildren<QWidget*>(QStringLiteral("function"), Qt::FindDirectChildrenOnly);
}

void ShellDiagnosisView::keyPressEvent(QKeyEvent* event) {
    // Escape is the "done" button's key: like the button, it does nothing while a diagnosis runs.
    if (event->key() == Qt::Key_Escape && controller_->running()) {
        // Accepting the key ends its handling here, so it reaches neither QDialog, which would
        // close the sheet, nor a parent widget.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShellDiagnosisView::done(int result) {
    // Closed in any way (the window manager's close included): a running diagnosis stops.
    controller_->cancel();
    // The base class hides the sheet, so hideEvent() follows and calls cancel() again. A repeated
    // stop request changes nothing.
    QDialog::done(result);
}

// Covers a sheet that is hidden without passing through done(), for example by a direct hide().
void ShellDiagnosisView::hideEvent(QHideEvent* event) {
    controller_->cancel();
    QDialog::hideEvent(event);
}

} // namespace pv
