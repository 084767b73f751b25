/*
 * Measures main-thread delay by posting small beats and timing when they run, and gathers those
 * delays with input-event delays into a window. tick() decides whether a beat is due and hands its
 * due time to Core::requestHeartbeat(), which posts it; the beat then books its delay through
 * complete(). The state sits in a shared Core that posted beats reference only weakly. The
 * generation number ties each beat to the run it was sent in, and drain() or stop() opens a new
 * window.
 */
#include "live/main_queue_heartbeat.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pv {

struct MainQueueHeartbeat::Core {
    Core(Poster poster, std::shared_ptr<const Clock> clock) : poster(std::move(poster)), clock(std::move(clock)) {}

    const Poster poster;
    const std::shared_ptr<const Clock> clock;

    std::mutex lock;
    bool started = false;
    // The uptime the next beat is due at, while started.
    double nextDue = 0;
    std::uint64_t generation = 1;
    bool pending = false;
    Date startedAt{};
    std::int64_t count = 0;
    std::optional<double> peak;
    std::int64_t eventCount = 0;
    std::optional<double> eventPeak;

    // The caller holds the lock, except while the Core is still private to its constructor.
    // Pending, generation and due time are left alone, so that drain() does not disturb a beat in
    // flight.
    void openWindow(Date now) {
        startedAt = now;
        count = 0;
        peak.reset();
        eventCount = 0;
        eventPeak.reset();
    }

    void complete(std::uint64_t beatGeneration, double delay) {
        // This test must come before pending is cleared, or a beat from before a restart would
        // clear the flag of the new run's beat.
        if (beatGeneration != generation) return;
        // Cleared even when the delay is then rejected; otherwise one bad reading would block
        // further beats.
        pending = false;
        if (!acceptedMilliseconds(delay)) return;
        ++count;
        peak = std::max(peak.value_or(0), delay);
    }

    static void requestHeartbeat(const std::shared_ptr<Core>& core, std::optional<double> sentAt) {
        std::uint64_t beatGeneration = 0;
        {
            std::lock_guard guard(core->lock);
            // Testing and setting pending under one lock is what limits a run to one beat in
            // flight.
            if (!core->started || core->pending) return;
            core->pending = true;
            beatGeneration = core->generation;
        }
        const double sent = sentAt.value_or(core->clock->uptime());
        std::weak_ptr<Core> weak = core;
        // The guard above has already closed: the beat takes the same non-recursive lock, so a
        // poster that ran it at once would deadlock otherwise.
        core->poster([weak, beatGeneration, sent] {
            const auto alive = weak.lock();
            if (!alive) return;
            // Sent at 10.0 and run at 10.25 books 250 ms.
            const double delay = (alive->clock->uptime() - sent) * 1000;
            std::lock_guard guard(alive->lock);
            alive->complete(beatGeneration, delay);
        });
    }
};

MainQueueHeartbeat::MainQueueHeartbeat(Poster poster, std::shared_ptr<const Clock> clock)
    : core_(std::make_shared<Core>(std::move(poster), std::move(clock))) {
    core_->startedAt = core_->clock->now();
}

MainQueueHeartbeat::~MainQueueHeartbeat() {
    stop();
}

void MainQueueHeartbeat::start() {
    // Called before the guard because stop() takes the lock itself.
    stop();
    std::lock_guard guard(core_->lock);
    core_->started = true;
    core_->nextDue = core_->clock->uptime() + intervalSeconds;
}

void MainQueueHeartbeat::stop() {
    std::lock_guard guard(core_->lock);
    core_->started = false;
    ++core_->generation;
    core_->pending = false;
    core_->openWindow(core_->clock->now());
}

bool MainQueueHeartbeat::running() const {
    std::lock_guard guard(core_->lock);
    return core_->started;
}

double MainQueueHeartbeat::secondsToNextBeat() const {
    std::lock_guard guard(core_->lock);
    if (!core_->started) return intervalSeconds;
    return std::max(0.0, core_->nextDue - core_->clock->uptime());
}

double MainQueueHeartbeat::tick() {
    double due = 0;
    double now = 0;
    {
        std::lock_guard guard(core_->lock);
        if (!core_->started) return intervalSeconds;
        now = core_->clock->uptime();
        // A timer that fires a little early sends nothing yet.
        if (now < core_->nextDue) return core_->nextDue - now;
        due = core_->nextDue;
        core_->nextDue = due + intervalSeconds;
        // Due at 10 and ticking at 10.3, the next beat stays at 11; ticking at 13.5, 11 has passed
        // and it moves to 14.5.
        if (core_->nextDue < now) core_->nextDue = now + intervalSeconds;
    }
    Core::requestHeartbeat(core_, due);
    // Reads the clock again, so the time spent posting comes off the wait.
    return secondsToNextBeat();
}

void MainQueueHeartbeat::requestHeartbeat(std::optional<double> sentAt) {
    Core::requestHeartbeat(core_, sentAt);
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
    // One reading ends this window and starts the next, leaving no gap. The evidence must be built
    // before openWindow() clears the figures.
    const Date now = core_->clock->now();
    ResponsivenessEvidence evidence(core_->startedAt, now, core_->count, core_->peak, core_->eventCount,
                                    core_->eventPeak, std::move(appProbe));
    core_->openWindow(now);
    return evidence;
}

} // namespace pv
