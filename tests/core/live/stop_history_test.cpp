// The stop history's entries: newest appended first, the time of day only, at most 500, from a real journal.

#include "live/stop_history.hpp"

#include "common/date_text.hpp"
#include "live_fixtures.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

// Checks how StopHistory turns journal events into list entries: reversed from the order of
// recording, headed by the program's file name and a time of day. The first test passes hand-built
// events whose dates disagree with their order; the second records stops in a real journal and
// reads them back.
const Date t0 = Date::fromUnix(1'800'000'000);

// Each event gets a new ID, so equal dates and paths cannot make two events the same.
ProcessLifecycleJournal::Event event(std::string executable, Date date, std::string text) {
    return {ProcessLifecycleJournal::Event::newID(), date, std::move(executable), 0, std::move(text)};
}

TEST(StopHistory, NewestAppendedFirstWithTheTimeOfDayOnly) {
    // Appended out of date order: the list follows the journal's order, not the dates.
    const std::vector<ProcessLifecycleJournal::Event> events = {
        event("/usr/bin/node", t0, "first"),
        event("/opt/tools/python3", t0.adding(-86'000), "second, dated yesterday"),
        event("/usr/bin/node", t0, "third, same second as the first"),
    };
    const auto entries = StopHistory::entries(events, "en_US");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "third, same second as the first");
    EXPECT_EQ(entries[1].text, "second, dated yesterday");
    EXPECT_EQ(entries[2].text, "first");
    // The entry keeps its event's ID, which ties it to the right event after the reversal.
    EXPECT_EQ(entries[0].id, events[2].id);

    // Formatted by the same function as the heading, so the check holds in whatever time zone the
    // test runs.
    const std::string yesterday =
        date_text::format(t0.adding(-86'000), date_text::Style::none, date_text::Style::medium, "en_US");
    EXPECT_EQ(entries[1].heading, "python3 · " + yesterday);
    EXPECT_EQ(entries[1].executable, "/opt/tools/python3");
    EXPECT_EQ(yesterday.find("2027"), std::string::npos); // no day, month or year
    EXPECT_EQ(yesterday.find("Jan"), std::string::npos);
    EXPECT_EQ(std::count(yesterday.begin(), yesterday.end(), ':'), 2); // hours, minutes and seconds

    EXPECT_TRUE(StopHistory::entries({}, "en_US").empty());
}

TEST(StopHistory, AJournalOfManyStopsListsItsNewest500) {
    ProcessLifecycleJournal journal;
    // PIDs run from 1000 to 1519. Dropping the oldest 20 of the 520 leaves 1020 as the last entry,
    // so the PIDs show which end was cut.
    for (int i = 0; i < 520; ++i) {
        const LiveProcess target = test::Proc{.pid = 1000 + i, .executable = "/usr/bin/worker"}.build();
        journal.record(target, t0.adding(i), false, true, {});
    }
    const auto entries = StopHistory::entries(journal.events(), "en_US");
    ASSERT_EQ(entries.size(), 500u);
    EXPECT_EQ(entries.front().text, "Stop signal sent to PID 1519; exit not yet confirmed.");
    EXPECT_EQ(entries.back().text, "Stop signal sent to PID 1020; exit not yet confirmed.");
    EXPECT_TRUE(entries.front().heading.starts_with("worker · "));
}

} // namespace
} // namespace pv
