// The decisions of the two-step stop: targets, signal order, journal entries and outcome texts.

#include "actions/stop_review.hpp"

#include "process/process_control.hpp"
#include "pv_process.h"
#include "signal_children.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pv {
namespace {

// The pid is added to the start time, so records differ in both parts of their identity. With the
// default, proc(500) starts at 1'700'000'000'000'500. A test can pass another start time to get
// the same pid with a different identity.
LiveProcess proc(int32_t pid, int32_t parent = 1, uint32_t uid = getuid(),
                 std::string executable = "/usr/bin/tool", uint64_t started = 1'700'000'000'000'000) {
    return LiveProcess(ProcessIdentity{pid, started + static_cast<uint64_t>(pid)}, parent, uid, "tool",
                       std::move(executable), "", std::nullopt, 0, false, false, {}, false, std::nullopt,
                       std::nullopt, std::nullopt);
}

// Keeps the order of the input, so comparisons check order as well as membership.
std::vector<int32_t> pids(const std::vector<LiveProcess>& processes) {
    std::vector<int32_t> out;
    for (const auto& p : processes)
        out.push_back(p.id().pid);
    return out;
}

TEST(StopReview, OnlyStoppableProcessesAreReviewed) {
    // Four entries must drop out, each for another reason: pid 1, the test's own process, another
    // user's process, and a system executable. The remaining 300 and 303 keep their order.
    const std::vector<LiveProcess> mixed = {proc(1),
                                            proc(300),
                                            proc(getpid()),
                                            proc(301, 1, getuid() + 1),
                                            proc(302, 1, getuid(), "/usr/sbin/cron"),
                                            proc(303)};
    EXPECT_EQ(pids(StopReview::stoppable(mixed)), (std::vector<int32_t>{300, 303}));
    EXPECT_TRUE(StopReview::stoppable({mixed.begin(), mixed.begin() + 1}).empty());
}

TEST(StopReview, SelectionFollowsSnapshotOrder) {
    const std::vector<LiveProcess> snapshot = {proc(10), proc(11), proc(12)};
    // Asked for as 12, 10 and 99, the result is 10 and 12: the snapshot sets the order, and an
    // identity it doesn't hold is ignored.
    EXPECT_EQ(pids(StopReview::selected(snapshot, {snapshot[2].id(), snapshot[0].id(), proc(99).id()})),
              (std::vector<int32_t>{10, 12}));
    EXPECT_TRUE(StopReview::selected(snapshot, {}).empty());
}

TEST(StopReview, RowTargetsAndFamilies) {
    // 500 is an agent session root with a child and a grandchild; 600 is unrelated.
    const WorkloadIndex index({proc(500), proc(501, 500), proc(502, 501), proc(600)});
    const LiveProcess root = index.processes()[0];
    // The flag widens the target from the process itself to its whole family, parent before child.
    // A process the index doesn't know gives no targets even with the flag set.
    EXPECT_EQ(pids(StopReview::rowTargets(root, true, index)), (std::vector<int32_t>{500, 501, 502}));
    EXPECT_EQ(pids(StopReview::rowTargets(root, false, index)), (std::vector<int32_t>{500}));
    EXPECT_TRUE(StopReview::rowTargets(proc(777), true, index).empty());

    // A parent and its own child: the family once, the child once, first occurrences kept.
    const std::vector<LiveProcess> chosen = {index.processes()[1], root, index.processes()[3]};
    // Traced in the order chosen: 501 brings 501 and 502, then 500 adds just itself because its
    // descendants are already listed, then 600 follows.
    EXPECT_EQ(pids(StopReview::families(chosen, index)), (std::vector<int32_t>{501, 502, 500, 600}));
}

TEST(StopReview, AFamilyIsSignalledDescendantsFirst) {
    // Three real children stand for root, child and grandchild. Each signal is followed by waiting for
    // the child it reached to end, so the order they end in is the order they were signalled in.
    static std::vector<int32_t> ended;
    ended.clear();
    const auto signalAndAwaitEnd = [](int32_t pid, uint64_t started, uint32_t uid, int32_t force) {
        const int32_t answer = pv_signal(pid, started, uid, force);
        // An ended child keeps its pid until its parent reaps it, so opening the descriptor after
        // the signal works even if the child has already ended. The descriptor becomes readable on
        // exit.
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0u));
        pollfd p{pidfd, POLLIN, 0};
        // The wait is limited to 10 seconds. A child that doesn't end by then is missing from the
        // list, so the comparison fails instead of the test hanging.
        if (answer == 0 && pidfd >= 0 && poll(&p, 1, 10000) == 1) ended.push_back(pid);
        if (pidfd >= 0) close(pidfd);
        return answer;
    };
    test::SignalChild root, child, grandchild;
    ASSERT_TRUE(root.valid() && child.valid() && grandchild.valid());
    const std::vector<LiveProcess> review = {root.record(), child.record(), grandchild.record()};

    // The review lists root, child, grandchild; signalOrder turns that round, and stop keeps the
    // order in its results too. Passing false asks for a normal stop, which the final check
    // confirms as SIGTERM.
    const auto results =
        ProcessControl::stop(StopReview::signalOrder(review), false, signalAndAwaitEnd, *Clock::system());
    const std::vector<int32_t> expected = {grandchild.pid(), child.pid(), root.pid()};
    EXPECT_EQ(ended, expected);
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(results[i].process.id().pid, expected[i]);
    EXPECT_EQ(root.reap(), SIGTERM);
}

TEST(StopReview, OnlyDatedResultsReachTheJournal) {
    const Date at = Date::now();
    const LiveProcess sent = proc(700), skipped = proc(701), gone = proc(702);
    // The dated result stands in the middle, so picking it by position would fail. The other two
    // have no time and leave no event.
    const std::vector<StopResult> results = {
        {skipped, "Skipped: Protected system process", false, std::nullopt},
        {sent, "Stop requested; checking exit", true, at},
        {gone, "Already exited", false, std::nullopt},
    };
    ProcessLifecycleJournal journal;
    StopReview::journal(journal, results, false, {sent}, std::nullopt);
    ASSERT_EQ(journal.events().size(), 1u);
    EXPECT_EQ(journal.events()[0].text, "Stop signal sent to PID 700; exit not yet confirmed.");
    // The signalled process stays pending, since a sent signal doesn't prove an exit.
    EXPECT_EQ(journal.pendingExitChecks(), std::vector<ProcessIdentity>{sent.id()});

    ProcessLifecycleJournal forced;
    // The given phrase replaces the usual start of the event text, even for a forced stop.
    StopReview::journal(forced, results, true, {}, "Quit request from a load alert");
    ASSERT_EQ(forced.events().size(), 1u);
    EXPECT_EQ(forced.events()[0].text,
              "Quit request from a load alert sent to PID 700; exit not yet confirmed.");
}

TEST(StopReview, OutcomeTexts) {
    const LiveProcess target = proc(800);
    const StopResult signalled{target, "Stop requested; checking exit", true, Date::now()};
    const StopResult skipped{target, "Skipped: process identity changed", false, std::nullopt};
    const std::vector<LiveProcess> withTarget = {proc(5), target};
    const std::vector<LiveProcess> withoutTarget = {proc(5)};
    const std::vector<LiveProcess> noSnapshot;
    const std::unordered_set<ProcessIdentity> confirmed = {target.id()};
    // A skipped result keeps its own message even if its identity is confirmed gone. For a sent
    // signal, a confirmed exit wins over a snapshot that still shows the process. Without
    // confirmation the snapshot decides, and an empty one reads the same as one that lacks the
    // process.
    const struct {
        const StopResult& result;
        std::unordered_set<ProcessIdentity> confirmed;
        const std::vector<LiveProcess>& snapshot;
        std::string_view text;
    } cases[] = {
        {skipped, confirmed, withTarget, "Skipped: process identity changed"},
        {signalled, {}, withTarget, "Signal sent; process still observed"},
        {signalled, confirmed, withTarget, "Exit confirmed; original process identity is gone"},
        {signalled, {}, withoutTarget, "Signal sent; exit not confirmed (inspection unavailable)"},
        {signalled, {}, noSnapshot, "Signal sent; exit not confirmed (inspection unavailable)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StopReview::outcomeText(c.result, c.confirmed, c.snapshot), c.text);
    // The same pid under another start time is another process.
    const std::vector<LiveProcess> reused = {proc(800, 1, getuid(), "/usr/bin/tool", 1)};
    // The snapshot's process 800 started at 801, the signalled one at 1'700'000'000'000'800.
    // Matching by pid alone would wrongly report the original as still observed.
    EXPECT_EQ(StopReview::outcomeText(signalled, {}, reused), StopReview::exitNotConfirmed);
}

} // namespace
} // namespace pv
