// ProcessControl against real children of this test, and its answers to every outcome of the signal probe.

#include "process/process_control.hpp"

#include "signal_children.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace pv {
namespace {

using test::SignalChild;

// Builds a record with a fixed start time that no real child has. It suits tests where the record
// is refused before any probe, or where a fake probe answers, so the pid need not exist.
LiveProcess recordOf(int32_t pid, uint32_t uid, std::string executable) {
    return LiveProcess(ProcessIdentity{pid, 1'700'000'000'000'000}, 1, uid, "tool", std::move(executable), "",
                       std::nullopt, 0, false, false, {}, false, std::nullopt, std::nullopt, std::nullopt);
}

TEST(ProcessControl, SignalsALiveChildAndDatesTheSignal) {
    struct Case {
        bool force;
        SignalChild::Handling handling;
        std::string_view message;
        int signal;
    };
    // A child that ignores SIGTERM shows that force really sends SIGKILL.
    for (const Case c :
         {Case{false, SignalChild::Handling::plain, ProcessControl::stopRequested, SIGTERM},
          Case{true, SignalChild::Handling::ignoreTerm, ProcessControl::forceStopSent, SIGKILL}}) {
        SCOPED_TRACE(c.message);
        SignalChild child(c.handling);
        ASSERT_TRUE(child.valid());
        // The record is taken while the child is alive, because stop compares the identity in it
        // with the process that now holds the pid.
        const LiveProcess record = child.record();
        // Two clock readings around the call bracket the signal's date, since the system clock
        // gives no exact value to compare with.
        const Date before = Date::now();
        const auto results = ProcessControl::stop({record}, c.force);
        const Date after = Date::now();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].process, record);
        EXPECT_EQ(results[0].message, c.message);
        EXPECT_TRUE(results[0].signalSent);
        ASSERT_TRUE(results[0].signalDate);
        EXPECT_GE(*results[0].signalDate, before);
        EXPECT_LE(*results[0].signalDate, after);
        // How the child really ended is the proof; the result alone only says that a signal was
        // sent.
        EXPECT_EQ(child.reap(), c.signal);
    }
}

TEST(ProcessControl, NeverSignalsAnEndedOrReplacedInstance) {
    // Ended and reaped.
    SignalChild reaped;
    ASSERT_TRUE(reaped.valid());
    // Taken before the kill, so it is the kind of outdated record a caller holds when a process
    // ends between sampling and stopping.
    const LiveProcess reapedRecord = reaped.record();
    kill(reaped.pid(), SIGKILL);
    ASSERT_EQ(reaped.reap(), SIGKILL);
    // Ended but not reaped: a zombie counts as gone.
    SignalChild zombie(SignalChild::Handling::exitAtOnce);
    ASSERT_TRUE(zombie.valid());
    // The same pid under another start time stands for a new process that reused the id.
    SignalChild reused;
    ASSERT_TRUE(reused.valid());
    // The pid and user are those of a live child, and only the start time is one lower. If stop
    // looked at the pid alone, it would signal this child.
    const LiveProcess stale(ProcessIdentity{reused.pid(), reused.started() - 1}, getpid(), getuid(), "old",
                            "/usr/bin/pv-test-child", "", std::nullopt, 0, false, false, {}, false,
                            std::nullopt, std::nullopt, std::nullopt);

    // One call covers all three cases, and the results are expected in the order of the records.
    const auto results = ProcessControl::stop({reapedRecord, zombie.record(), stale}, false);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].message, ProcessControl::alreadyExited);
    EXPECT_EQ(results[1].message, ProcessControl::alreadyExited);
    EXPECT_EQ(results[2].message, ProcessControl::identityChanged);
    for (const auto& r : results) {
        EXPECT_FALSE(r.signalSent);
        EXPECT_FALSE(r.signalDate);
    }
    EXPECT_TRUE(reused.running());
    EXPECT_EQ(zombie.reap(), 0); // exited on its own, never signalled
}

TEST(ProcessControl, RestrictedRecordsAreSkippedWithoutAskingTheProbe) {
    // Static, so that the lambda can count without capturing anything. It is set to zero again on
    // the next line because a static keeps its value when the test is repeated in one run.
    static int probeCalls = 0;
    probeCalls = 0;
    const auto countingProbe = [](int32_t, uint64_t, uint32_t, int32_t) -> int32_t {
        ++probeCalls;
        return 0;
    };
    const std::string other(LiveProcess::restrictionOtherUser);
    const std::string self(LiveProcess::restrictionSelf);
    const std::string protectedText(LiveProcess::restrictionProtected);
    // The rows reach each refusal by a different fact: pid 1 even under the own user id, the
    // test's own pid, a foreign user id, an executable path that is empty, and paths in system
    // folders.
    const struct {
        LiveProcess record;
        std::string restriction;
    } cases[] = {
        {recordOf(1, getuid(), "/usr/bin/init"), other},
        {recordOf(getpid(), getuid(), "/usr/bin/tool"), self},
        {recordOf(4242, getuid() + 1, "/usr/bin/tool"), other},
        {recordOf(4242, getuid(), ""), protectedText},
        {recordOf(4242, getuid(), "/usr/sbin/cron"), protectedText},
        {recordOf(4242, getuid(), "/usr/lib/systemd/systemd-journald"), protectedText},
    };
    for (const auto& c : cases) {
        // Force is on here to show that it does not lift a restriction.
        const auto results = ProcessControl::stop({c.record}, true, countingProbe, *Clock::system());
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].message, "Skipped: " + c.restriction) << c.record.executable();
        EXPECT_FALSE(results[0].signalSent);
        EXPECT_FALSE(results[0].signalDate);
    }
    EXPECT_EQ(probeCalls, 0);
    EXPECT_TRUE(ProcessControl::stop({}, false).empty());
}

TEST(ProcessControl, OneRestrictedProcessDoesNotStopTheOthers) {
    SignalChild first, third;
    ASSERT_TRUE(first.valid() && third.valid());
    // The refused record sits in the middle, so a loop that gave up at the first refusal would
    // leave the third child running and fail.
    const auto results = ProcessControl::stop(
        {first.record(), recordOf(getpid(), getuid(), "/usr/bin/tool"), third.record()}, false);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].signalSent);
    EXPECT_FALSE(results[1].signalSent);
    EXPECT_TRUE(results[2].signalSent);
    EXPECT_EQ(first.reap(), SIGTERM);
    EXPECT_EQ(third.reap(), SIGTERM);
}

TEST(ProcessControl, EveryProbeAnswerHasItsText) {
    // Static for the same reason as the counter above: the probe returns whatever the loop stored
    // last, without a capture.
    static int32_t answer = 0;
    const auto probe = [](int32_t, uint64_t, uint32_t, int32_t) { return answer; };
    // A clock that stands still lets the signal's date be compared exactly instead of within a
    // range.
    const ManualClock fixedClock(Date::fromReference(800'000'000));
    const LiveProcess record = recordOf(4242, getuid(), "/usr/bin/tool");
    // The texts are written out rather than taken from the constants, so a changed wording fails
    // here. Only answer 0 means sent; 70 and 3 have texts of their own, and the remaining codes
    // carry the system's error text after "Could not stop: ".
    const struct {
        int32_t answer;
        bool force;
        std::string message;
        bool sent;
    } cases[] = {
        {0, false, "Stop requested; checking exit", true},
        {0, true, "Force-stop sent; checking exit", true},
        {70, true, "Skipped: process identity changed", false},
        {3, false, "Already exited", false},
        {1, false, "Could not stop: Operation not permitted", false},
        {EINVAL, false, "Could not stop: Invalid argument", false},
        {EAGAIN, true, "Could not stop: Resource temporarily unavailable", false},
    };
    for (const auto& c : cases) {
        answer = c.answer;
        const auto results = ProcessControl::stop({record}, c.force, probe, fixedClock);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].message, c.message) << c.answer;
        EXPECT_EQ(results[0].signalSent, c.sent);
        // A date is present exactly when the signal was sent: the clock's time for answer 0,
        // nothing for the others.
        EXPECT_EQ(results[0].signalDate, c.sent ? std::optional(fixedClock.now()) : std::nullopt);
    }
}

// A stop with a check made while the probe holds each process: a process the check refuses is not
// signalled and reads as having left its application; the probe's identity answers still come first.
TEST(ProcessControl, TheCheckMadeWhileAProcessIsHeldDecidesItsSignal) {
    SignalChild kept, left;
    ASSERT_TRUE(kept.valid() && left.valid());
    std::vector<int32_t> asked;
    // Notes each pid it is asked about, so the test can verify the order of the questions as well
    // as the decision.
    const auto admit = [&](const LiveProcess& p) {
        asked.push_back(p.id().pid);
        return p.id().pid != left.pid();
    };
    const auto results = ProcessControl::stop({kept.record(), left.record()}, false, *Clock::system(), admit);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].signalSent);
    EXPECT_FALSE(results[1].signalSent);
    EXPECT_EQ(results[1].message, "Skipped: no longer part of the app");
    EXPECT_FALSE(results[1].signalDate);
    EXPECT_EQ(asked, (std::vector<int32_t>{kept.pid(), left.pid()}));
    EXPECT_EQ(kept.reap(), SIGTERM);
    // The refused child must still be alive, which shows that the check ran before the signal and
    // not after it.
    EXPECT_TRUE(left.running());

    // An ended process is reported as such, and neither it nor a restricted one is asked about; a check
    // that throws lets nothing through.
    SignalChild ended;
    ASSERT_TRUE(ended.valid());
    const LiveProcess endedRecord = ended.record();
    kill(ended.pid(), SIGKILL);
    ASSERT_EQ(ended.reap(), SIGKILL);
    // Emptied so that the final expectation covers the second call alone.
    asked.clear();
    const auto refusing = [&](const LiveProcess& p) {
        asked.push_back(p.id().pid);
        return false;
    };
    // The check would refuse both records, yet each keeps its more precise reason, because the
    // ended process and the restricted one are settled before the check is reached.
    const auto second = ProcessControl::stop({endedRecord, recordOf(1, getuid(), "/usr/bin/init")}, false,
                                             *Clock::system(), refusing);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].message, ProcessControl::alreadyExited);
    EXPECT_EQ(second[1].message, "Skipped: " + std::string(LiveProcess::restrictionOtherUser));
    EXPECT_TRUE(asked.empty());
    const auto throwing = [](const LiveProcess&) -> bool { throw std::bad_alloc(); };
    // The exception must not leave stop: it counts as a refusal, with the same message as a plain
    // false.
    const auto third = ProcessControl::stop({left.record()}, false, *Clock::system(), throwing);
    EXPECT_EQ(third[0].message, ProcessControl::leftApplication);
    EXPECT_TRUE(left.running());
}

} // namespace
} // namespace pv
