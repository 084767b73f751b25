#include "knowledge/process_presence.hpp"

#include "pv_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pv {
namespace {

TEST(ProcessPresenceTest, RawValuesAndProbeResults) {
    EXPECT_EQ(ProcessPresence::fromRaw(-1), ProcessPresence(ProcessPresence::unknown));
    EXPECT_EQ(ProcessPresence::fromRaw(0), ProcessPresence(ProcessPresence::gone));
    EXPECT_EQ(ProcessPresence::fromRaw(1), ProcessPresence(ProcessPresence::observed));
    for (const std::int64_t other : {-2LL, 2LL, 255LL, 4'294'967'296LL})
        EXPECT_FALSE(ProcessPresence::fromRaw(other)) << other;

    EXPECT_EQ(ProcessPresence::fromProbeResult(1), ProcessPresence::observed);
    EXPECT_EQ(ProcessPresence::fromProbeResult(0), ProcessPresence::gone);
    // Anything the probe could not vouch for is unknown, never gone.
    for (const std::int32_t other : {-1, 2, -70, 3, 70})
        EXPECT_EQ(ProcessPresence::fromProbeResult(other), ProcessPresence::unknown) << other;
    EXPECT_EQ(ProcessPresence(ProcessPresence::unknown).rawValue(), -1);
}

// A child that sleeps until it is killed.
pid_t startSleeper() {
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;)
            pause();
    }
    return pid;
}

ProcessIdentity identityOf(pid_t pid) {
    PVProcessInfo info{};
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (pv_process(pid, &info) == 1) return ProcessIdentity{pid, info.startMicros};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ProcessIdentity{pid, 0};
}

char stateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

TEST(ProcessPresenceTest, RealChildThroughItsLife) {
    const pid_t child = startSleeper();
    ASSERT_GT(child, 0);
    const ProcessIdentity identity = identityOf(child);
    ASSERT_NE(identity.started, 0u);

    EXPECT_EQ(ProcessPresence::inspect(identity), ProcessPresence::observed);
    // The same pid with another start time is another instance: the one asked about is gone.
    EXPECT_EQ(ProcessPresence::inspect({child, identity.started + 1'000'000}), ProcessPresence::gone);
    EXPECT_EQ(ProcessPresence::inspect({child, identity.started - 1'000'000}), ProcessPresence::gone);

    // Killed but not yet collected: a zombie has exited and counts as gone.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    for (int attempt = 0; attempt < 400 && stateOf(child) != 'Z'; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(stateOf(child), 'Z');
    EXPECT_EQ(ProcessPresence::inspect(identity), ProcessPresence::gone);

    // Collected: no process with that id and start time exists any more.
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(ProcessPresence::inspect(identity), ProcessPresence::gone);
}

TEST(ProcessPresenceTest, OwnProcessIsObservedAndMissingFactsAreUnknown) {
    const ProcessIdentity self = identityOf(getpid());
    EXPECT_EQ(ProcessPresence::inspect(self), ProcessPresence::observed);
    // Without a start time nothing can be said about which instance is meant.
    EXPECT_EQ(ProcessPresence::inspect({getpid(), 0}), ProcessPresence::unknown);
    EXPECT_EQ(ProcessPresence::inspect({0, self.started}), ProcessPresence::unknown);
    EXPECT_EQ(ProcessPresence::inspect({-5, self.started}), ProcessPresence::unknown);
}

} // namespace
} // namespace pv
