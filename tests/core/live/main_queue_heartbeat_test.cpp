#include "live/main_queue_heartbeat.hpp"

#include "variable_clock.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>

namespace pv {
namespace {

// The main thread of these tests: posted beats wait here until the test runs them.
struct PostedWork {
    std::mutex mutex;
    std::deque<std::function<void()>> queue;

    MainQueueHeartbeat::Poster poster() {
        return [this](std::function<void()> work) {
            std::lock_guard guard(mutex);
            queue.push_back(std::move(work));
        };
    }
    std::size_t size() {
        std::lock_guard guard(mutex);
        return queue.size();
    }
    void runAll() {
        std::deque<std::function<void()>> taken;
        {
            std::lock_guard guard(mutex);
            taken.swap(queue);
        }
        for (auto& work : taken) work();
    }
};

class Heartbeat : public ::testing::Test {
protected:
    std::shared_ptr<const Clock> clock() { return std::make_shared<test::VariableClock>(&date, &uptime); }
    MainQueueHeartbeat manual() { return MainQueueHeartbeat(posted.poster(), clock()); }

    PostedWork posted;
    double uptime = 1000;
    Date date{5e8};
};

TEST_F(Heartbeat, DrainRightAfterStartIsAnEmptyWindowFromTheStart) {
    auto heartbeat = manual();
    heartbeat.start();
    date = date.adding(2);
    const auto evidence = heartbeat.drain(std::nullopt);
    EXPECT_EQ(evidence.windowStartedAt, Date{5e8});
    EXPECT_EQ(evidence.windowEndedAt, Date{5e8 + 2});
    EXPECT_EQ(evidence.heartbeatCount, 0);
    EXPECT_FALSE(evidence.heartbeatMaximumMilliseconds);
    EXPECT_EQ(evidence.localEventCount, 0);
    EXPECT_FALSE(evidence.localEventMaximumMilliseconds);
}

TEST_F(Heartbeat, OneBeatInFlightAndALongBlockGivesOneLongBeat) {
    auto heartbeat = manual();
    heartbeat.requestHeartbeat();
    EXPECT_EQ(posted.size(), 0U) << "a stopped heartbeat sends nothing";

    heartbeat.start();
    heartbeat.requestHeartbeat();
    uptime += 0.004;
    posted.runAll();
    // The main thread blocks for 5 s: the ticks due meanwhile find the beat pending and send nothing.
    for (int tick = 0; tick < 5; ++tick) heartbeat.requestHeartbeat();
    EXPECT_EQ(posted.size(), 1U);
    uptime += 5;
    posted.runAll();

    AppResponseProbe probe(Date{1}, "Editor", std::nullopt, std::nullopt, AppResponseProbe::Status::disabled,
                           std::nullopt, 250);
    const auto evidence = heartbeat.drain(probe);
    EXPECT_EQ(evidence.heartbeatCount, 2);
    ASSERT_TRUE(evidence.heartbeatMaximumMilliseconds);
    EXPECT_NEAR(*evidence.heartbeatMaximumMilliseconds, 5000, 1e-6);
    EXPECT_EQ(evidence.appProbe, probe);

    // The drain opened a fresh window and left the heartbeat ready for the next beat.
    heartbeat.requestHeartbeat();
    EXPECT_EQ(posted.size(), 1U);
}

TEST_F(Heartbeat, BeatInFlightAcrossAStopOrRestartIsNeverCounted) {
    auto heartbeat = manual();
    heartbeat.start();
    heartbeat.requestHeartbeat();
    heartbeat.stop();
    posted.runAll();
    EXPECT_EQ(heartbeat.drain(std::nullopt).heartbeatCount, 0);

    heartbeat.start();
    heartbeat.requestHeartbeat();
    heartbeat.start(); // a restart is a stop too
    posted.runAll();
    EXPECT_EQ(heartbeat.drain(std::nullopt).heartbeatCount, 0);
    // The restart cleared the pending flag, so the next tick sends again.
    heartbeat.requestHeartbeat();
    EXPECT_EQ(posted.size(), 1U);
}

TEST_F(Heartbeat, BeatInFlightDuringADrainCountsInTheNextWindow) {
    auto heartbeat = manual();
    heartbeat.start();
    heartbeat.requestHeartbeat();
    EXPECT_EQ(heartbeat.drain(std::nullopt).heartbeatCount, 0);
    uptime += 0.002;
    posted.runAll();
    EXPECT_EQ(heartbeat.drain(std::nullopt).heartbeatCount, 1);
}

TEST_F(Heartbeat, BeatSlowerThanAMinuteClearsPendingUncounted) {
    auto heartbeat = manual();
    heartbeat.start();
    heartbeat.requestHeartbeat();
    uptime += 60.001;
    posted.runAll();
    heartbeat.requestHeartbeat();
    EXPECT_EQ(posted.size(), 1U) << "the next tick sends a new beat";
    uptime += 0.01;
    posted.runAll();
    const auto evidence = heartbeat.drain(std::nullopt);
    EXPECT_EQ(evidence.heartbeatCount, 1);
    EXPECT_NEAR(evidence.heartbeatMaximumMilliseconds.value_or(0), 10, 1e-6);
}

TEST_F(Heartbeat, LocalEventsKeepPlausibleAgesWhetherOrNotRunning) {
    auto heartbeat = manual();
    for (const double timestamp : {0.0, -3.0, uptime - 61, std::numeric_limits<double>::quiet_NaN(),
                                   uptime + 1})
        heartbeat.recordLocalEvent(timestamp);
    heartbeat.recordLocalEvent(uptime - 0.035);
    heartbeat.recordLocalEvent(uptime - 0.010);
    const auto evidence = heartbeat.drain(std::nullopt);
    EXPECT_EQ(evidence.localEventCount, 2);
    EXPECT_NEAR(evidence.localEventMaximumMilliseconds.value_or(0), 35, 1e-6);
    EXPECT_EQ(heartbeat.drain(std::nullopt).localEventCount, 0);
}

TEST_F(Heartbeat, BeatPostedAfterTheHeartbeatIsGoneDoesNothing) {
    {
        auto heartbeat = manual();
        heartbeat.start();
        heartbeat.requestHeartbeat();
    }
    EXPECT_EQ(posted.size(), 1U);
    posted.runAll();
}

// The owner's timer: each beat counts from when it was due, due times keep a one-second step, and a stall
// gives one late beat and a fresh schedule instead of a burst.
TEST_F(Heartbeat, TicksCountFromTheDueTimeAndSkipWhatAStallMissed) {
    auto heartbeat = manual();
    EXPECT_EQ(heartbeat.tick(), 1) << "stopped: nothing is sent";
    EXPECT_EQ(posted.size(), 0U);

    heartbeat.start();
    EXPECT_TRUE(heartbeat.running());
    EXPECT_NEAR(heartbeat.secondsToNextBeat(), 1, 1e-9);
    uptime += 0.5;
    EXPECT_NEAR(heartbeat.tick(), 0.5, 1e-9) << "early: the beat is not due yet";
    EXPECT_EQ(posted.size(), 0U);

    uptime += 0.52; // the timer runs 20 ms late and the beat 10 ms after that
    EXPECT_NEAR(heartbeat.tick(), 0.98, 1e-9);
    uptime += 0.01;
    posted.runAll();

    uptime += 6.97; // the main thread was blocked: the beats due meanwhile are one late beat
    EXPECT_NEAR(heartbeat.tick(), 1, 1e-9) << "the next is due a second from now";
    EXPECT_EQ(posted.size(), 1U);
    posted.runAll();
    const auto evidence = heartbeat.drain(std::nullopt);
    EXPECT_EQ(evidence.heartbeatCount, 2);
    EXPECT_NEAR(evidence.heartbeatMaximumMilliseconds.value_or(0), 6000, 1e-6);

    heartbeat.stop();
    EXPECT_FALSE(heartbeat.running());
    uptime += 2;
    heartbeat.tick();
    EXPECT_EQ(posted.size(), 0U) << "stopped again";
}

} // namespace
} // namespace pv
