// The controller's operations that start no recording: the stored runs and the known-good baseline, opening
// and clearing reports, and the user's reported outcome of a follow-up.

#include "diagnosis/diagnosis_view_model.hpp"

#include "tasks/future_steps.hpp"

#include <QtConcurrent/QtConcurrentRun>

namespace pv {

namespace {

// A store operation's outcome, carried back to the GUI thread.
struct StoreOutcome {
    bool succeeded = false;
};

template <class F> StoreOutcome attempt(F&& operation) {
    try {
        operation();
        return {true};
    } catch (...) {
        return {false};
    }
}

std::shared_ptr<QPromise<void>> startedPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

} // namespace

struct DiagnosisViewModel::StoredRuns {
    std::vector<DiagnosticReport> runs;
    std::optional<DiagnosticReport> baseline;
};

QFuture<void> DiagnosisViewModel::loadHistory() {
    if (historyLoaded_) return finishedFuture();
    // Set before anything runs, so a second call made meanwhile returns at once.
    historyLoaded_ = true;
    auto done = startedPromise();
    readStoredRuns(true, done);
    return done->future();
}

void DiagnosisViewModel::readStoredRuns(bool withBaseline, std::shared_ptr<QPromise<void>> done) {
    ++storedReadsInFlight_;
    // Parsing and analysing ten long captures is real work: it runs on the stores' queue, never here.
    auto reading = QtConcurrent::run(&storePool_, [history = services_.historyStore,
                                                   baseline = withBaseline ? services_.baselineStore : nullptr] {
        StoredRuns stored;
        const DiagnosticEngine engine;
        for (const DiagnosticCapture& capture : history->load()) stored.runs.push_back(engine.analyze(capture));
        if (baseline)
            if (auto capture = baseline->load()) stored.baseline = engine.analyze(*capture);
        return stored;
    });
    whenFinished(this, reading, [this, done](QFuture<StoredRuns> result) {
        --storedReadsInFlight_;
        // Moved out, not copied: ten long reports are worth not copying on this thread.
        StoredRuns stored = result.takeResult();
        // Runs recorded before the stored ones arrived stay in front of them.
        setRecentReports(DiagnosisWorkflow::mergedRecent(recentReports_, std::move(stored.runs)));
        storedRunsKnown_ = true;
        if (stored.baseline) setSavedBaselineReport(std::move(stored.baseline));
        if (saveAfterRead_ && storedReadsInFlight_ == 0) {
            saveAfterRead_ = false;
            persistHistory();
        }
        if (done) done->finish();
    });
}

void DiagnosisViewModel::persistHistory() {
    if (!storedRunsKnown_) {
        // Saving now would replace stored runs that were never read: read them first and keep them.
        saveAfterRead_ = true;
        if (storedReadsInFlight_ == 0) readStoredRuns(false, nullptr);
        return;
    }
    auto saving = QtConcurrent::run(&storePool_, [store = services_.historyStore,
                                                  captures = DiagnosisWorkflow::captures(recentReports_)] {
        return attempt([&] { store->save(captures); });
    });
    whenFinished(this, saving, [this](const QFuture<StoreOutcome>& result) {
        setHistoryStorageError(result.result().succeeded
                                   ? std::nullopt
                                   : std::optional<std::string>(DiagnosisWorkflow::historySaveFailedText));
    });
}

QFuture<void> DiagnosisViewModel::deleteRecentRuns() {
    // A save still waiting for the stored runs belongs to the list being removed.
    saveAfterRead_ = false;
    auto done = startedPromise();
    // Queued behind every save asked for so far, so none of them can bring the file back.
    auto deleting = QtConcurrent::run(&storePool_, [store = services_.historyStore] {
        return attempt([&] { store->deleteAll(); });
    });
    whenFinished(this, deleting, [this, done](const QFuture<StoreOutcome>& result) {
        if (result.result().succeeded) {
            storedRunsKnown_ = true;
            setRecentReports({});
            clearReport();
            setHistoryStorageError(std::nullopt);
        } else {
            setHistoryStorageError(std::string(DiagnosisWorkflow::historyDeleteFailedText));
        }
        done->finish();
    });
    return done->future();
}

void DiagnosisViewModel::clearSavedBaselineComparison() {
    if (!comparisonFromSavedBaseline_) return;
    setBaselineReport(std::nullopt);
    setComparison(std::nullopt);
    setComparisonFromSavedBaseline(false);
}

QFuture<void> DiagnosisViewModel::deleteKnownGoodBaseline() {
    auto done = startedPromise();
    auto deleting = QtConcurrent::run(&storePool_, [store = services_.baselineStore] {
        return attempt([&] { store->deleteBaseline(); });
    });
    whenFinished(this, deleting, [this, done](const QFuture<StoreOutcome>& result) {
        if (result.result().succeeded) {
            setSavedBaselineReport(std::nullopt);
            clearSavedBaselineComparison();
            setBaselineStorageError(std::nullopt);
        } else {
            setBaselineStorageError(std::string(DiagnosisWorkflow::baselineDeleteFailedText));
        }
        done->finish();
    });
    return done->future();
}

QFuture<void> DiagnosisViewModel::saveKnownGoodBaseline(const DiagnosticReport& report) {
    if (isRecording_ || report.capture().isFixture) return finishedFuture();
    auto done = startedPromise();
    auto saving = QtConcurrent::run(&storePool_, [store = services_.baselineStore, capture = report.capture()] {
        return attempt([&] { store->save(capture); });
    });
    whenFinished(this, saving, [this, done, report](const QFuture<StoreOutcome>& result) {
        if (result.result().succeeded) {
            setSavedBaselineReport(report);
            clearSavedBaselineComparison();
            setBaselineStorageError(std::nullopt);
        } else {
            setBaselineStorageError(std::string(DiagnosisWorkflow::baselineSaveFailedText));
        }
        done->finish();
    });
    return done->future();
}

void DiagnosisViewModel::review(const DiagnosticReport& report) {
    if (isRecording_) return;
    setReport(report);
    setBaselineReport(std::nullopt);
    setComparison(std::nullopt);
    setComparisonFromSavedBaseline(false);
    setErrorMessage(std::nullopt);
    restoreFollowUp(report);
}

void DiagnosisViewModel::reportSymptomOutcome(ReportedOutcome outcome) {
    if (!report_ || !report_->capture().followUp) return;
    const DiagnosticCapture shown = report_->capture();
    DiagnosticReport updated = engine_.analyze(shown.withFollowUp(shown.followUp->reporting(outcome)));
    setReport(updated);
    const auto index = DiagnosisWorkflow::recentIndex(recentReports_, shown);
    // A report that has left the recent runs keeps its outcome on screen only.
    if (!index) return;
    std::vector<DiagnosticReport> recent = recentReports_;
    recent[*index] = std::move(updated);
    setRecentReports(std::move(recent));
    persistHistory();
}

void DiagnosisViewModel::performRecommendedAction() {
    if (!report_ || isRecording_) return;
    setPreparingFollowUp(true);
}

void DiagnosisViewModel::clearReport() {
    setReport(std::nullopt);
    setBaselineReport(std::nullopt);
    setComparison(std::nullopt);
    setComparisonFromSavedBaseline(false);
    setErrorMessage(std::nullopt);
    setProgress(0);
}

} // namespace pv
