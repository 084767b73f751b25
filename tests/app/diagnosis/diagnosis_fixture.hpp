#pragma once

// A diagnosis controller over fakes: a fallback recorder whose clock moves only when told (so a recording
// takes no real time, or waits until released), a scriptable live model, and stores in a private folder.

#include "diagnosis/diagnosis_live_source.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "offscreen_application.hpp"
#include "temp_folder.hpp"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QDir>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace pv::test {

// Simulated time: a pause advances it at once, unless the clock is held, when the pause waits for release
// (or for the recording's stop).
class HeldClock final : public ManualClock {
public:
    HeldClock() : ManualClock(Date{800000000}) {}
    bool sleep(double seconds, std::stop_token stop) override {
        {
            std::unique_lock lock(mutex_);
            ++waiting_;
            changed_.notify_all();
            changed_.wait(lock, stop, [&] { return !held_; });
            --waiting_;
        }
        return ManualClock::sleep(seconds, stop);
    }
    void hold(bool held) {
        std::lock_guard lock(mutex_);
        held_ = held;
        changed_.notify_all();
    }
    // Whether a recording is paused on the held clock.
    bool pausing() {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool held_ = false;
    int waiting_ = 0;
};

class CalmSampler final : public SystemSampling {
public:
    explicit CalmSampler(std::shared_ptr<HeldClock> clock) : clock_(std::move(clock)) {}
    SystemSample sample() override {
        SystemSample s;
        s.timestamp = clock_->now();
        s.usedCPUCores = 0.5;
        s.memoryHeadroomRatio = 0.6;
        s.swapUsedBytes = 0;
        s.thermal = ThermalCondition::nominal;
        return s;
    }
    void resetMeasurementWindow() override {}

private:
    std::shared_ptr<HeldClock> clock_;
};

// Stands in for the live model's capture: one at a time, refused while one runs or while "paused"; a
// cancelled capture ends on a later turn, as the model's does.
class FakeLiveSource final : public DiagnosisLiveSource {
public:
    struct Request {
        double duration;
        std::optional<IncidentMarker> marker;
        std::function<void(double)> progress;
        std::shared_ptr<QPromise<DiagnosticCapture>> promise;
    };

    bool available() const override { return alive; }
    QFuture<DiagnosticCapture> capture(double duration, std::optional<IncidentMarker> marker,
                                       std::function<void(double)> progress) override {
        auto promise = std::make_shared<QPromise<DiagnosticCapture>>();
        promise->start();
        if (busy || paused) {
            ++refusals;
            promise->setException(
                std::make_exception_ptr(std::runtime_error("Resume monitoring and finish any reviewed action before recording.")));
            promise->finish();
            return promise->future();
        }
        busy = true;
        requests.push_back(Request{duration, std::move(marker), std::move(progress), promise});
        // The watcher lives as long as this source, so a capture that completes leaves nothing behind.
        auto& watcher = watchers.emplace_back(std::make_unique<QFutureWatcher<DiagnosticCapture>>());
        QObject::connect(watcher.get(), &QFutureWatcherBase::canceled, watcher.get(), [this, promise] {
            busy = false;
            promise->finish();
        });
        watcher->setFuture(promise->future());
        return promise->future();
    }
    std::optional<ForegroundEvidence> lastExternalApp() const override { return foreground; }

    // Ends the newest capture with `capture`.
    void complete(DiagnosticCapture capture) {
        busy = false;
        requests.back().promise->addResult(std::move(capture));
        requests.back().promise->finish();
    }

    bool alive = true;
    bool busy = false;
    bool paused = false;
    int refusals = 0;
    std::optional<ForegroundEvidence> foreground;
    std::vector<Request> requests;
    std::vector<std::unique_ptr<QFutureWatcher<DiagnosticCapture>>> watchers;
};

class DiagnosisFixture : public OffscreenApplicationTest {
protected:
    std::filesystem::path historyPath() const { return temp / "diagnostic-history-v1.json"; }
    std::filesystem::path baselinePath() const { return temp / "known-good-baseline-v1.json"; }

    DiagnosisViewModel::Services services(bool preview = false) {
        DiagnosisViewModel::Services s;
        s.recorder = std::make_shared<DiagnosticRecorder>(std::make_shared<CalmSampler>(clock), clock);
        s.historyStore = std::make_shared<DiagnosticHistoryStore>(historyPath());
        s.baselineStore = std::make_shared<KnownGoodBaselineStore>(baselinePath());
        s.completionNotice = [this](const QString& title, const QString& body) { notices.push_back(title + "|" + body); };
        s.clock = std::make_shared<ManualClock>(Date{800000000});
        s.previewFixture = preview;
        return s;
    }

    static void await(QFuture<void> future) {
        waitFor([&] { return future.isFinished(); });
        QCoreApplication::processEvents();
    }
    // Waits until the running recording has published its outcome.
    static bool finished(DiagnosisViewModel& model) {
        return waitFor([&] { return !model.isRecording(); });
    }

    const TempFolder temp{"pv-diagnosis"};
    const QDir folder{QString::fromStdString(temp.path().string())};
    std::shared_ptr<HeldClock> clock = std::make_shared<HeldClock>();
    std::vector<QString> notices;
};

} // namespace pv::test
