// The controller's state and the whole life of a recording.

#include "diagnosis/diagnosis_view_model.hpp"

#include "common/command_line.hpp"

#include "diagnosis/diagnosis_live_source.hpp"
#include "diagnosis/diagnostic_fixtures.hpp"
#include "live/model/live_view_model.hpp"
#include "sampling/live_system_sampler.hpp"
#include "tasks/future_steps.hpp"

#include <QCoreApplication>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <stop_token>

namespace pv {

// What one recording needs from start to outcome. The completion callbacks share ownership, so it
// outlives recordingTask_ when that is reset or replaced. The generation tells whether its outcome
// still counts.
struct DiagnosisViewModel::RecordingRun {
    std::uint64_t generation = 0;
    double length = 0;
    std::optional<IncidentMarker> marker;
    std::optional<FollowUpEvidence> followUp;
    std::optional<DiagnosticReport> reference;
    // The reference is the saved known-good baseline rather than the check this one repeats.
    bool fromSavedBaseline = false;
    // The report open at the start. beginRecording clears the shown one, and finishRun puts this
    // back when no capture results.
    std::optional<DiagnosticReport> previous;
    // The fallback recorder stops on this; the live capture on its future.
    std::stop_source stop;
    QFuture<DiagnosticCapture> capture;
    // Set only once the live model has been asked for a capture; cancelRun cancels the future only
    // then.
    bool live = false;
    bool cancelled = false;
};

DiagnosisViewModel::Services DiagnosisViewModel::systemServices() {
    Services services;
    services.recorder = std::make_shared<DiagnosticRecorder>(std::make_shared<LiveSystemSampler>());
    services.historyStore = std::make_shared<DiagnosticHistoryStore>(
        DiagnosticHistoryStore::defaultURL(DiagnosticHistoryStore::fileName));
    services.baselineStore = std::make_shared<KnownGoodBaselineStore>(
        DiagnosticHistoryStore::defaultURL(KnownGoodBaselineStore::fileName));
    // Reads the running application's arguments, so the QCoreApplication must exist before this is
    // called.
    services.previewFixture = QCoreApplication::arguments().contains(
        QString::fromUtf8(CommandLine::previewFixtureFlag.data(), CommandLine::previewFixtureFlag.size()));
    return services;
}

DiagnosisViewModel::DiagnosisViewModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // One thread per pool makes its tasks run one after another. A fallback recording started
    // while a stopped one is still winding down waits in the queue instead of sampling beside it.
    recordingPool_.setMaxThreadCount(1);
    storePool_.setMaxThreadCount(1);
    // The preview fills the members directly: nobody can be connected to the signals during
    // construction. The comparison is made before the two reports are moved away.
    if (services_.previewFixture) {
        DiagnosticReport build = engine_.analyze(DiagnosticFixtures::temporaryBuildCapture());
        DiagnosticReport settled = engine_.analyze(DiagnosticFixtures::settledCapture());
        comparison_ = engine_.compare(build, settled);
        baselineReport_ = std::move(build);
        report_ = std::move(settled);
        historyLoaded_ = true;
    }
}

DiagnosisViewModel::~DiagnosisViewModel() {
    // A fallback recording would otherwise hold the process for up to ten minutes after the last window.
    if (recordingTask_) recordingTask_->stop.request_stop();
    // The stop request has to come first, or this wait would last as long as the recording. A
    // superseded recording was already told to stop by cancelRun. The second wait lets store work
    // already queued finish.
    recordingPool_.waitForDone();
    storePool_.waitForDone();
}

// --- Published setters: each assignment is announced, changed or not ---

void DiagnosisViewModel::clearImportedProfile() {
    importedProfile_.reset();
    emit importedProfileChanged();
}

// Receivers on this thread run before a setter returns. The order of setter calls in the methods
// below is therefore the order in which views see the state change, and each intermediate state is
// visible to them.
void DiagnosisViewModel::setProfileImportError(std::optional<std::string> error) {
    profileImportError_ = std::move(error);
    emit profileImportErrorChanged();
}

void DiagnosisViewModel::setSelectedLength(CaptureLength length) {
    selectedLength_ = length;
    emit selectedLengthChanged();
}

void DiagnosisViewModel::setSelectedSymptom(ReportedSymptom symptom) {
    selectedSymptom_ = symptom;
    emit selectedSymptomChanged();
}

void DiagnosisViewModel::setPreparingFollowUp(bool preparing) {
    preparingFollowUp_ = preparing;
    emit preparingFollowUpChanged();
}

void DiagnosisViewModel::setReport(std::optional<DiagnosticReport> report) {
    report_ = std::move(report);
    emit reportChanged();
}

void DiagnosisViewModel::setBaselineReport(std::optional<DiagnosticReport> report) {
    baselineReport_ = std::move(report);
    emit baselineReportChanged();
}

void DiagnosisViewModel::setComparison(std::optional<DiagnosticComparison> comparison) {
    comparison_ = std::move(comparison);
    emit comparisonChanged();
}

void DiagnosisViewModel::setComparisonFromSavedBaseline(bool value) {
    comparisonFromSavedBaseline_ = value;
    emit comparisonFromSavedBaselineChanged();
}

void DiagnosisViewModel::setSavedBaselineReport(std::optional<DiagnosticReport> report) {
    savedBaselineReport_ = std::move(report);
    emit savedBaselineReportChanged();
}

void DiagnosisViewModel::setRecording(bool recording) {
    isRecording_ = recording;
    emit recordingChanged(recording);
}

void DiagnosisViewModel::setProgress(double progress) {
    progress_ = progress;
    emit progressChanged();
}

void DiagnosisViewModel::setErrorMessage(std::optional<std::string> message) {
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void DiagnosisViewModel::setRecentReports(std::vector<DiagnosticReport> reports) {
    recentReports_ = std::move(reports);
    emit recentReportsChanged();
}

void DiagnosisViewModel::setHistoryStorageError(std::optional<std::string> error) {
    historyStorageError_ = std::move(error);
    emit historyStorageErrorChanged();
}

void DiagnosisViewModel::setBaselineStorageError(std::optional<std::string> error) {
    baselineStorageError_ = std::move(error);
    emit baselineStorageErrorChanged();
}

void DiagnosisViewModel::setImportingProfile(bool importing) {
    importingProfile_ = importing;
    emit importingProfileChanged();
}

// --- Live model ---

void DiagnosisViewModel::setLiveSource(std::shared_ptr<DiagnosisLiveSource> source) {
    // Consulted when a recording starts, so a change here does not move a running capture to
    // another source. Null sends later recordings to the fallback recorder.
    liveSource_ = std::move(source);
}

// --- Starters ---

void DiagnosisViewModel::startRecording() {
    // No guard: the start page is offered only while nothing records, and a start while one runs replaces it.
    const bool fromSaved = savedBaselineReport_.has_value();
    // Without a saved baseline the reference is empty, the flag is false, and finishRun makes no
    // comparison.
    beginRecording(savedBaselineReport_, fromSaved, std::nullopt, std::nullopt);
}

void DiagnosisViewModel::markSlowMoment() {
    if (isRecording_) return;
    std::optional<ForegroundEvidence> foreground;
    // Only an available live model can name the app; otherwise the marker goes without one.
    if (liveSource_ && liveSource_->available()) foreground = liveSource_->lastExternalApp();
    // Made before the recording begins, so its time is the moment of the request even if the
    // capture must first wait for another to unwind.
    IncidentMarker marker(services_.clock->now(), enumText(selectedSymptom_), std::move(foreground));
    beginRecording(std::nullopt, false, std::move(marker), std::nullopt);
}

void DiagnosisViewModel::recordFanCheck() {
    if (isRecording_) return;
    // Matches the new check's length to the shown report's duration. This changes the published
    // selection, which beginRecording reads, and it stays selected afterwards.
    if (report_) setSelectedLength(DiagnosisWorkflow::fanCheckLength(report_->capture().duration()));
    // The report is passed by value, so the reference is a copy that survives when beginRecording
    // clears report_. Without a report this is a plain recording with nothing to compare.
    beginRecording(report_, false, std::nullopt, std::nullopt);
}

void DiagnosisViewModel::recordFollowUp(const std::string& task, ReportedChange change, const std::string& detail,
                                        bool sameTaskConfirmed) {
    // Requests turned away here leave no message. The lines below dereference report_ and rely on
    // this check to stop a call without a report.
    if (!DiagnosisWorkflow::followUpRequested(report_.has_value(), isRecording_, sameTaskConfirmed, task)) return;
    FollowUpBaseline baseline(report_->capture());
    // Returns before preparing is switched off, so the preparation stays open and the caller can
    // tell this refusal from a start.
    if (!DiagnosisWorkflow::followUpBaselineUsable(baseline)) {
        setErrorMessage(std::string(DiagnosisWorkflow::followUpTooShortText));
        return;
    }
    // Analysed from the follow-up's own baseline capture, the same source restoreFollowUp uses
    // later, so both compare against the same evidence. It must happen before the baseline is
    // moved into the evidence.
    DiagnosticReport reference = engine_.analyze(baseline.capture());
    FollowUpEvidence evidence(std::move(baseline), task, change, detail, true, ReportedOutcome::notAssessed);
    setPreparingFollowUp(false);
    beginRecording(std::move(reference), false, std::nullopt, std::move(evidence));
}

// Only asks the run to stop. The generation stays the same, so finishRun still accepts this run's
// outcome, and it is finishRun that restores the earlier report and ends the recording state.
// Until then isRecording_ remains true. A second call finds no task and does nothing.
void DiagnosisViewModel::cancelRecording() {
    if (!recordingTask_) return;
    cancelRun(*recordingTask_);
    recordingTask_.reset();
}

// --- The recording ---

void DiagnosisViewModel::beginRecording(std::optional<DiagnosticReport> reference, bool fromSavedBaseline,
                                        std::optional<IncidentMarker> marker,
                                        std::optional<FollowUpEvidence> followUp) {
    if (recordingTask_) cancelRun(*recordingTask_);
    auto run = std::make_shared<RecordingRun>();
    // A superseded recording's outcome is ignored from here on: it may not undo the new one's state.
    run->generation = ++recordingGeneration_;
    // Taken before the setters below, which clear report_.
    run->previous = report_;

    setBaselineReport(reference);
    setComparisonFromSavedBaseline(fromSavedBaseline);
    setComparison(std::nullopt);
    // Announced before the report is cleared, so a view reacting to the missing report already
    // finds a recording under way.
    setRecording(true);
    setProgress(0);
    setErrorMessage(std::nullopt);
    setReport(std::nullopt);

    // Needs the marker and follow-up as they are, so it comes before both are moved into the run.
    run->length = DiagnosisWorkflow::recordingSeconds(selectedLength_, marker.has_value(), followUp);
    run->marker = std::move(marker);
    run->followUp = std::move(followUp);
    run->reference = std::move(reference);
    run->fromSavedBaseline = fromSavedBaseline;
    // Stored before the start, so a run that is still waiting for the live model can be cancelled
    // too.
    recordingTask_ = run;
    startRun(run);
}

std::function<void(double)> DiagnosisViewModel::progressReporter(std::uint64_t generation) {
    // Called on the recorder's thread or on the live model's turn; each value lands in a turn of its own.
    // The worker never outlives the controller (its destructor waits for it); the live model may, hence
    // the guard.
    return [guard = QPointer<DiagnosisViewModel>(this), generation](double fraction) {
        DiagnosisViewModel* self = guard.data();
        if (self == nullptr) return;
        // Queued even when the caller is on this thread, so no view is updated from inside the
        // capture's own code. A value from generation 3 that arrives after generation 4 began is
        // dropped.
        QMetaObject::invokeMethod(
            self,
            [guard, generation, fraction] {
                // Values are neither clamped nor ordered; a late one of this recording still lands, one of a
                // superseded recording never does.
                if (guard && guard->recordingGeneration_ == generation) guard->setProgress(fraction);
            },
            Qt::QueuedConnection);
    };
}

// Picks the road anew on each call. A run that had to wait comes through here again, and falls
// back to the recorder if the live model has become unavailable meanwhile.
void DiagnosisViewModel::startRun(const std::shared_ptr<RecordingRun>& run) {
    if (liveSource_ && liveSource_->available()) {
        startLiveCapture(run);
        return;
    }
    // The worker gets its own copies of the recorder pointer, length and stop token, and so reads
    // no controller members from its thread.
    run->capture = QtConcurrent::run(
        &recordingPool_, [recorder = services_.recorder, length = run->length, stop = run->stop.get_token(),
                          progress = progressReporter(run->generation)] {
            // The recorder takes no marker: a capture of this road never carries one.
            return recorder->record(length, DiagnosisWorkflow::recorderIntervalSeconds, progress, stop);
        });
    // The callback holds the run, which keeps its reference, follow-up and previous report alive
    // until the outcome is handled.
    whenFinished(this, run->capture,
                 [this, run](const QFuture<DiagnosticCapture>& result) { finishRun(run, result); });
}

void DiagnosisViewModel::startLiveCapture(const std::shared_ptr<RecordingRun>& run) {
    // The live model takes one capture at a time: a capture just cancelled must unwind before the next is
    // asked, or the model would refuse it as busy.
    if (!liveCapture_.isFinished()) {
        // Waits without blocking: the run is left with no future of its own until the earlier
        // capture has finished.
        whenFinished(this, liveCapture_, [this, run](const QFuture<DiagnosticCapture>&) {
            if (run->cancelled || run->generation != recordingGeneration_) {
                // The empty future counts as cancelled. A run the user cancelled while it waited
                // thus restores the earlier report, while a superseded one is turned away by
                // finishRun's generation check.
                finishRun(run, {});
                return;
            }
            startRun(run);
        });
        return;
    }
    run->live = true;
    run->capture = liveSource_->capture(run->length, run->marker, progressReporter(run->generation));
    // Kept apart from the run because recordingTask_ may be reset or replaced while this capture
    // is still unwinding, and the next start has to know about it.
    liveCapture_ = run->capture;
    whenFinished(this, run->capture,
                 [this, run](const QFuture<DiagnosticCapture>& result) { finishRun(run, result); });
}

// Covers a run in any phase: the flag stops one still waiting for the live model, the token stops
// the fallback recorder, and cancelling the future stops a live capture.
void DiagnosisViewModel::cancelRun(RecordingRun& run) {
    run.cancelled = true;
    run.stop.request_stop();
    // The fallback recorder ends at its stop token; its future must keep a capture that was already whole.
    if (run.live && !run.capture.isFinished()) run.capture.cancel();
}

void DiagnosisViewModel::finishRun(const std::shared_ptr<RecordingRun>& run, QFuture<DiagnosticCapture> result) {
    // Starting run 2 while run 1 records raises the counter to 2; when run 1 ends, 1 differs from
    // 2 and its outcome changes nothing.
    if (run->generation != recordingGeneration_) return;

    std::optional<DiagnosticCapture> captured;
    std::optional<std::string> failure;
    try {
        // Rethrows the recording's error; a future that failed is also marked cancelled, so the error is
        // looked for first.
        try {
            result.waitForFinished();
        } catch (const QUnhandledException& wrapped) {
            // The recorder's thread hands its exception over wrapped.
            if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
            // With no exception inside the wrapper, the wrapper itself goes on to the handlers
            // below.
            throw;
        }
        // A fallback recording stopped just after it was complete has a result and an uncancelled
        // future, so its capture is accepted.
        if (result.isCanceled() || result.resultCount() == 0)
            failure = std::string(DiagnosisWorkflow::cancelledText);
        else
            captured = result.result();
    } catch (const RecordingCancelled&) {
        // Caught ahead of the general handler, so a stop reads as a cancellation and not as a
        // failure with an error text.
        failure = std::string(DiagnosisWorkflow::cancelledText);
    } catch (const std::exception& error) {
        failure = std::string(DiagnosisWorkflow::couldNotFinishPrefix) + error.what();
    } catch (...) {
        failure = std::string(DiagnosisWorkflow::couldNotFinishPrefix) + "unknown error";
    }

    if (captured) {
        // The follow-up is attached before the analysis because accept passes the report to
        // restoreFollowUp, which looks for it in the capture.
        DiagnosticReport made = engine_.analyze(captured->withFollowUp(run->followUp));
        // Comes before the comparison below: for a follow-up, accept publishes one of its own, and
        // the one made with the explicit basis must be the last.
        accept(made);
        if (run->reference)
            setComparison(engine_.compare(*run->reference, made,
                                          run->fromSavedBaseline ? DiagnosticEngine::ComparisonBasis::savedBaseline
                                                                 : DiagnosticEngine::ComparisonBasis::followUp));
        if (services_.completionNotice)
            services_.completionNotice(QString::fromUtf8(DiagnosisWorkflow::completionTitle.data(),
                                                         DiagnosisWorkflow::completionTitle.size()),
                                       QString::fromUtf8(DiagnosisWorkflow::completionBody.data(),
                                                         DiagnosisWorkflow::completionBody.size()));
        // Ends the recording last, so whoever reacts to it finds the new report and comparison in
        // place. The notice above goes out while isRecording_ is still true.
        setRecording(false);
        return;
    }

    // No capture came: the message is published and the earlier report returns, while the
    // reference set up for this attempt is dropped.
    setErrorMessage(failure);
    setReport(run->previous);
    setBaselineReport(std::nullopt);
    setComparisonFromSavedBaseline(false);
    // A report with a follow-up gets its baseline and comparison back from its own capture. For
    // one without, this returns at once and both stay empty.
    if (run->previous) restoreFollowUp(*run->previous);
    setRecording(false);
}

void DiagnosisViewModel::accept(DiagnosticReport report) {
    setReport(report);
    restoreFollowUp(report);
    // The list is changed in a copy and published whole, so views get one announcement and no
    // half-changed list. The history is persisted after that.
    std::vector<DiagnosticReport> recent = recentReports_;
    DiagnosisWorkflow::insertRecent(recent, std::move(report));
    setRecentReports(std::move(recent));
    persistHistory();
}

// Rebuilds the before-and-after view from the report alone, since its capture holds the baseline's
// capture. Nothing is read from the stores. The comparison is made while `before` is still intact,
// ahead of its move into the published baseline.
void DiagnosisViewModel::restoreFollowUp(const DiagnosticReport& report) {
    const auto& followUp = report.capture().followUp;
    if (!followUp) return;
    DiagnosticReport before = engine_.analyze(followUp->baseline.capture());
    DiagnosticComparison comparison = engine_.compare(before, report);
    setBaselineReport(std::move(before));
    setComparison(std::move(comparison));
    setComparisonFromSavedBaseline(false);
}

QString DiagnosisViewModel::menuStatus() const {
    DiagnosisWorkflow::MenuState state;
    state.recording = isRecording_;
    state.progress = progress_;
    state.needsAttention = errorMessage_.has_value();
    // Left empty without a report. The workflow gets all these facts together and decides which of
    // them the menu text tells.
    if (report_) state.shownReportEnd = report_->capture().endedAt;
    return QString::fromStdString(DiagnosisWorkflow::menuStatus(state));
}

} // namespace pv
