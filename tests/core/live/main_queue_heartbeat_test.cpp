#include "live/main_queue_heartbeat.hpp"

#include "variable_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace pv {
namespace {

// The main thread of these tests: posted beats wait here until the test runs them.
struct PostedWork {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> queue;

    MainQueueHeartbeat::Poster poster() {
        return [this](std::function<void()> work) {
            std::lock_guard guard(mutex);
            queue.push_back(std::move(work));
            arrived.notify_all();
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
    MainQueueHeartbeat manual() { return MainQueueHeartbeat(posted.poster(), clock(), MainQueueHeartbeat::Ticking::manual); }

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

// The real timer thread: beats arrive on their own about once a second and stop when stopped.
TEST_F(Heartbeat, TimerThreadSendsBeatsUntilStopped) {
    MainQueueHeartbeat heartbeat(posted.poster());
    heartbeat.start();
    EXPECT_TRUE(heartbeat.running());
    {
        std::unique_lock guard(posted.mutex);
        ASSERT_TRUE(posted.arrived.wait_for(guard, std::chrono::seconds(30), [&] { return !posted.queue.empty(); }));
    }
    posted.runAll();
    heartbeat.stop();
    EXPECT_FALSE(heartbeat.running());
    posted.runAll();
    const auto evidence = heartbeat.drain(std::nullopt);
    EXPECT_EQ(evidence.heartbeatCount, 0) << "stop opened a fresh window";
}

} // namespace
} // namespace pv
