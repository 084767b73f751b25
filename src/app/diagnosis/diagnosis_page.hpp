#pragma once

// The main window's "Diagnose" page: the toolbar, the app-response probe block, the error line above an
// open report, and one of three pages: the recording page while the controller records, else the report
// page while it holds a report, else the start page. Everything it shows is the diagnosis controller's
// published state; it keeps only which page is up. Its buttons call the controller, and "review workload"
// hands the report's search to the live model and asks for the Processes page.

#include <QPointer>
#include <QWidget>

class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace pv {

class AppResponseSettingsView;
class DiagnosisToolbar;
class DiagnosisViewModel;
class LiveViewModel;
class RecordingView;
class ReportView;
class StartDiagnosisView;
class TextLine;

class DiagnosisPage : public QWidget {
public:
    static constexpr int inset = 28;

    enum class Content { start, recording, report };

    DiagnosisPage(DiagnosisViewModel& diagnosis, LiveViewModel& live, QWidget* parent = nullptr);

    Content content() const { return content_; }
    DiagnosisToolbar* toolbar() const { return toolbar_; }
    AppResponseSettingsView* appResponse() const { return appResponse_; }
    TextLine* errorLine() const { return error_; }
    // The page shown now; the others are null.
    StartDiagnosisView* startPage() const { return start_; }
    RecordingView* recordingPage() const { return recording_; }
    ReportView* reportPage() const { return report_; }
    // The confirmation open now, if any.
    QMessageBox* confirmation() const;

    // The page follows the controller's changes on the next turn of the event loop, once per batch; this
    // catches up at once.
    void refresh();

    // What the report page's buttons and the menus ask: saving the shown report as the baseline (at once
    // when none is saved, otherwise after confirming), and the two deletions, after confirming.
    void saveShownBaseline();
    void confirmDeleteRecentRuns();
    void confirmDeleteBaseline();
    // What "review workload" asks: the report's search (none: an empty one) on the live model, then the
    // Processes page.
    void reviewWorkload();

private:
    void scheduleRefresh();
    void showContent(Content content);
    QMessageBox* confirm(const QString& title, const QString& message);

    DiagnosisViewModel& diagnosis_;
    LiveViewModel& live_;
    DiagnosisToolbar* toolbar_ = nullptr;
    AppResponseSettingsView* appResponse_ = nullptr;
    TextLine* error_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* shown_ = nullptr;
    Content content_ = Content::start;
    StartDiagnosisView* start_ = nullptr;
    RecordingView* recording_ = nullptr;
    ReportView* report_ = nullptr;
    bool refreshPending_ = false;
    // The report page must draw the controller's report again.
    bool reportStale_ = false;
    QPointer<QMessageBox> confirmation_;
};

} // namespace pv
