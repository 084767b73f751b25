// The live pages' status bar: which rows it has and what they say, from the live model's state.

#include "live/footer_status.hpp"

#include "actions/stop_review.hpp"
#include "common/date_text.hpp"
#include "live_fixtures.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using test::Proc;

// Falls in January 2027, which is why the freshness test can look for "2027" and "Jan" as signs
// that a date slipped into the text.
const Date t0 = Date::fromUnix(1'800'000'000);

// The default `portsDate` of `distantPast` stands for sockets that have not been read yet, and the
// footer then says it awaits a refresh. `unavailable` becomes the process count in the coverage
// text, separate from the socket count, which comes from the processes themselves.
LiveSnapshot snapshot(std::int64_t unavailable, std::vector<Proc> procs, Date portsDate = LiveSnapshot::distantPast) {
    return LiveSnapshot(t0, test::build(procs), SystemSample{}, MemoryPressureLevel::normal, std::nullopt,
                        unavailable, portsDate, 0.05, std::nullopt);
}

TEST(FooterStatus, BeforeTheFirstSnapshotAndWhilePaused) {
    LiveModelState state;
    const FooterStatus first = FooterStatus::of(state, 0, "Monitor measuring", "en_US");
    EXPECT_FALSE(first.notice);
    EXPECT_FALSE(first.lastAction);
    EXPECT_FALSE(first.isPaused);
    EXPECT_EQ(first.state, "Live · adaptive refresh");
    EXPECT_EQ(first.shown, "0 shown");
    EXPECT_FALSE(first.sockets); // no socket group at all without a snapshot
    EXPECT_FALSE(first.coverageHelp);
    EXPECT_EQ(first.overhead, "Monitor measuring");

    // The same state is reused, so the pause is the one change in it. There is still no snapshot,
    // yet the next call reports 12 shown: that number is the caller's argument and is not counted
    // from the state.
    state.measurement.setPaused(true);
    const FooterStatus paused = FooterStatus::of(state, 12, "Monitor measuring", "en_US");
    EXPECT_TRUE(paused.isPaused);
    EXPECT_EQ(paused.state, "Paused");
    EXPECT_EQ(paused.shown, "12 shown");
}

// Two independent counts feed one sentence. Both at zero give no help text at all; as soon as one
// is above zero the sentence names both, including the zero. Each count picks its own singular or
// plural, so 1 reads "1 process" and 0 reads "0 processes".
TEST(FooterStatus, CoverageWarningAndItsNumbers) {
    struct Case {
        std::int64_t unavailable;
        std::vector<bool> incomplete;
        std::optional<std::string> help;
    };
    const Case cases[] = {
        {0, {false, false}, std::nullopt},
        {3, {false, false},
         "3 processes and 0 socket inventories unavailable. Permissions, process exits and scan limits can leave "
         "partial results."},
        {0, {true, false, true},
         "0 processes and 2 socket inventories unavailable. Permissions, process exits and scan limits can leave "
         "partial results."},
        {1, {true},
         "1 process and 1 socket inventory unavailable. Permissions, process exits and scan limits can leave "
         "partial results."},
    };
    for (const Case& c : cases) {
        std::vector<Proc> procs;
        // One process per flag, with distinct pids from 10 up. The flags {true, false, true} make
        // pids 10, 11 and 12, of which 10 and 12 are incomplete, hence "2 socket inventories".
        for (std::size_t i = 0; i < c.incomplete.size(); ++i)
            procs.push_back({.pid = static_cast<std::int32_t>(10 + i), .portsIncomplete = c.incomplete[i]});
        LiveModelState state;
        state.snapshot = snapshot(c.unavailable, procs);
        EXPECT_EQ(FooterStatus::of(state, 2, "", "en_US").coverageHelp, c.help) << c.unavailable;
    }
}

TEST(FooterStatus, SocketFreshness) {
    LiveModelState state;
    // No ports date is passed, so the snapshot exists but its sockets have not been read. This
    // differs from having no snapshot, where `sockets` is empty.
    state.snapshot = snapshot(0, {{.pid = 1}});
    EXPECT_EQ(FooterStatus::of(state, 1, "", "en_US").sockets, "Sockets awaiting refresh");

    // 1,800,000,000 s since 1970 is 08:00 UTC; the time of day only, in the short style.
    state.snapshot = snapshot(0, {{.pid = 1}}, t0.adding(-60));
    // The expected text goes through the same formatter and locale as the footer, so the test
    // holds in whatever time zone the machine uses.
    const std::string expected = "Ports " + date_text::format(t0.adding(-60), date_text::Style::none,
                                                              date_text::Style::shortStyle, "en_US");
    const auto sockets = FooterStatus::of(state, 1, "", "en_US").sockets;
    EXPECT_EQ(sockets, expected);
    // The equality above would still hold if the formatter itself added a date, so the year and
    // the month are ruled out separately.
    EXPECT_EQ(sockets->find("2027"), std::string::npos);
    EXPECT_EQ(sockets->find("Jan"), std::string::npos);
}

TEST(FooterStatus, NoticeAndLastAction) {
    LiveModelState state;
    state.exportNotice = "Redacted snapshot saved.";
    const LiveProcess gone = Proc{.pid = 41, .name = "node"}.build();
    const LiveProcess still = Proc{.pid = 42, .name = "python3"}.build();
    const LiveProcess skipped = Proc{.pid = 43, .name = "sshd"}.build();
    state.snapshot = snapshot(0, {{.pid = 42, .name = "python3"}});
    // The three targets cover the three ways a line gets its ending: sent and gone, sent and still
    // there, and never sent. For the two sent ones the ending comes from what was observed
    // afterwards and not from the stored "sent"; the skipped one shows its stored message as it
    // is.
    state.outcomes = {StopResult{gone, "sent", true, t0}, StopResult{still, "sent", true, t0},
                      StopResult{skipped, "Protected system process; not stopped.", false, std::nullopt}};
    // The exit is recorded by identity. Process 42 is absent here and present in the snapshot, so
    // it reads as still observed.
    state.confirmedExits = {gone.id()};

    const FooterStatus status = FooterStatus::of(state, 1, "", "en_US");
    EXPECT_EQ(status.notice, "Redacted snapshot saved.");
    // The count covers each result, including the skipped process: 3 targets although two were
    // sent a signal.
    EXPECT_EQ(status.lastAction, "Last process action · 3 targets");
    ASSERT_EQ(status.outcomeLines.size(), 3u);
    EXPECT_EQ(status.outcomeLines[0], "node (41): " + std::string(StopReview::exitConfirmed));
    EXPECT_EQ(status.outcomeLines[1], "python3 (42): " + std::string(StopReview::stillObserved));
    EXPECT_EQ(status.outcomeLines[2], "sshd (43): Protected system process; not stopped.");

    // One target reads in the singular.
    state.outcomes.erase(state.outcomes.begin() + 1, state.outcomes.end());
    // The erase kept the first result alone, so the count drops from 3 to 1 and the noun changes
    // with it.
    EXPECT_EQ(FooterStatus::of(state, 1, "", "en_US").lastAction, "Last process action · 1 target");
}

} // namespace
} // namespace pv
