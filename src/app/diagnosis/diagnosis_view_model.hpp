#pragma once

// The one controller of timed diagnoses in the windowed program. It starts recordings (through the live
// model while one is linked, through its own fallback recorder otherwise), turns each finished capture into
// a report, compares it with a reference, keeps the ten newest runs and the known-good baseline on disk,
// and publishes everything the diagnosis pages, the status menu, the fans-and-heat page and the quit review
// read. Every published property announces its assignment with its own signal, emitted after the value is
// in place. It never acts on a process and writes no file but its two stores and a trace the user picks.

// moc of Qt 6.4 cannot parse the C++20 concepts of the core headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "common/clock.hpp"
#include "diagnosis/diagnosis_workflow.hpp"
#include "diagnosis/diagnostic_comparison.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/diagnostic_recorder.hpp"
#include "diagnosis/diagnostic_report.hpp"
#include "exchange/imported_profile.hpp"
#include "records/follow_up.hpp"
#include "stores/diagnostic_history_store.hpp"
#include "stores/known_good_baseline_store.hpp"
#endif

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;

namespace pv {

class DiagnosisLiveSource;
class LiveViewModel;

class DiagnosisViewModel : public QObject {
    Q_OBJECT
public:
    using CaptureLength = pv::CaptureLength;

    // What the controller works with. The composition root passes the real ones; tests put fakes in.
    struct Services {
        std::shared_ptr<DiagnosticRecorder> recorder;
        std::shared_ptr<DiagnosticHistoryStore> historyStore;
        std::shared_ptr<KnownGoodBaselineStore> baselineStore;
        // Shows the completion notice when no window is visible (the shell decides); none shows nothing.
        std::function<void(const QString& title, const QString& body)> completionNotice;
        // Dates the incident marker.
        std::shared_ptr<const Clock> clock = Clock::system();
        // Start from the two built-in captures instead of the stores ("--preview-fixture").
        bool previewFixture = false;
    };
    // This machine: a recorder over its own whole-machine sampler, the stores in the user's data folder, the
    // preview mode when the program's arguments ask for it.
    static Services systemServices();

    explicit DiagnosisViewModel(Services services, QObject* parent = nullptr);
    // The shell decides how a finished recording is announced; a notice given with the services stays.
    bool hasCompletionNotice() const { return static_cast<bool>(services_.completionNotice); }
    const std::function<void(const QString& title, const QString& body)>& completionNotice() const {
        return services_.completionNotice;
    }
    void setCompletionNotice(std::function<void(const QString& title, const QString& body)> notice) {
        services_.completionNotice = std::move(notice);
    }
    // Stops a fallback recording still running and waits for the queued store work, so the last list of
    // recent runs asked for is on disk.
    ~DiagnosisViewModel() override;

    // --- Published state ---
    const std::optional<ImportedProfile>& importedProfile() const { return importedProfile_; }
    // The profile's sheet was closed.
    void clearImportedProfile();
    const std::optional<std::string>& profileImportError() const { return profileImportError_; }
    // The dashboard clears the error when its alert is dismissed.
    void setProfileImportError(std::optional<std::string> error);
    bool importingProfile() const { return importingProfile_; }
    CaptureLength selectedLength() const { return selectedLength_; }
    void setSelectedLength(CaptureLength length);
    ReportedSymptom selectedSymptom() const { return selectedSymptom_; }
    void setSelectedSymptom(ReportedSymptom symptom);
    bool preparingFollowUp() const { return preparingFollowUp_; }
    void setPreparingFollowUp(bool preparing);
    const std::optional<DiagnosticReport>& report() const { return report_; }
    const std::optional<DiagnosticReport>& baselineReport() const { return baselineReport_; }
    const std::optional<DiagnosticComparison>& comparison() const { return comparison_; }
    bool comparisonFromSavedBaseline() const { return comparisonFromSavedBaseline_; }
    const std::optional<DiagnosticReport>& savedBaselineReport() const { return savedBaselineReport_; }
    bool isRecording() const { return isRecording_; }
    double progress() const { return progress_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // Newest first, at most ten.
    const std::vector<DiagnosticReport>& recentReports() const { return recentReports_; }
    const std::optional<std::string>& historyStorageError() const { return historyStorageError_; }
    const std::optional<std::string>& baselineStorageError() const { return baselineStorageError_; }
    // The stores have been asked once (or never will be, in the preview mode).
    bool historyLoaded() const { return historyLoaded_; }

    // The live model, held weakly: while it exists, recordings run through its own passes and a slow moment
    // takes the last application that was in front from it.
    void setLiveSource(LiveViewModel* live);
    LiveViewModel* liveSource() const;
    // What records while it exists, instead of the fallback recorder.
    void setLiveSource(std::shared_ptr<DiagnosisLiveSource> source);

    // --- Recording ---
    // A plain recording of the selected length, compared with the saved baseline when one exists.
    void startRecording();
    // Marks this moment as slow and records 30 s; nothing while a recording runs.
    void markSlowMoment();
    // Repeats a recording for the fans-and-heat page, compared with the report shown; nothing while one runs.
    void recordFanCheck();
    // Repeats the shown report's incident after the user's change, compared with what followed its marker.
    void recordFollowUp(const std::string& task, ReportedChange change, const std::string& detail,
                        bool sameTaskConfirmed);
    void cancelRecording();

    // --- History, baseline, outcomes ---
    // Reads the recent runs and the baseline once per process; the future ends once they are published.
    QFuture<void> loadHistory();
    // Waits for every save asked for so far, then removes the stored runs.
    QFuture<void> deleteRecentRuns();
    QFuture<void> deleteKnownGoodBaseline();
    // Nothing while a recording runs or for a built-in example.
    QFuture<void> saveKnownGoodBaseline(const DiagnosticReport& report);
    // Opens a recent run; never compared with the saved baseline.
    void review(const DiagnosticReport& report);
    void reportSymptomOutcome(ReportedOutcome outcome);
    // Opens the follow-up preparation sheet.
    void performRecommendedAction();
    void clearReport();

    // --- Exchange ---
    // Asks for a profile to import; the panel does not block.
    void importProfile();
    // Reads `path` off the GUI thread; the profile or the error is published when done.
    QFuture<void> importProfileFile(const QString& path);
    // Asks where to save the shown report as a trace-event file; nothing without a report.
    void exportTrace();
    // Writes the trace of `report` to `path`, replacing it whole; a failure is published as the error.
    void writeTrace(const DiagnosticReport& report, const QString& path);
    // The panels while they are open.
    QFileDialog* importPanel() const;
    QFileDialog* exportPanel() const;

    // The one line of the status menu.
    QString menuStatus() const;

signals:
    void importedProfileChanged();
    void profileImportErrorChanged();
    void importingProfileChanged();
    void selectedLengthChanged();
    void selectedSymptomChanged();
    void preparingFollowUpChanged();
    void reportChanged();
    void baselineReportChanged();
    void comparisonChanged();
    void comparisonFromSavedBaselineChanged();
    void savedBaselineReportChanged();
    void recordingChanged(bool recording);
    void progressChanged();
    void errorMessageChanged();
    void recentReportsChanged();
    void historyStorageErrorChanged();
    void baselineStorageErrorChanged();

private:
    struct RecordingRun;
    struct StoredRuns;

    void beginRecording(std::optional<DiagnosticReport> reference, bool fromSavedBaseline,
                        std::optional<IncidentMarker> marker, std::optional<FollowUpEvidence> followUp);
    void startRun(const std::shared_ptr<RecordingRun>& run);
    void startLiveCapture(const std::shared_ptr<RecordingRun>& run);
    void finishRun(const std::shared_ptr<RecordingRun>& run, QFuture<DiagnosticCapture> result);
    void cancelRun(RecordingRun& run);
    std::function<void(double)> progressReporter(std::uint64_t generation);
    void accept(DiagnosticReport report);
    void restoreFollowUp(const DiagnosticReport& report);
    void persistHistory();
    void readStoredRuns(bool withBaseline, std::shared_ptr<QPromise<void>> done);

protected:
    // Only a recording's own steps set it; tests of the shell switch it through a subclass.
    void setRecording(bool recording);

private:
    void setReport(std::optional<DiagnosticReport> report);
    void setBaselineReport(std::optional<DiagnosticReport> report);
    void setComparison(std::optional<DiagnosticComparison> comparison);
    void setComparisonFromSavedBaseline(bool value);
    void setSavedBaselineReport(std::optional<DiagnosticReport> report);
    void setProgress(double progress);
    void setErrorMessage(std::optional<std::string> message);
    void setRecentReports(std::vector<DiagnosticReport> reports);
    void setHistoryStorageError(std::optional<std::string> error);
    void setBaselineStorageError(std::optional<std::string> error);
    void setImportingProfile(bool importing);
    void clearSavedBaselineComparison();

    Services services_;
    DiagnosticEngine engine_;

    std::optional<ImportedProfile> importedProfile_;
    std::optional<std::string> profileImportError_;
    bool importingProfile_ = false;
    CaptureLength selectedLength_ = CaptureLength::quick;
    ReportedSymptom selectedSymptom_ = ReportedSymptom::wholeMac;
    bool preparingFollowUp_ = false;
    std::optional<DiagnosticReport> report_;
    std::optional<DiagnosticReport> baselineReport_;
    std::optional<DiagnosticComparison> comparison_;
    bool comparisonFromSavedBaseline_ = false;
    std::optional<DiagnosticReport> savedBaselineReport_;
    bool isRecording_ = false;
    double progress_ = 0;
    std::optional<std::string> errorMessage_;
    std::vector<DiagnosticReport> recentReports_;
    std::optional<std::string> historyStorageError_;
    std::optional<std::string> baselineStorageError_;

    std::shared_ptr<DiagnosisLiveSource> liveSource_;
    // The running (or last) recording; a newer one replaces it, and only the newest may publish.
    std::shared_ptr<RecordingRun> recordingTask_;
    std::uint64_t recordingGeneration_ = 0;
    // The newest capture asked of the live model: a new one starts only once it has ended, as the model
    // takes one capture at a time.
    QFuture<DiagnosticCapture> liveCapture_;

    bool historyLoaded_ = false;
    // The stored runs have been read into recentReports_: until then a save would replace runs nobody has
    // seen, so it waits for them and keeps them behind the new ones.
    bool storedRunsKnown_ = false;
    int storedReadsInFlight_ = 0;
    bool saveAfterRead_ = false;

    QPointer<QObject> importPanel_;
    QPointer<QObject> exportPanel_;

    // The fallback recorder's thread, and the stores' queue: one job at a time, in the order asked, so saves
    // never overtake each other and a delete follows every save asked before it.
    QThreadPool recordingPool_;
    QThreadPool storePool_;
};

} // namespace pv
