#include "live/main_queue_heartbeat.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace pv {

struct MainQueueHeartbeat::Core {
    Core(Poster poster, std::shared_ptr<const Clock> clock) : poster(std::move(poster)), clock(std::move(clock)) {}

    const Poster poster;
    const std::shared_ptr<const Clock> clock;

    std::mutex lock;
    std::unique_ptr<TimerThread> timer;
    bool manualTimer = false;
    std::uint64_t generation = 1;
    bool pending = false;
    Date startedAt{};
    std::int64_t count = 0;
    std::optional<double> peak;
    std::int64_t eventCount = 0;
    std::optional<double> eventPeak;

    bool timerInstalled() const { return timer != nullptr || manualTimer; }

    void openWindow(Date now) {
        startedAt = now;
        count = 0;
        peak.reset();
        eventCount = 0;
        eventPeak.reset();
    }

    void complete(std::uint64_t beatGeneration, double delay) {
        if (beatGeneration != generation) return;
        pending = false;
        if (!acceptedMilliseconds(delay)) return;
        ++count;
        peak = std::max(peak.value_or(0), delay);
    }

    static void requestHeartbeat(const std::shared_ptr<Core>& core) {
        std::uint64_t beatGeneration = 0;
        {
            std::lock_guard guard(core->lock);
            if (!core->timerInstalled() || core->pending) return;
            core->pending = true;
            beatGeneration = core->generation;
        }
        const double sent = core->clock->uptime();
        std::weak_ptr<Core> weak = core;
        core->poster([weak, beatGeneration, sent] {
            const auto alive = weak.lock();
            if (!alive) return;
            const double delay = (alive->clock->uptime() - sent) * 1000;
            std::lock_guard guard(alive->lock);
            alive->complete(beatGeneration, delay);
        });
    }
};

// Sends a beat every second until stopped. It holds the heartbeat weakly, so it never keeps it alive.
class MainQueueHeartbeat::TimerThread {
public:
    explicit TimerThread(std::weak_ptr<Core> core)
        : thread_([this, core = std::move(core)](std::stop_token stop) { run(stop, core); }) {}

    // Wakes the thread and waits for it to end.
    ~TimerThread() {
        thread_.request_stop();
        thread_.join();
    }

private:
    void run(std::stop_token stop, const std::weak_ptr<Core>& weak) {
        using clock = std::chrono::steady_clock;
        const auto interval = std::chrono::duration_cast<clock::duration>(
            std::chrono::duration<double>(intervalSeconds));
        auto deadline = clock::now() + interval;
        std::mutex idle;
        std::unique_lock guard(idle);
        while (!wake_.wait_until(guard, stop, deadline, [] { return false; })) {
            if (stop.stop_requested()) return;
            if (const auto core = weak.lock()) Core::requestHeartbeat(core);
            deadline += interval;
            // After a long stall (the machine slept, the thread was starved) tick from now on, instead of
            // firing a burst of overdue beats.
            if (const auto now = clock::now(); deadline < now) deadline = now + interval;
        }
    }

    std::condition_variable_any wake_;
    std::jthread thread_; // last: it starts running as soon as it is built
};

MainQueueHeartbeat::MainQueueHeartbeat(Poster poster, std::shared_ptr<const Clock> clock, Ticking ticking)
    : core_(std::make_shared<Core>(std::move(poster), std::move(clock))), ticking_(ticking) {
    core_->startedAt = core_->clock->now();
}

MainQueueHeartbeat::~MainQueueHeartbeat() {
    stop();
}

void MainQueueHeartbeat::start() {
    stop();
    std::lock_guard guard(core_->lock);
    if (ticking_ == Ticking::manual)
        core_->manualTimer = true;
    else
        core_->timer = std::make_unique<TimerThread>(core_);
}

void MainQueueHeartbeat::stop() {
    std::unique_ptr<TimerThread> taken;
    {
        std::lock_guard guard(core_->lock);
        taken = std::move(core_->timer);
        core_->manualTimer = false;
        ++core_->generation;
        core_->pending = false;
        core_->openWindow(core_->clock->now());
    }
    // Joining happens outside the lock: the timer thread may be waiting for it to send a beat.
    taken.reset();
}

bool MainQueueHeartbeat::running() const {
    std::lock_guard guard(core_->lock);
    return core_->timerInstalled();
}

void MainQueueHeartbeat::requestHeartbeat() {
    Core::requestHeartbeat(core_);
}

void MainQueueHeartbeat::recordLocalEvent(double timestamp) {
    if (!std::isfinite(timestamp) || timestamp <= 0) return;
    const double delay = (core_->clock->uptime() - timestamp) * 1000;
    if (!acceptedMilliseconds(delay)) return;
    std::lock_guard guard(core_->lock);
    ++core_->eventCount;
    core_->eventPeak = std::max(core_->eventPeak.value_or(0), delay);
}

ResponsivenessEvidence MainQueueHeartbeat::drain(std::optional<AppResponseProbe> appProbe) {
    std::lock_guard guard(core_->lock);
    const Date now = core_->clock->now();
    ResponsivenessEvidence evidence(core_->startedAt, now, core_->count, core_->peak, core_->eventCount,
                                    core_->eventPeak, std::move(appProbe));
    core_->openWindow(now);
    return evidence;
}

} // namespace pv
