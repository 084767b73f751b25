// Draws the Diagnose page and what opens over it to PNG files:
//   pv_diagnose_screens <folder>
// the start page wide (with a saved baseline and an error) and narrow, the recording ring, the page over a
// report with its toolbar and both menus, the three confirmations, the import panel and alerts, the sheet of
// an imported profile (a Sample Process report, speedscope JSON and perf script text), and the follow-up
// sheet (blank, refused) and its empty form. Run it under a virtual display (xvfb-run) so the windows and
// menus are real.

#include "diagnosis/diagnosis_page.hpp"
#include "diagnosis/diagnosis_sheets.hpp"
#include "diagnosis/diagnosis_toolbar.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/follow_up_preparation_view.hpp"
#include "diagnosis/imported_profile_view.hpp"
#include "diagnosis/recording_view.hpp"
#include "exchange/profile_importer.hpp"
#include "kit/tw_style.hpp"
#include "live/model/live_view_model.hpp"
#include "sampling/live_system_sampler.hpp"
#include "stores/user_defaults.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include "../shell_screens/screen_capture.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using screens::save;
using screens::settle;

// Only the time and the load change from sample to sample. Memory headroom, swap (512 MiB), free
// disk (80 GiB) and the thermal state stay fixed, so the reports drawn from these samples differ
// by CPU use. The one process, cargo, takes 70% of the load: at 2.0 cores it is given 1.4.
pv::SystemSample sample(pv::Date at, double cores) {
    pv::SystemSample s;
    s.timestamp = at;
    s.usedCPUCores = cores;
    s.memoryHeadroomRatio = 0.4;
    s.swapUsedBytes = 512ULL << 20;
    s.diskFreeBytes = 80LL << 30;
    s.thermal = pv::ThermalCondition::nominal;
    s.processes.push_back(pv::ProcessObservation{4100, 1, "cargo", cores * 0.7, 900ULL << 20});
    return s;
}

// Samples are two seconds apart, starting at `start`, and the end time is set from `seconds`, not
// from the last sample. With 15 seconds there are eight samples, at 0 to 14 s. The fmod term makes
// the load uneven without random numbers: for 1.2 cores it gives 1.2, 1.8, 2.4, 1.5, 2.1 and then
// repeats.
pv::DiagnosticCapture recording(pv::Date start, double seconds, double cores) {
    pv::DiagnosticCapture capture;
    capture.startedAt = start;
    capture.endedAt = start.adding(seconds);
    for (double t = 0; t <= seconds; t += 2)
        capture.samples.push_back(sample(start.adding(t), cores + std::fmod(t, 5) * 0.3));
    return capture;
}

// The page in a window of its own, as the main window's detail column holds it.
struct PageWindow {
    // The layout makes the page a child of this window, so the page is deleted with it and `page`
    // is valid only as long as the struct. Both view models are taken by reference and must
    // outlive it.
    QWidget window;
    pv::DiagnosisPage* page;
    PageWindow(pv::DiagnosisViewModel& diagnosis, pv::LiveViewModel& live, int width, int height) {
        pv::pulseTheme(&window);
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new pv::DiagnosisPage(diagnosis, live);
        layout->addWidget(page);
        window.resize(width, height);
        window.show();
        settle();
    }
};

// popup() returns at once, where exec() would block until the menu is closed, so the picture can
// be taken while the menu is open. It opens two pixels below the button `under`, which must be on
// screen for the position to be right.
bool menuShot(QMenu* menu, QWidget* under, const QString& file) {
    menu->popup(under->mapToGlobal(QPoint(0, under->height() + 2)));
    settle();
    const bool ok = save(menu, file);
    menu->close();
    return ok;
}

// A null dialog counts as a failed picture and not as a crash, so the run goes on to the remaining
// pictures. The dialog is closed without any of its buttons being clicked, and the second settle()
// lets the closing take effect before the caller opens the next one.
bool dialogShot(QWidget* dialog, const QString& file) {
    if (!dialog) {
        std::printf("FAILED %s (nothing open)\n", qPrintable(file));
        return false;
    }
    settle();
    const bool ok = save(dialog, file);
    dialog->close();
    settle();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // QApplication removes the options Qt itself understands, such as -platform, from argc and
    // argv, so the argument count is checked only after this.
    QApplication application(argc, argv);
    QApplication::setStyle(new tw::TWStyle);
    pv::applyApplicationTheme();
    if (argc != 2) {
        std::fprintf(stderr, "usage: pv_diagnose_screens <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    // Every store below writes into this folder, which is deleted with its contents when main
    // returns, so the user's own history, baseline and settings are not touched.
    QTemporaryDir scratch;
    const std::filesystem::path stores = scratch.path().toStdString();
    // Results are gathered with &=, which still evaluates its right side when `ok` is already
    // false. One failed picture therefore does not skip the later ones, but it does make the exit
    // code 1.
    bool ok = true;

    pv::LiveViewModel::Services liveServices = pv::LiveViewModel::systemServices();
    // Only the defaults are replaced; the other live services stay those of the system.
    liveServices.defaults = std::make_shared<pv::UserDefaults>(stores / "defaults.json");
    pv::LiveViewModel live(std::move(liveServices));

    pv::DiagnosisViewModel::Services services;
    services.recorder = std::make_shared<pv::DiagnosticRecorder>(std::make_shared<pv::LiveSystemSampler>());
    services.historyStore =
        std::make_shared<pv::DiagnosticHistoryStore>(stores / "diagnostic-history-v1.json");
    services.baselineStore =
        std::make_shared<pv::KnownGoodBaselineStore>(stores / "known-good-baseline-v1.json");
    // Four runs that started one to four hours ago, with base loads of 1.2, 2.4, 3.6 and 4.8
    // cores, to fill the recent runs menu.
    const pv::Date now = pv::Date::now();
    std::vector<pv::DiagnosticCapture> runs;
    for (int i = 1; i <= 4; ++i)
        runs.push_back(recording(now.adding(-i * 3600), 15, 1.2 * i));
    // The runs must be on disk before loadHistory() reads them, and they are saved through
    // `services` before it is moved into the view model.
    services.historyStore->save(runs);
    pv::DiagnosisViewModel diagnosis(std::move(services));
    // The wait keeps the event loop turning. Blocking on the future would stall any part of the
    // work that has to finish on this thread. The same loop follows each asynchronous call below.
    QFuture<void> loaded = diagnosis.loadHistory();
    while (!loaded.isFinished())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    settle();

    {
        PageWindow shown(diagnosis, live, 1180, 800);
        ok &= save(&shown.window, folder.filePath("diagnose-start.png"));
        // The same window is made narrow, so the page has to lay itself out again, and settle()
        // lets it do so before the picture.
        shown.window.resize(560, 900);
        settle();
        ok &= save(&shown.window, folder.filePath("diagnose-start-narrow.png"));
        ok &= menuShot(shown.page->toolbar()->recentRunsMenu(), shown.page->toolbar()->recentRunsButton(),
                       folder.filePath("menu-recent-runs.png"));
    }

    const pv::DiagnosticEngine engine;
    // The baseline is a lighter run from a day ago, with a base load of 0.8 cores. It also has to
    // exist before the replace and delete confirmations further down.
    const pv::DiagnosticReport saved = engine.analyze(recording(now.adding(-86400), 15, 0.8));
    QFuture<void> saving = diagnosis.saveKnownGoodBaseline(saved);
    while (!saving.isFinished())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    {
        // A baseline saved and a cancelled recording: the notice and the error on the start page.
        diagnosis.startRecording();
        diagnosis.cancelRecording();
        // The recording may still be winding down after the cancel, so the page is built only once
        // the model says it has stopped.
        while (diagnosis.isRecording())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        PageWindow shown(diagnosis, live, 1180, 860);
        ok &= save(&shown.window, folder.filePath("diagnose-start-baseline-error.png"));
    }

    {
        // The recording view is shown in a plain frame with an empty handler and its progress set
        // by hand, so the picture does not depend on the timing of a real recording.
        QWidget frame;
        pv::pulseTheme(&frame);
        frame.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&frame);
        auto* ring = new pv::RecordingView({});
        layout->addWidget(ring);
        ring->setProgress(0.62);
        frame.resize(900, 640);
        frame.show();
        ok &= save(&frame, folder.filePath("diagnose-recording.png"));
        ring->setProgress(0);
        ok &= save(ring->ring(), folder.filePath("ring-zero.png"));
    }

    // Index 1 needs at least two loaded reports; four were saved above. From here on the page
    // shows a report instead of the start page.
    diagnosis.review(diagnosis.recentReports()[1]);
    {
        PageWindow shown(diagnosis, live, 1180, 800);
        ok &= save(&shown.window, folder.filePath("diagnose-report.png"));
        ok &= menuShot(shown.page->toolbar()->recentRunsMenu(), shown.page->toolbar()->recentRunsButton(),
                       folder.filePath("menu-recent-runs-open.png"));
        ok &= menuShot(shown.page->toolbar()->baselineMenu(), shown.page->toolbar()->baselineButton(),
                       folder.filePath("menu-baseline.png"));
        // A baseline is already saved, so this asks before replacing it.
        shown.page->saveShownBaseline();
        ok &= dialogShot(shown.page->confirmation(), folder.filePath("confirm-replace-baseline.png"));
        shown.page->confirmDeleteRecentRuns();
        ok &= dialogShot(shown.page->confirmation(), folder.filePath("confirm-delete-runs.png"));
        shown.page->confirmDeleteBaseline();
        ok &= dialogShot(shown.page->confirmation(), folder.filePath("confirm-delete-baseline.png"));

        // Sheets and alerts are fetched from this object, while the import panel comes from the
        // view model itself. It is built before the first import so that it is there when one has
        // something to show.
        pv::DiagnosisSheets sheets(diagnosis, &shown.window);
        diagnosis.importProfile();
        ok &= dialogShot(diagnosis.importPanel(), folder.filePath("panel-import.png"));
        // Nothing creates this file in the scratch folder, so the import has to fail and raise the
        // alert.
        QFuture<void> failing = diagnosis.importProfileFile(scratch.filePath("no-such-profile.json"));
        while (!failing.isFinished())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ok &= dialogShot(sheets.importAlert(), folder.filePath("alert-import.png"));
        // A log that is no profile: the refusal says how to make one.
        {
            // The inner scope destroys the QFile, which flushes and closes it, before the import
            // below reads the log.
            QFile log(scratch.filePath("service.log"));
            log.open(QIODevice::WriteOnly);
            log.write("2026-12-18 10:00:01 service started\n2026-12-18 10:00:02 ready\n");
        }
        failing = diagnosis.importProfileFile(scratch.filePath("service.log"));
        while (!failing.isFinished())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ok &= dialogShot(sheets.importAlert(), folder.filePath("alert-import-not-a-profile.png"));

        // PV_FIXTURES_DIR is a string literal set at build time. Each of the three imports is
        // awaited and its sheet closed before the next one starts, so every picture shows its own
        // format.
        QFuture<void> reading =
            diagnosis.importProfileFile(QString::fromUtf8(PV_FIXTURES_DIR) + "/exchange/sample_report.txt");
        while (!reading.isFinished())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ok &= dialogShot(sheets.profileSheet(), folder.filePath("sheet-profile.png"));
        reading = diagnosis.importProfileFile(QString::fromUtf8(PV_FIXTURES_DIR) +
                                              "/exchange/sampled_profile.speedscope.json");
        while (!reading.isFinished())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ok &= dialogShot(sheets.profileSheet(), folder.filePath("sheet-profile-speedscope.png"));
        reading = diagnosis.importProfileFile(QString::fromUtf8(PV_FIXTURES_DIR) +
                                              "/exchange/perf_script_hot_functions_pid.txt");
        while (!reading.isFinished())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ok &= dialogShot(sheets.profileSheet(), folder.filePath("sheet-profile-perf.png"));

        // The action belongs to the report under review, the one chosen before this window was
        // opened.
        diagnosis.performRecommendedAction();
        settle();
        ok &= dialogShot(sheets.followUpSheet(), folder.filePath("sheet-follow-up.png"));
        // A run too short after its start for a follow-up: the refusal shows in the sheet.
        diagnosis.review(engine.analyze(recording(now.adding(-60), 2, 1)));
        diagnosis.performRecommendedAction();
        settle();
        // If the sheet did not open there is no view to fill in, and dialogShot() below reports
        // the failure.
        if (pv::FollowUpPreparationView* view = sheets.followUpView()) {
            view->taskField()->setText("Switch between the editor and the browser");
            view->sameTaskToggle()->setChecked(true);
            // click() does nothing on a disabled button, so the task and the toggle are filled in
            // first.
            view->startButton()->click();
        }
        ok &= dialogShot(sheets.followUpSheet(), folder.filePath("sheet-follow-up-refused.png"));
        // Clearing the report first leaves the follow-up sheet with no run to build on, which
        // gives the empty form.
        diagnosis.clearReport();
        diagnosis.setPreparingFollowUp(true);
        settle();
        ok &= dialogShot(sheets.followUpSheet(), folder.filePath("sheet-follow-up-empty.png"));
    }
    return ok ? 0 : 1;
}
