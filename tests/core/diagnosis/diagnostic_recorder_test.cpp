/*
 * Checks when the recorder samples, how it reports progress, how it stops and how it shares one
 * sampler between threads. Most tests run on a fake clock whose sleeps advance virtual time at
 * once, with a fake sampler that logs each reset and sample in order. Clock and sampler must share
 * the same time source, since the timestamps are compared with the capture's start. One
 * cancellation test uses the system clock to prove that no real pause is waited out, and the last
 * test reads the live machine on virtual time.
 */
#include "diagnosis/diagnostic_recorder.hpp"
#include "sampling/live_system_sampler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace pv {
namespace {

using namespace std::chrono_literals;

// Virtual time: sleeping advances it at once, so recordings of minutes finish instantly. A real pause, when
// given, lets the kernel's counters move between the samples of a real sampler.
class FakeClock final : public ManualClock {
public:
    explicit FakeClock(std::chrono::milliseconds realPause = 0ms) : ManualClock(Date{1000}), realPause_(realPause) {}
    bool sleep(double seconds, std::stop_token stop) override {
        // The real pause comes before the lock is taken, so it does not hold up other threads
        // using this clock.
        std::this_thread::sleep_for(realPause_);
        {
            std::lock_guard lock(mutex_);
            ++sleeps_;
            // The stop is requested before the base class sleeps, so the token is already set when
            // ManualClock::sleep sees it.
            if (stopAtSleep_ && sleeps_ == *stopAtSleep_) source_->request_stop();
        }
        return ManualClock::sleep(seconds, stop);
    }
    // Requests a stop through `source` during the given sleep (counted from 1).
    void stopDuringSleep(int sleep, std::stop_source& source) {
        // Call this before the recording starts. The source is kept by pointer and must outlive
        // the recording.
        stopAtSleep_ = sleep;
        source_ = &source;
    }

private:
    const std::chrono::milliseconds realPause_;
    std::mutex mutex_;
    int sleeps_ = 0;
    std::optional<int> stopAtSleep_;
    std::stop_source* source_ = nullptr;
};

// Counts its calls, can take time on the fake clock, and can be held inside a sample until released.
class FakeSampler final : public SystemSampling {
public:
    explicit FakeSampler(std::shared_ptr<WaitingClock> clock, double sampleSeconds = 0)
        : clock_(std::move(clock)), sampleSeconds_(sampleSeconds) {}

    SystemSample sample() override {
        SystemSample s;
        // Taken before any holding or advancing, so the timestamp marks the start of the sample,
        // not its end.
        s.timestamp = clock_->now();
        std::unique_lock lock(mutex_);
        ++samples_;
        log_.push_back('s');
        // The reading equals the number of the call, which lets a test tell which sample ended up
        // where in a capture.
        s.usedCPUCores = static_cast<double>(samples_);
        if (hold_) {
            inside_ = true;
            changed_.notify_all();
            // Waiting gives up the mutex, so release(), samples() and resets() still work while a
            // sample is held.
            changed_.wait(lock, [&] { return !hold_; });
            inside_ = false;
        }
        // Runs with the mutex held: the callback must not call back into this sampler, or it would
        // deadlock.
        if (onSample_) onSample_(samples_);
        lock.unlock();
        // Only the fake clock can be advanced; on the system clock the sample length is ignored.
        if (auto* fake = dynamic_cast<FakeClock*>(clock_.get()); fake && sampleSeconds_ > 0)
            fake->advance(sampleSeconds_);
        return s;
    }
    void resetMeasurementWindow() override {
        std::lock_guard lock(mutex_);
        ++resets_;
        log_.push_back('r');
    }

    void hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    void waitUntilInside() {
        std::unique_lock lock(mutex_);
        // Returns only once a sample is held, so hold() must come before the recording starts.
        changed_.wait(lock, [&] { return inside_; });
    }
    void onSample(std::function<void(int)> f) { onSample_ = std::move(f); }
    int samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    int resets() {
        std::lock_guard lock(mutex_);
        return resets_;
    }
    std::string log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    std::shared_ptr<WaitingClock> clock_;
    double sampleSeconds_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false, inside_ = false;
    int samples_ = 0, resets_ = 0;
    std::string log_;
    std::function<void(int)> onSample_;
};

struct Rig {
    // One clock for both sampler and recorder, so a slow sample also moves the recorder's time.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeSampler> sampler;
    std::unique_ptr<DiagnosticRecorder> recorder;
    explicit Rig(double sampleSeconds = 0) {
        sampler = std::make_shared<FakeSampler>(clock, sampleSeconds);
        recorder = std::make_unique<DiagnosticRecorder>(sampler, clock);
    }
};

std::vector<double> offsets(const DiagnosticCapture& c) {
    std::vector<double> out;
    for (const auto& s : c.samples)
        out.push_back(s.timestamp.since(c.startedAt));
    return out;
}

TEST(DiagnosticRecorder, ClampsLengthAndInterval) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // Length is kept within 3 to 600 seconds and the interval within 0.5 to 5. Non-finite lengths
    // become 15 and non-finite intervals 1. The count is length / interval + 1, because both ends
    // are sampled: 900 by 5 becomes 600 / 5 + 1 = 121, and 3 by 0.1 becomes 3 / 0.5 + 1 = 7.
    const struct {
        double duration, interval;
        double length;
        std::size_t samples;
    } cases[] = {
        {1, 1, 3, 4},    {900, 5, 600, 121}, {nan, 1, 15, 16}, {3, 0.1, 3, 7},
        {10, 10, 10, 3}, {4, inf, 4, 5},     {-2, nan, 3, 4},  {-inf, 3, 15, 6},
    };
    for (const auto& c : cases) {
        // A fresh rig per case, so that clock and counters start over.
        Rig rig;
        const DiagnosticCapture capture = rig.recorder->record(c.duration, c.interval, {});
        EXPECT_EQ(capture.duration(), c.length) << c.duration << " / " << c.interval;
        EXPECT_EQ(capture.samples.size(), c.samples) << c.duration << " / " << c.interval;
    }
}

TEST(DiagnosticRecorder, SamplesAfterEachPauseUntilTheFirstSampleAtTheDeadline) {
    Rig rig;
    std::vector<double> progress;
    const DiagnosticCapture c = rig.recorder->record(3, 1, [&](double p) { progress.push_back(p); });
    EXPECT_THAT(offsets(c), ::testing::ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(rig.sampler->log(), "rssss"); // the window is reset once, before the first sample
    // The second 1 is a closing report after the one for the last sample.
    EXPECT_THAT(progress, ::testing::ElementsAre(0, 1.0 / 3, 2.0 / 3, 1, 1));
    EXPECT_FALSE(c.isFixture || c.marker || c.followUp || c.processScope);
    EXPECT_EQ(c.samples[3].usedCPUCores, 4.0);

    // The pause runs from the end of one sample, so sampling time lengthens the period.
    Rig slow(0.25);
    const DiagnosticCapture d = slow.recorder->record(3, 1, {});
    // Each period is 1 + 0.25 seconds. The sample at 2.5 is before the deadline of 3, so one more
    // follows at 3.75, and the capture ends when that one is finished, at 4.
    EXPECT_THAT(offsets(d), ::testing::ElementsAre(0, 1.25, 2.5, 3.75));
    EXPECT_EQ(d.duration(), 4);
}

TEST(DiagnosticRecorder, ProgressStaysWithinZeroAndOne) {
    Rig rig(0.7);
    // Starting below zero lets a first report of 0 count as ordered.
    double last = -1, highest = 0;
    bool ordered = true;
    // A period is 0.7 + 0.5 = 1.2 seconds, so the fifth sample starts at 4.8 and ends at 5.5.
    // Elapsed time over length would pass 1 without a cap.
    rig.recorder->record(5, 0.5, [&](double p) {
        ordered = ordered && p >= last;
        last = p;
        highest = std::max(highest, p);
    });
    EXPECT_TRUE(ordered);
    EXPECT_EQ(highest, 1.0);
    EXPECT_EQ(last, 1.0);
}

TEST(DiagnosticRecorder, StopEndsTheRecordingWithoutACapture) {
    {
        Rig rig;
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(rig.recorder->record(3, 1, {}, stop.get_token()), RecordingCancelled);
        EXPECT_EQ(rig.sampler->log(), ""); // neither reset nor sampled
    }
    {
        Rig rig;
        std::stop_source stop;
        // One sample precedes each pause, so a stop in the second pause leaves exactly two.
        rig.clock->stopDuringSleep(2, stop);
        EXPECT_THROW(rig.recorder->record(10, 1, {}, stop.get_token()), RecordingCancelled);
        EXPECT_EQ(rig.sampler->samples(), 2);
    }
    {
        // A stop arriving during the sample taken at the deadline comes too late: the capture is complete.
        Rig rig;
        std::stop_source stop;
        rig.sampler->onSample([&](int n) {
            // The fourth sample is the one at 3 seconds, where the recording is due to end.
            if (n == 4) stop.request_stop();
        });
        EXPECT_EQ(rig.recorder->record(3, 1, {}, stop.get_token()).samples.size(), 4u);
    }
}

TEST(DiagnosticRecorder, StopWhileASampleIsBeingTakenOnTheSystemClock) {
    auto clock = Clock::system();
    auto sampler = std::make_shared<FakeSampler>(clock);
    DiagnosticRecorder recorder(sampler, clock);
    // Set before the thread starts, otherwise the first sample could slip through.
    sampler->hold();
    std::stop_source stop;
    std::atomic<bool> cancelled = false;
    std::thread worker([&] {
        try {
            // The exception has to be caught inside the thread; leaving it would terminate the
            // program.
            recorder.record(60, 5, {}, stop.get_token());
        } catch (const RecordingCancelled&) {
            cancelled = true;
        }
    });
    sampler->waitUntilInside();
    const auto before = std::chrono::steady_clock::now();
    // Requested while the sample is still held, so the recorder finds the stop as soon as the
    // sample returns.
    stop.request_stop();
    sampler->release();
    worker.join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(sampler->samples(), 1);
    // The 5 s pause that follows the sample is not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

TEST(DiagnosticRecorder, RecordingsOnOneRecorderRunOneAfterAnother) {
    auto clock = std::make_shared<FakeClock>();
    auto sampler = std::make_shared<FakeSampler>(clock);
    DiagnosticRecorder recorder(sampler, clock);
    sampler->hold();
    std::thread first([&] { recorder.record(3, 1, {}); });
    // From here the first recording is surely under way, and the other two have to queue behind
    // it.
    sampler->waitUntilInside();

    std::thread second([&] { recorder.record(3, 1, {}); });
    std::stop_source giveUp;
    std::atomic<bool> gaveUp = false;
    std::thread third([&] {
        try {
            recorder.record(3, 1, {}, giveUp.get_token());
        } catch (const RecordingCancelled&) {
            gaveUp = true;
        }
    });
    // A real pause, giving both threads time to reach the recorder.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sampler->resets(), 1); // the others wait instead of resetting the sampler mid-recording
    // The first recording is still held, so the third can only end by giving up while it waits.
    giveUp.request_stop();
    third.join();
    EXPECT_TRUE(gaveUp);
    sampler->release();
    first.join();
    second.join();
    // Two whole recordings without interleaving, and no trace of the one that gave up.
    EXPECT_EQ(sampler->log(), "rssssrssss");
}

// This machine's real readings on the recorder's clock, so a loaded machine cannot change the count.
TEST(DiagnosticRecorder, RecordsThisMachineForThreeSecondsAtOneSecondIntervals) {
    auto clock = std::make_shared<FakeClock>(30ms);
    LiveSystemSampler::Sources sources;
    // The live sampler stamps its samples with the same virtual clock the recorder uses.
    sources.clock = clock;
    DiagnosticRecorder recorder(std::make_shared<LiveSystemSampler>(sources), clock);
    const DiagnosticCapture c = recorder.record(3, 1, {});
    ASSERT_EQ(c.samples.size(), 4u);
    // Real sampling takes real time but no virtual time, so the length is exact.
    EXPECT_DOUBLE_EQ(c.duration(), 3.0);
    // The window starts afresh: the first sample has no processor rate yet, the later ones do.
    EXPECT_FALSE(c.samples[0].usedCPUCores);
    EXPECT_TRUE(c.samples[1].usedCPUCores && c.samples[3].usedCPUCores);
    for (std::size_t i = 1; i < c.samples.size(); ++i)
        EXPECT_GT(c.samples[i].timestamp, c.samples[i - 1].timestamp);
}

} // namespace
} // namespace pv
