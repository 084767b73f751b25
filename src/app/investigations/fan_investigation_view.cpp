/*
 * Shows the fan check as one scrolling page whose content is rebuilt for each of three states:
 * setup, recording and result. The state is not set by the view but derived from the diagnosis
 * model, and buttons only call the model. Its signals then come back either as a queued rebuild of
 * the whole page or as an in-place update of progress, length or error texts. Hardware evidence
 * and live snapshots arrive separately and are kept here, so a later rebuild can show them.
 * Pointers to widgets that belong to one state are null in the others, and the update methods rely
 * on that.
 */
#include "investigations/fan_investigation_view.hpp"

#include "common/date_text.hpp"
#include "common/display_format.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis/report_column.hpp"
#include "diagnosis/report_look.hpp"
#include "investigations/fan_live_block.hpp"
#include "investigations/fan_page_look.hpp"
#include "investigations/fan_page_texts.hpp"
#include "investigations/fan_result_section.hpp"
#include "investigations/hardware_evidence_view.hpp"
#include "kit/tw_card.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_section_header.hpp"
#include "kit/tw_status_pill.hpp"
#include "kit/tw_symbols.hpp"
#include "live/live_page.hpp"
#include "live/model/live_view_model.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/fixed_digits_label.hpp"
#include "widgets/segmented_picker.hpp"
#include "widgets/shown_texts.hpp"
#include "widgets/text_line.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pv {

namespace {

// The observation note as a block of its own.
QWidget* noteBlock() {
    // The call fills in the layout pointer, which the note is then added to.
    QBoxLayout* layout = nullptr;
    QWidget* block = report_look::column(layout, 0);
    fan_look::observationNote(layout);
    return block;
}

} // namespace

// The model is held by reference and has to outlive the view. The first page is drawn directly
// rather than queued, so it exists when the constructor returns.
FanInvestigationView::FanInvestigationView(DiagnosisViewModel& model, std::optional<HardwareEvidence> hardware,
                                           std::optional<LiveSnapshot> snapshot, Inspect onInspect, QWidget* parent)
    : QWidget(parent), model_(model), hardware_(std::move(hardware)), snapshot_(std::move(snapshot)),
      onInspect_(std::move(onInspect)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the column's width, and so its line breaks, the same
    // whether or not the content overflows.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes through the controls inside, which the area scrolls to; the area itself is no stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll_);

    for (auto changed : {&DiagnosisViewModel::reportChanged, &DiagnosisViewModel::baselineReportChanged,
                         &DiagnosisViewModel::comparisonChanged})
        connect(&model_, changed, this, &FanInvestigationView::scheduleRedraw);
    connect(&model_, &DiagnosisViewModel::recordingChanged, this, &FanInvestigationView::scheduleRedraw);
    // These signals change only texts and values, so they update the existing widgets; a rebuild
    // would throw the reader back to the top at every progress step.
    connect(&model_, &DiagnosisViewModel::progressChanged, this, &FanInvestigationView::updateProgress);
    connect(&model_, &DiagnosisViewModel::selectedLengthChanged, this, &FanInvestigationView::updateLength);
    connect(&model_, &DiagnosisViewModel::errorMessageChanged, this, &FanInvestigationView::updateErrors);
    connect(&model_, &DiagnosisViewModel::historyStorageErrorChanged, this, &FanInvestigationView::updateErrors);
    redraw();
}

// Connects the page to the live model: it starts from the current evidence and snapshot and is
// then told of each change. Both connections have the page as their context, so they end with it.
FanInvestigationView* FanInvestigationView::forDashboard(DiagnosisViewModel& model, LiveViewModel& live,
                                                         QWidget* parent) {
    const auto hardwareOf = [&live]() -> std::optional<HardwareEvidence> {
        const auto& evidence = live.state().latestEvidence;
        if (!evidence || !evidence->incident) return std::nullopt;
        return evidence->incident->hardware;
    };
    // The dashboard replaces this page when it turns to another, so the hand-over runs once the click that
    // asked for it has returned.
    Inspect inspect = [live = QPointer<LiveViewModel>(&live)](const LoadContributor& contributor) {
        // The identity is copied out because the contributor is only a reference and may be gone
        // when the timer fires.
        const ProcessIdentity owner = contributor.owner().id();
        QTimer::singleShot(0, live, [live, owner] {
            if (!live) return;
            // The selection goes in before the destination, so it is already in place when the
            // change of page is announced.
            live->setSelection({owner});
            live->setRequestedDestination(std::string(enumText(LivePage::workloads)));
        });
    };
    auto* page = new FanInvestigationView(model, hardwareOf(), live.state().snapshot, std::move(inspect), parent);
    connect(&live, &LiveViewModel::snapshotChanged, page, [page, &live] { page->setSnapshot(live.state().snapshot); });
    connect(&live, &LiveViewModel::latestEvidenceChanged, page, [page, hardwareOf] { page->setHardware(hardwareOf()); });
    return page;
}

// A running recording wins over a report, so an earlier result still held by the model does not
// hide the progress page.
FanInvestigationView::State FanInvestigationView::currentState() const {
    if (model_.isRecording()) return State::recording;
    return model_.report() ? State::result : State::setup;
}

// Merges a burst of signals into one redraw: if the report, comparison and recording signals
// arrive in one go, the first queues the timer and the other two return at once. The timer is
// bound to this view and is dropped if the view is destroyed first.
void FanInvestigationView::scheduleRedraw() {
    if (redrawQueued_) return;
    redrawQueued_ = true;
    // A recording's start and end change several properties in a row; the page is drawn once they are all
    // in place, after the signal that asked (possibly a button of the old section) has returned.
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so a change signalled during the redraw queues another one.
        redrawQueued_ = false;
        // Read when the timer fires, not when the signal came, so only the final state of the
        // burst counts.
        const State next = currentState();
        // Nothing the setup or the recording shows comes from the report, its reference or its comparison.
        if (next == state_ && next != State::result && page_) return;
        redraw();
    });
}

// Replaces the whole page. The pointers of the old page are cleared first, since each state
// creates only some of these widgets and a stale pointer would let an update reach one about to be
// deleted.
void FanInvestigationView::redraw() {
    state_ = currentState();
    hardwarePanel_ = nullptr;
    liveBlock_ = nullptr;
    picker_ = nullptr;
    record_ = cancel_ = nullptr;
    progressBar_ = nullptr;
    progressLine_ = nullptr;
    result_ = {};
    // Taking the widget hands its ownership back to this view. Deleting it later keeps it alive
    // until control returns to the event loop.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }

    auto* column = new ReportColumn(pageSpacing, inset, maximumColumnWidth);
    column->setLeading(true);
    page_ = column;
    auto* eyebrow = new tw::TWEyebrow(qText(FanPageTexts::eyebrow));
    eyebrow->setAccessibleName(qText(FanPageTexts::eyebrowLabel));
    column->addSection(eyebrow);
    switch (state_) {
    case State::recording: buildRecording(*column); break;
    case State::setup: buildSetup(*column); break;
    case State::result: buildResult(*column); break;
    }
    // Both error lines are made in every state and come after the state's own section;
    // updateErrors then fills or hides them before the page is put in the scroll area.
    error_ = new report_look::SymbolLine(QStringLiteral("exclamationmark.triangle"), {}, TextStyles::body(),
                                         PulseTheme::amber);
    column->addSection(error_, pageSpacing);
    storageError_ = new TextLine(TextStyles::caption(), PulseTheme::amber);
    column->addSection(storageError_, pageSpacing);
    updateErrors();
    scroll_->setWidget(page_);
    scroll_->verticalScrollBar()->setValue(0);
}

// The hardware panel and live block are created even without data and merely hidden, so data that
// arrives later can appear without a rebuild.
void FanInvestigationView::buildSetup(ReportColumn& column) {
    column.addSection(fan_look::symbol(QStringLiteral("fan"), 42), pageSpacing);
    column.addSection(fan_look::header(FanPageTexts::setupTitle), setupSpacing);
    auto* intro = new TextLine(TextStyles::body(), PulseTheme::secondaryInk);
    intro->display(FanPageTexts::intro);
    column.addSection(intro, setupSpacing);

    // Empty evidence only fills the constructor's argument; the panel stays hidden until
    // setHardware brings real evidence.
    hardwarePanel_ = new HardwareEvidenceView(hardware_.value_or(HardwareEvidence{}));
    hardwarePanel_->setHidden(!hardware_);
    column.addSection(hardwarePanel_, setupSpacing);
    liveBlock_ = new FanLiveBlock(onInspect_);
    if (snapshot_) liveBlock_->display(*snapshot_);
    liveBlock_->setHidden(!snapshot_);
    column.addSection(liveBlock_, setupSpacing);

    column.addSection(noteBlock(), setupSpacing);

    // The segments follow the order of the enum table, which lets a picked index be used directly
    // as a table position.
    QStringList lengths;
    for (const auto& [length, text] : JsonEnumTable<CaptureLength>::entries)
        lengths << qText(text);
    picker_ = new SegmentedPicker(qText(FanPageTexts::lengthPickerTitle), lengths);
    picker_->setMaximumWidth(260);
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(picker_, &SegmentedPicker::picked, this, [this](int index) {
        model_.setSelectedLength(JsonEnumTable<CaptureLength>::entries[static_cast<std::size_t>(index)].first);
    });
    auto* pickerRow = new QWidget;
    auto* pickerLayout = new QHBoxLayout(pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    // Picker and empty space share the row equally, which keeps the picker at the leading edge: in
    // a 600 px row its half would be 300 px, so the 260 px limit holds.
    pickerLayout->addWidget(picker_, 1);
    pickerLayout->addStretch(1);
    column.addSection(pickerRow, setupSpacing);

    // Created without texts; updateLength below writes the title and accessible name for the
    // chosen length, so it must run after both the picker and this button exist.
    record_ = fan_look::button({}, {}, true);
    connect(record_, &QAbstractButton::clicked, this, [this] { model_.recordFanCheck(); });
    column.addSection(fan_look::leading(record_), setupSpacing);
    updateLength();

    auto* footer = new TextLine(TextStyles::callout(), PulseTheme::secondaryInk);
    footer->display(FanPageTexts::setupFooter);
    column.addSection(footer, setupSpacing);
}

// The bar counts in thousandths, finer than whole percents, so that it moves smoothly. Bar and
// text line must both exist before updateProgress runs, because it tests only the bar.
void FanInvestigationView::buildRecording(ReportColumn& column) {
    column.addSection(fan_look::header(FanPageTexts::recordingTitle), pageSpacing);
    progressBar_ = new QProgressBar;
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(8);
    progressBar_->setAccessibleName(qText(FanPageTexts::progressLabel));
    QPalette colours = progressBar_->palette();
    colours.setColor(QPalette::Highlight, PulseTheme::mintInk.toQColor());
    // The track shows on the black page too.
    colours.setColor(QPalette::Base, PulseTheme::palette().muted.toQColor());
    colours.setColor(QPalette::Window, PulseTheme::palette().muted.toQColor());
    progressBar_->setPalette(colours);
    column.addSection(progressBar_, sectionSpacing);
    progressLine_ = new TextLine(TextStyles::body(), PulseTheme::secondaryInk);
    column.addSection(progressLine_, sectionSpacing);
    updateProgress();

    column.addSection(noteBlock(), sectionSpacing);

    cancel_ = fan_look::button(FanPageTexts::cancelTitle, FanPageTexts::cancelLabel, false);
    // This only asks the model to stop; the page itself changes when the model's signals lead to a
    // redraw.
    connect(cancel_, &QAbstractButton::clicked, this, [this] { model_.cancelRecording(); });
    column.addSection(fan_look::leading(cancel_), sectionSpacing);
    auto* keepUsing = new TextLine(TextStyles::callout(), PulseTheme::secondaryInk);
    keepUsing->display(FanPageTexts::keepUsing);
    column.addSection(keepUsing, sectionSpacing);
}

// Needs a report, which is dereferenced unchecked; redraw calls this only in the result state,
// where there is one. The baseline and comparison are optional and passed as null when absent.
void FanInvestigationView::buildResult(ReportColumn& column) {
    const FanResultSection::Inputs inputs{*model_.report(), model_.baselineReport() ? &*model_.baselineReport() : nullptr,
                                          model_.comparison() ? &*model_.comparison() : nullptr};
    result_ = FanResultSection::add(column, pageSpacing, inputs,
                                    {.onRecordAnother = [this] { model_.recordFanCheck(); },
                                     .onNewCheck = [this] { model_.clearReport(); }});
}

// Keeps the evidence even when no panel exists, as while recording, so the next setup page starts
// with it. When the evidence goes away the panel is hidden with its old content still inside.
void FanInvestigationView::setHardware(std::optional<HardwareEvidence> hardware) {
    hardware_ = std::move(hardware);
    if (!hardwarePanel_) return;
    if (hardware_) hardwarePanel_->display(*hardware_);
    hardwarePanel_->setHidden(!hardware_);
}

void FanInvestigationView::setSnapshot(std::optional<LiveSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    if (!liveBlock_) return;
    if (snapshot_) liveBlock_->display(*snapshot_);
    liveBlock_->setHidden(!snapshot_);
}

// Tests the panel's own hidden flag rather than its visibility, so it also answers correctly while
// the whole page is off screen.
HardwareEvidenceView* FanInvestigationView::hardwarePanel() const {
    return hardwarePanel_ && !hardwarePanel_->isHidden() ? hardwarePanel_ : nullptr;
}

FanLiveBlock* FanInvestigationView::liveBlock() const {
    return liveBlock_ && !liveBlock_->isHidden() ? liveBlock_ : nullptr;
}

// The bar and the text take the same clamped value, so a progress of 1.02 shows as 1000 of 1000
// and as complete in both; 0.3337 becomes 334.
void FanInvestigationView::updateProgress() {
    if (!progressBar_) return;
    const double progress = std::clamp(model_.progress(), 0.0, 1.0);
    progressBar_->setValue(static_cast<int>(std::lround(progress * 1000)));
    progressLine_->display(FanPageTexts::progressLine(progress, display::currentNumberLocale()));
}

void FanInvestigationView::updateLength() {
    if (!picker_) return;
    const CaptureLength length = model_.selectedLength();
    // Quick is taken as segment 0 and every other length as segment 1. This agrees with the pick
    // handler only while the enum table lists quick first and has two entries.
    picker_->setCurrent(length == CaptureLength::quick ? 0 : 1);
    const std::string text(enumText(length));
    record_->setText(qText(FanPageTexts::recordTitle(text)));
    record_->setAccessibleName(qText(FanPageTexts::recordLabel(text)));
}

void FanInvestigationView::updateErrors() {
    if (!error_) return;
    const auto& error = model_.errorMessage();
    // The text is replaced only when there is an error; otherwise the line is just hidden.
    if (error) error_->text()->display(*error);
    error_->setHidden(!error);
    const auto& storage = model_.historyStorageError();
    storageError_->display(storage.value_or(std::string()), storage.has_value());
}

QWidget* FanInvestigationView::errorLine() const {
    return error_ && !error_->isHidden() ? error_ : nullptr;
}

QWidget* FanInvestigationView::storageErrorLine() const {
    return storageError_ && !storageError_->isHidden() ? storageError_ : nullptr;
}

// Asks for the current state rather than the drawn one, because a redraw may still be queued. If
// the length changes, the model's signal moves the picker and retitles the record button.
void FanInvestigationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Coming on screen in the setup state starts from the long check again.
    if (currentState() == State::setup) model_.setSelectedLength(CaptureLength::standard);
}

QStringList FanInvestigationView::shownTexts() const {
    // The namespace is needed: inside the class the plain name means this method.
    return pv::shownTexts(page_);
}

} // namespace pv
