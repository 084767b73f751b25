#pragma once

// Records a plain timed diagnosis: samples the whole machine at a fixed interval for a fixed length and
// returns the samples as a capture, without marker, follow-up or process scope. The diagnosis workflow uses
// it only when no live monitoring model takes the samples for it; it never samples on its own otherwise:
// nothing runs between calls to record().

#include "common/clock.hpp"
#include "records/diagnostic_capture.hpp"
#include "records/system_sampling.hpp"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>

namespace pv {

// Thrown by a recording whose caller asked it to stop; the samples taken so far are discarded.
class RecordingCancelled : public std::runtime_error {
public:
    RecordingCancelled() : std::runtime_error("The recording was cancelled.") {}
};

class DiagnosticRecorder {
public:
    // The application hands it a LiveSystemSampler of its own, separate from the live model's, so a recording
    // never disturbs the live passes' baselines. Sampler calls come from the recording thread, one at a time.
    // The clock's wall date dates the capture; its wait is the pause between samples.
    explicit DiagnosticRecorder(std::shared_ptr<SystemSampling> sampler,
                                std::shared_ptr<WaitingClock> clock = Clock::system());

    DiagnosticRecorder(const DiagnosticRecorder&) = delete;
    DiagnosticRecorder& operator=(const DiagnosticRecorder&) = delete;

    // Resets the sampler's window, then samples every `interval` seconds (clamped to 0.5...5, 1 when not
    // finite), measured from the end of one sample to the start of the next, until `duration` seconds
    // (clamped to 3...600, 15 when not finite) have passed; the last sample is the first taken at or after
    // the deadline. `progress` gets fractions from 0 to 1 on the calling thread and ends with exactly 1.
    // Throws RecordingCancelled when `stop` is requested before the first sample, during a pause, or in a
    // sample that is not the last. Thread-safe: calls on one recorder run one after another (a later call
    // waits, and gives up with RecordingCancelled if stopped while waiting), so two recordings never share
    // the sampler's baselines. The recorder must outlive every call in progress.
    DiagnosticCapture record(double duration, double interval, const std::function<void(double)>& progress,
                             std::stop_token stop = {});

private:
    const std::shared_ptr<SystemSampling> sampler_;
    const std::shared_ptr<WaitingClock> clock_;

    std::mutex mutex_;
    std::condition_variable_any idle_;
    bool recording_ = false;
};

} // namespace pv
