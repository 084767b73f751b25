/*
 * Shows one of three contents under a fixed toolbar, settings block and error line: the start
 * page, the recording page or the report. Changes in the diagnosis model schedule one refresh,
 * which picks the content, rebuilds it through showContent if the kind changed, and passes it the
 * current data; progress alone goes straight to the recording page. Presses in the contents call
 * the model, whose signals lead back to refresh. Replacing a saved baseline and the toolbar's
 * deletions first go through a confirmation dialog that does not block.
 */
#include "diagnosis/diagnosis_page.hpp"

#include "diagnosis/app_response_settings_view.hpp"
#include "diagnosis/diagnosis_page_texts.hpp"
#include "diagnosis/diagnosis_toolbar.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis/incident_explanation.hpp"
#include "diagnosis/recording_view.hpp"
#include "diagnosis/report_view.hpp"
#include "diagnosis/start_diagnosis_view.hpp"
#include "live/live_page.hpp"
#include "live/model/live_view_model.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "widgets/confirmation_keys.hpp"
#include "widgets/text_line.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace pv {

namespace {

// A frameless vertical scroller around a start or recording page.
QScrollArea* scrolling(QWidget* content) {
    // The area has no parent yet; showContent's layout gives it one. setWidget makes the area the
    // owner of `content`, so deleting the area deletes the page inside it.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which matters because there is no horizontal bar
    // to reach anything beyond it.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes through the page's controls, which the area scrolls to; the area itself is no stop.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}

} // namespace

DiagnosisPage::DiagnosisPage(DiagnosisViewModel& diagnosis, LiveViewModel& live, QWidget* parent)
    : QWidget(parent), diagnosis_(diagnosis), live_(live) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    toolbar_ = new DiagnosisToolbar(diagnosis_, {.deleteRecentRuns = [this] { confirmDeleteRecentRuns(); },
                                                 .deleteBaseline = [this] { confirmDeleteBaseline(); }});
    layout_->addWidget(toolbar_);
    appResponse_ = new AppResponseSettingsView(live_);
    appResponse_->setContentsMargins(inset, 10, inset, 10);
    layout_->addWidget(appResponse_);
    error_ = new TextLine(TextStyles::callout(), PulseTheme::coral);
    error_->setContentsMargins(inset, 0, inset, 0);
    error_->hide();
    layout_->addWidget(error_);

    // These five signals match the five values refresh() hands to ReportView::show. A value added
    // there needs its signal here, or the report keeps showing the old one.
    for (auto signal :
         {&DiagnosisViewModel::reportChanged, &DiagnosisViewModel::baselineReportChanged,
          &DiagnosisViewModel::comparisonChanged, &DiagnosisViewModel::comparisonFromSavedBaselineChanged,
          &DiagnosisViewModel::savedBaselineReportChanged}) {
        connect(&diagnosis_, signal, this, [this] {
            // The report page draws anew only for what it shows; a new progress never redraws it.
            if (report_) reportStale_ = true;
            scheduleRefresh();
        });
    }
    connect(&diagnosis_, &DiagnosisViewModel::recordingChanged, this, &DiagnosisPage::scheduleRefresh);
    connect(&diagnosis_, &DiagnosisViewModel::errorMessageChanged, this, &DiagnosisPage::scheduleRefresh);
    connect(&diagnosis_, &DiagnosisViewModel::selectedLengthChanged, this, &DiagnosisPage::scheduleRefresh);
    connect(&diagnosis_, &DiagnosisViewModel::progressChanged, this, [this] {
        // recording_ is null unless the recording page is shown, so progress arriving at another
        // time is ignored.
        if (recording_) recording_->setProgress(diagnosis_.progress());
    });
    refresh();
}

QMessageBox* DiagnosisPage::confirmation() const {
    return confirmation_;
}

void DiagnosisPage::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    // Several signals in one turn of the event loop end in a single refresh. The delay also
    // matters for lifetime: a refresh may delete the content whose button is still handling the
    // press that changed the model, for example when a new check clears the report.
    QTimer::singleShot(0, this, [this] {
        if (refreshPending_) refresh();
    });
}

void DiagnosisPage::refresh() {
    refreshPending_ = false;
    const auto& report = diagnosis_.report();
    // Used only while a report exists. Without one, the start page receives the message through
    // its own show(), so it is not displayed twice.
    error_->display(diagnosis_.errorMessage().value_or(""), diagnosis_.errorMessage() && report);
    // Recording comes first, so a report still held by the model does not hide a running capture.
    const Content content = diagnosis_.isRecording() ? Content::recording
                            : report                 ? Content::report
                                                     : Content::start;
    // The test of shown_ covers the first call, when no content has been built whatever content_
    // says.
    if (content != content_ || !shown_) showContent(content);
    switch (content_) {
    case Content::recording:
        recording_->setProgress(diagnosis_.progress());
        break;
    case Content::report:
        // Without the flag, an error message or a new length would also redraw the whole report.
        if (reportStale_) {
            reportStale_ = false;
            const auto& baseline = diagnosis_.baselineReport();
            const auto& comparison = diagnosis_.comparison();
            const auto& saved = diagnosis_.savedBaselineReport();
            // Dereferencing is valid because Content::report is chosen only when a report is set.
            // The optional parts go in as pointers into the model's own values, null where there
            // is none.
            report_->show({.report = *report,
                           .baseline = baseline ? &*baseline : nullptr,
                           .comparison = comparison ? &*comparison : nullptr,
                           .comparisonFromSavedBaseline = diagnosis_.comparisonFromSavedBaseline(),
                           .savedBaseline = saved ? &*saved : nullptr});
        }
        break;
    case Content::start: {
        const auto& saved = diagnosis_.savedBaselineReport();
        start_->show({.selectedLength = diagnosis_.selectedLength(),
                      .savedBaseline = saved ? &*saved : nullptr,
                      .errorMessage = diagnosis_.errorMessage()});
        break;
    }
    }
}

void DiagnosisPage::showContent(Content content) {
    // Deletes the old content with its children, so the three typed pointers must be cleared at
    // once: the signal handlers test recording_ and report_ before using them. Afterwards just the
    // one for the new content is set.
    delete shown_;
    start_ = nullptr;
    recording_ = nullptr;
    report_ = nullptr;
    content_ = content;
    switch (content) {
    case Content::recording:
        recording_ = new RecordingView([this] { diagnosis_.cancelRecording(); });
        shown_ = scrolling(recording_);
        break;
    case Content::report:
        report_ = new ReportView({
            .onSaveBaseline = [this] { saveShownBaseline(); },
            .onVerify = [this] { diagnosis_.performRecommendedAction(); },
            .onInspect = [this] { reviewWorkload(); },
            .onReportedOutcome =
                [this](ReportedOutcome outcome) { diagnosis_.reportSymptomOutcome(outcome); },
            .onNewCheck = [this] { diagnosis_.clearReport(); },
        });
        // A new ReportView has no data yet; the mark makes the refresh() that called this fill it
        // right away.
        reportStale_ = true;
        shown_ = report_;
        break;
    case Content::start:
        start_ = new StartDiagnosisView({
            .onStart = [this] { diagnosis_.startRecording(); },
            .onLengthPicked = [this](CaptureLength length) { diagnosis_.setSelectedLength(length); },
        });
        shown_ = scrolling(start_);
        break;
    }
    // The stretch of 1 gives the content the height that the parts above it leave over.
    layout_->addWidget(shown_, 1);
}

void DiagnosisPage::reviewWorkload() {
    const auto& report = diagnosis_.report();
    if (!report) return;
    // The search is set first, so the Processes page opens on rows made for it. The page is asked for on
    // the next turn: turning to it replaces this page, which must not go while its button is still
    // delivering the press.
    live_.setSearch(IncidentExplanation::analyze(report->capture()).reviewSearch.value_or(""));
    // live_ is the context object and the lambda captures only its address, so the call still runs
    // if this page is gone by then.
    QMetaObject::invokeMethod(
        &live_,
        [live = &live_] { live->setRequestedDestination(std::string(enumText(LivePage::workloads))); },
        Qt::QueuedConnection);
}

// Prepares the dialog without showing it: the caller adds its buttons, connects them and then
// calls open(), which returns at once. The answer therefore arrives through a button's click.
QMessageBox* DiagnosisPage::confirm(const QString& title, const QString& message) {
    // Keeps at most one dialog alive. confirmation_ is cleared by itself when a box is deleted, as
    // happens on closing, so this may be deleting null, which does nothing.
    delete confirmation_.data();
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, message, QMessageBox::NoButton, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    confirmation_ = box;
    return box;
}

void DiagnosisPage::saveShownBaseline() {
    const auto& report = diagnosis_.report();
    if (!report) return;
    // With nothing to overwrite, the report is saved without a question.
    if (!diagnosis_.savedBaselineReport()) {
        diagnosis_.saveKnownGoodBaseline(*report);
        return;
    }
    // Any saved baseline, even this very capture, is replaced only after the user confirms.
    QMessageBox* box = confirm(qText(DiagnosisPageTexts::replaceBaselineTitle),
                               qText(DiagnosisPageTexts::replaceBaselineMessage));
    QPushButton* replace =
        box->addButton(qText(DiagnosisPageTexts::replaceBaselineButton), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(qText(DiagnosisPageTexts::cancel), QMessageBox::RejectRole);
    sendReturnToCancel(*box, *cancel);
    // The box belongs to the window and can outlive this page, so the handler captures a guarded
    // pointer to the model and not `this`.
    QPointer<DiagnosisViewModel> diagnosis(&diagnosis_);
    connect(replace, &QPushButton::clicked, box, [diagnosis] {
        // Reads the report again at the time of the press: it may have been cleared or replaced
        // while the dialog was open.
        if (diagnosis && diagnosis->report()) diagnosis->saveKnownGoodBaseline(*diagnosis->report());
    });
    box->open();
}

void DiagnosisPage::confirmDeleteRecentRuns() {
    QMessageBox* box =
        confirm(qText(DiagnosisPageTexts::deleteRunsTitle), qText(DiagnosisPageTexts::deleteRunsMessage));
    QPushButton* remove =
        box->addButton(qText(DiagnosisPageTexts::deleteRunsButton(diagnosis_.recentReports().size())),
                       QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(qText(DiagnosisPageTexts::cancel), QMessageBox::RejectRole);
    sendReturnToCancel(*box, *cancel);
    QPointer<DiagnosisViewModel> diagnosis(&diagnosis_);
    // Only this button is connected to the deletion; cancelling or closing the dialog leaves the
    // runs alone.
    connect(remove, &QPushButton::clicked, box, [diagnosis] {
        if (diagnosis) diagnosis->deleteRecentRuns();
    });
    box->open();
}

// Redraws nothing itself, since the page already listens for changes of the saved baseline.
void DiagnosisPage::confirmDeleteBaseline() {
    QMessageBox* box = confirm(qText(DiagnosisPageTexts::deleteBaselineTitle),
                               qText(DiagnosisPageTexts::deleteBaselineMessage));
    QPushButton* remove =
        box->addButton(qText(DiagnosisPageTexts::deleteBaselineButton), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(qText(DiagnosisPageTexts::cancel), QMessageBox::RejectRole);
    sendReturnToCancel(*box, *cancel);
    QPointer<DiagnosisViewModel> diagnosis(&diagnosis_);
    connect(remove, &QPushButton::clicked, box, [diagnosis] {
        if (diagnosis) diagnosis->deleteKnownGoodBaseline();
    });
    box->open();
}

} // namespace pv
