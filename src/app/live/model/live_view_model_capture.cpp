// The timed capture behind a diagnosis: the model's own passes at the capture's own pace, whatever the live
// cadence, collected into one DiagnosticCapture.

#include "diagnosis/diagnostic_recorder.hpp"
#include "live/model/live_view_model.hpp"
#include "live/refresh_cadence.hpp"
#include "tasks/future_steps.hpp"

#include <QFutureWatcher>
#include <QTimer>

namespace pv {

namespace {
// How often a capture looks whether a pass started elsewhere has ended.
constexpr std::chrono::milliseconds capturePassPoll{20};
} // namespace

struct LiveViewModel::CaptureRun {
    CaptureRun(IncidentCapture collected, double deadline, double duration, std::function<void(double)> progress)
        : collected(std::move(collected)), deadline(deadline), duration(duration), progress(std::move(progress)) {}

    QPromise<DiagnosticCapture> promise;
    IncidentCapture collected;
    // On the monotonic clock.
    double deadline;
    double duration;
    std::function<void(double)> progress;
    // When the last pass was asked for, on the monotonic clock.
    double passStarted = 0;
    QPointer<QTimer> sleep;
    bool ended = false;
};

QFuture<DiagnosticCapture> LiveViewModel::capture(double duration, std::optional<IncidentMarker> marker,
                                                  std::function<void(double)> progress) {
    if (IncidentCapture::refused(state_.capturingIncident, paused(), state_.review.has_value(),
                                 state_.performingAction)) {
        QPromise<DiagnosticCapture> refusal;
        refusal.start();
        refusal.setException(std::make_exception_ptr(LiveCaptureRefused()));
        refusal.finish();
        return refusal.future();
    }
    state_.capturingIncident = true;
    updateHeartbeat();

    const Date startedAt = services_.clock->now();
    auto run = std::make_shared<CaptureRun>(IncidentCapture(startedAt, std::move(marker), incidentBuffer_),
                                            services_.clock->uptime() + duration, duration, std::move(progress));
    run->promise.start();
    QFuture<DiagnosticCapture> future = run->promise.future();
    // Cancelling the future ends the capture at once, also in the middle of a spacing sleep.
    auto* cancellation = new QFutureWatcher<DiagnosticCapture>(this);
    connect(cancellation, &QFutureWatcherBase::canceled, this, [this, run] { cancelCapture(run); });
    connect(cancellation, &QFutureWatcherBase::finished, cancellation, &QObject::deleteLater);
    cancellation->setFuture(future);
    captureNextPass(run);
    return future;
}

void LiveViewModel::captureNextPass(std::shared_ptr<CaptureRun> run) {
    if (run->ended) return;
    if (state_.refreshing) {
        QTimer::singleShot(capturePassPoll, this, [this, run] { captureNextPass(run); });
        return;
    }
    run->passStarted = services_.clock->uptime();
    whenFinished(this, refresh(true), [this, run](const QFuture<void>&) { captureAfterPass(run); });
}

void LiveViewModel::captureAfterPass(std::shared_ptr<CaptureRun> run) {
    if (run->ended) return;
    run->collected.offer(state_.latestEvidence);
    const double remaining = run->deadline - services_.clock->uptime();
    const double fraction = RefreshCadence::captureProgress(remaining, run->duration);
    // Delivered from a turn of its own, after the capture has moved on.
    if (run->progress)
        QMetaObject::invokeMethod(this, [progress = run->progress, fraction] { progress(fraction); },
                                  Qt::QueuedConnection);
    if (remaining <= 0) {
        DiagnosticCapture capture = std::move(run->collected).finish(services_.clock->now());
        run->ended = true;
        state_.capturingIncident = false;
        updateHeartbeat();
        run->promise.addResult(std::move(capture));
        run->promise.finish();
        return;
    }
    // The next pass starts one interval after this one started, at once when this one took longer.
    const auto spacing = std::chrono::milliseconds(
        std::llround(RefreshCadence::captureDelay(run->passStarted, services_.clock->uptime()) * 1000));
    run->sleep = new QTimer(this);
    run->sleep->setSingleShot(true);
    connect(run->sleep, &QTimer::timeout, this, [this, run] {
        run->sleep->deleteLater();
        captureNextPass(run);
    });
    run->sleep->start(spacing);
}

void LiveViewModel::cancelCapture(const std::shared_ptr<CaptureRun>& run) {
    if (run->ended) return;
    run->ended = true;
    if (run->sleep) {
        run->sleep->stop();
        run->sleep->deleteLater();
    }
    // The samples taken so far are dropped.
    state_.capturingIncident = false;
    updateHeartbeat();
    run->promise.setException(std::make_exception_ptr(RecordingCancelled()));
    run->promise.finish();
}

} // namespace pv
