#include "diagnosis/diagnostic_recorder.hpp"

#include <algorithm>
#include <cmath>

namespace pv {
namespace {

constexpr double shortestDuration = 3, longestDuration = 600, defaultDuration = 15;
constexpr double shortestInterval = 0.5, longestInterval = 5, defaultInterval = 1;

// Marks the recorder busy for one recording and frees it however the recording ends.
class Turn {
public:
    Turn(std::mutex& mutex, std::condition_variable_any& idle, bool& recording, std::stop_token stop)
        : mutex_(mutex), idle_(idle), recording_(recording) {
        std::unique_lock lock(mutex_);
        if (!idle_.wait(lock, stop, [&] { return !recording_; })) throw RecordingCancelled();
        recording_ = true;
    }
    ~Turn() {
        {
            std::lock_guard lock(mutex_);
            recording_ = false;
        }
        idle_.notify_all();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    std::mutex& mutex_;
    std::condition_variable_any& idle_;
    bool& recording_;
};

} // namespace

DiagnosticRecorder::DiagnosticRecorder(std::shared_ptr<SystemSampling> sampler, std::shared_ptr<WaitingClock> clock)
    : sampler_(std::move(sampler)), clock_(std::move(clock)) {}

DiagnosticCapture DiagnosticRecorder::record(double duration, double interval,
                                             const std::function<void(double)>& progress,
                                             std::stop_token stop) {
    // The lock guards only the busy flag; the sampler, the clock and the progress callback are called
    // without it, so a stop request or another caller is never blocked behind a slow sample.
    const Turn turn(mutex_, idle_, recording_, stop);
    const auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };

    if (stop.stop_requested()) throw RecordingCancelled();
    sampler_->resetMeasurementWindow();

    const double d =
        std::isfinite(duration) ? std::clamp(duration, shortestDuration, longestDuration) : defaultDuration;
    const double i =
        std::isfinite(interval) ? std::clamp(interval, shortestInterval, longestInterval) : defaultInterval;

    DiagnosticCapture capture;
    capture.startedAt = clock_->now();
    const Date deadline = capture.startedAt.adding(d);
    capture.samples.reserve(static_cast<std::size_t>(std::floor(d / i)) + 2);

    if (stop.stop_requested()) throw RecordingCancelled();
    for (;;) {
        capture.samples.push_back(sampler_->sample());
        const Date now = clock_->now();
        // A wall clock set back during the recording must not report a negative fraction.
        report(std::clamp(now.since(capture.startedAt) / d, 0.0, 1.0));
        if (now >= deadline) {
            report(1);
            capture.endedAt = now;
            capture.isFixture = false;
            return capture;
        }
        if (!clock_->sleep(i, stop)) throw RecordingCancelled();
        if (stop.stop_requested()) throw RecordingCancelled();
    }
}

} // namespace pv
