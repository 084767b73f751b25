/*
 * Checks the journal that notes stop requests and what later samples show about the stopped
 * processes. `record` adds a request event and a watch keyed by pid and start time, `observe`
 * compares a process sample with the open watches, and `confirmExit` settles the exit question for
 * one identity. The journal tests place their times as offsets from one fixed request date, so no
 * result depends on the clock. The last tests cover the limits on count and age, the rules for
 * restoring stored events, and their JSON form.
 */
#include "knowledge/process_lifecycle_journal.hpp"

#include "live_process_builder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <set>

namespace pv {
namespace {

using test::ProcessSpec;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using Event = ProcessLifecycleJournal::Event;

constexpr double requestUnix = 1'700'000'000.0;
const Date requestDate = Date::fromUnix(requestUnix);

// Start times are in microseconds, request dates in seconds. Whole seconds convert exactly:
// 1'700'000'000 s becomes 1.7e15, below 2^53, so a double holds it without rounding. The input
// must not be negative, because casting a negative double to an unsigned type is undefined.
std::uint64_t microsAt(double unixSeconds) {
    return static_cast<std::uint64_t>(unixSeconds * 1e6);
}

// The stopped target: started an hour before the request.
LiveProcess target(std::int32_t pid = 4242) {
    // Repeated calls with the same pid build the same identity, so a test can call `target()`
    // again to reach its watch instead of keeping the object.
    return ProcessSpec{
        .pid = pid, .started = microsAt(requestUnix - 3600), .executable = "/opt/app/bin/server"}
        .build();
}

// Shares the executable with `target()` and leaves the owner at the builder's default, so it
// differs from the target just by pid and start time.
LiveProcess sibling(std::int32_t pid, double startUnix) {
    return ProcessSpec{.pid = pid, .started = microsAt(startUnix), .executable = "/opt/app/bin/server"}
        .build();
}

std::vector<std::string> texts(const ProcessLifecycleJournal& journal) {
    std::vector<std::string> out;
    for (const auto& e : journal.events())
        out.push_back(e.text);
    return out;
}

TEST(ProcessLifecycleJournalTest, RecordNotesOnlySentSignalsWithTheirWording) {
    ProcessLifecycleJournal journal;
    // The two flags mean forced and sent, in that order. Each of these calls has one reason to be
    // ignored: no signal was sent, the executable is empty, or the date is not finite. An ignored
    // call leaves neither an event nor a watch.
    journal.record(target(), requestDate, false, false, {});
    journal.record(ProcessSpec{.executable = ""}.build(), requestDate, false, true, {});
    journal.record(target(), Date{std::numeric_limits<double>::infinity()}, false, true, {});
    EXPECT_TRUE(journal.events().empty());
    EXPECT_TRUE(journal.pendingExitChecks().empty());

    journal.record(target(), requestDate, false, true, {});
    journal.record(target(7), requestDate, true, true, {});
    // This request is forced too, yet the text has no "Force-stop signal": wording passed by the
    // caller replaces the whole phrase before "sent to PID".
    journal.record(target(8), requestDate, true, true, {}, "Quit request from a load alert");
    EXPECT_THAT(texts(journal),
                ElementsAre("Stop signal sent to PID 4242; exit not yet confirmed.",
                            "Force-stop signal sent to PID 7; exit not yet confirmed.",
                            "Quit request from a load alert sent to PID 8; exit not yet confirmed."));
    const Event& first = journal.events().front();
    EXPECT_EQ(first.executable, "/opt/app/bin/server");
    EXPECT_EQ(first.uid, 501u);
    EXPECT_EQ(first.date, requestDate);
    EXPECT_TRUE(std::regex_match(
        first.id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first.id;
    EXPECT_NE(journal.events()[0].id, journal.events()[1].id);
}

TEST(ProcessLifecycleJournalTest, RecordingAgainReplacesTheWatch) {
    ProcessLifecycleJournal journal;
    journal.record(target(), requestDate, false, true, {});
    // Same pid and start time, so the same watch with a date five seconds later. Both requests
    // stay in the log, but one check is pending.
    journal.record(target(), requestDate.adding(5), false, true, {});
    EXPECT_EQ(journal.events().size(), 2u);
    EXPECT_EQ(journal.pendingExitChecks().size(), 1u);
    // The newer watch: a process started between the two requests is accounted as a successor of neither
    // the removed watch nor, since it predates the newer request, the new one.
    journal.observe({target(), sibling(9, requestUnix + 2)}, requestDate.adding(10));
    // Process 9 started at +2. Had the watch from +0 survived, that start would lie after its
    // request and add a third event; for the request at +5 it is too early. The target is in the
    // sample as well, so no missing note is due.
    EXPECT_EQ(journal.events().size(), 2u);
}

TEST(ProcessLifecycleJournalTest, BoundsOnEventsAndWatches) {
    ProcessLifecycleJournal journal;
    // Pids 1000 to 1100 are 101 watches, one more than the 100 kept, so the oldest, pid 1000,
    // gives way.
    for (int i = 0; i < 101; ++i)
        journal.record(target(1000 + i), requestDate.adding(i), false, true, {});
    const auto pending = journal.pendingExitChecks();
    ASSERT_EQ(pending.size(), 100u);
    EXPECT_EQ(pending.front().pid, 1001);
    EXPECT_EQ(pending.back().pid, 1100);

    // Brings the requests to 501 against a limit of 500 events, so the note for pid 1000 drops
    // out. They span 500 seconds, far less than a day, so age plays no part.
    for (int i = 101; i < 501; ++i)
        journal.record(target(1000 + i), requestDate.adding(i), false, true, {});
    ASSERT_EQ(journal.events().size(), 500u);
    EXPECT_EQ(journal.events().front().text, "Stop signal sent to PID 1001; exit not yet confirmed.");
    EXPECT_EQ(journal.events().back().text, "Stop signal sent to PID 1500; exit not yet confirmed.");
}

TEST(ProcessLifecycleJournalTest, MissingThenConfirmedExit) {
    ProcessLifecycleJournal journal;
    journal.record(target(), requestDate, false, true, {target()});
    const Date later = requestDate.adding(3);
    // An empty sample means the target was not seen, which is weaker than knowing it is gone. It
    // adds the missing note and leaves the exit check pending.
    journal.observe({}, later);
    journal.observe({}, later.adding(1)); // written once per watch
    // `unknown` and `observed` settle nothing, so the check stays pending. The first `gone` below
    // writes the confirmation and closes the check; the second finds nothing left to confirm.
    journal.confirmExit(target().id(), ProcessPresence::unknown, later);
    journal.confirmExit(target().id(), ProcessPresence::observed, later);
    EXPECT_EQ(journal.pendingExitChecks().size(), 1u);
    journal.confirmExit(target().id(), ProcessPresence::gone, later.adding(2));
    journal.confirmExit(target().id(), ProcessPresence::gone, later.adding(3));
    EXPECT_THAT(
        texts(journal),
        ElementsAre("Stop signal sent to PID 4242; exit not yet confirmed.",
                    "PID 4242 no longer observed. Exit is not confirmed by a missing sample.",
                    "Exit confirmed for PID 4242: the original process identity is no longer present. "
                    "This does not establish why it exited."));
    // The note keeps the time of the first empty sample, +3; the repeat at +4 does not move it.
    EXPECT_EQ(journal.events()[1].date, later);
    EXPECT_TRUE(journal.pendingExitChecks().empty());

    // Confirmed without ever being missing: no "no longer observed" note afterwards either.
    ProcessLifecycleJournal direct;
    direct.record(target(), requestDate, false, true, {target()});
    direct.confirmExit(target().id(), ProcessPresence::gone, later);
    direct.observe({}, later.adding(1));
    EXPECT_EQ(direct.events().size(), 2u);
    EXPECT_THAT(direct.events().back().text, HasSubstr("Exit confirmed for PID 4242"));
}

TEST(ProcessLifecycleJournalTest, SuccessorsAreReportedOnceAndOnlyWhenNew) {
    // This process and the next two each fail as a successor in one respect: it started 60 seconds
    // before the request, belongs to uid 502, or runs `server2`, whose path merely begins with the
    // watched one.
    const LiveProcess alreadyRunning = sibling(500, requestUnix - 60);
    const LiveProcess otherOwner =
        ProcessSpec{
            .pid = 600, .started = microsAt(requestUnix + 1), .uid = 502, .executable = "/opt/app/bin/server"}
            .build();
    const LiveProcess otherExecutable =
        ProcessSpec{.pid = 601, .started = microsAt(requestUnix + 1), .executable = "/opt/app/bin/server2"}
            .build();
    ProcessLifecycleJournal journal;
    journal.record(target(), requestDate, false, true, {target(), alreadyRunning});

    const Date now = requestDate.adding(10);
    // A process that claims to start after the sample is not a credible successor.
    journal.observe({target(), alreadyRunning, otherOwner, otherExecutable, sibling(700, requestUnix + 20)},
                    now);
    EXPECT_EQ(journal.events().size(), 1u);

    // A start at +5 lies between the request at +0 and the sample at +10, which makes it credible.
    // The target is left out of the next sample, so its missing note comes first and the successor
    // note follows.
    const LiveProcess relaunched = sibling(800, requestUnix + 5);
    journal.observe({alreadyRunning, relaunched}, now);
    journal.observe({alreadyRunning, relaunched}, now.adding(1));
    EXPECT_THAT(
        texts(journal),
        ElementsAre(HasSubstr("exit not yet confirmed"), HasSubstr("PID 4242 no longer observed"),
                    "Matching executable observed as PID 800 after the stop request for PID 4242. Launch "
                    "cause unknown; this does not prove an automatic restart."));
    // The note is about the watched process.
    EXPECT_EQ(journal.events().back().executable, "/opt/app/bin/server");
    // The filtered view matches on executable and owner together: `otherOwner` shares the path but
    // not the uid, `otherExecutable` the uid but not the path, and both get nothing.
    EXPECT_EQ(journal.events(target()).size(), 3u);
    EXPECT_TRUE(journal.events(otherOwner).empty());
    EXPECT_TRUE(journal.events(otherExecutable).empty());
}

TEST(ProcessLifecycleJournalTest, TwoSuccessorsInOneSampleAreAmbiguous) {
    ProcessLifecycleJournal journal;
    journal.record(target(), requestDate, false, true, {target()});
    // Confirming before the first sample keeps the missing note out, so the four lines are the
    // request, the confirmation and one line per candidate.
    journal.confirmExit(target().id(), ProcessPresence::gone, requestDate.adding(1));
    // Successors are still looked for after the confirmation.
    journal.observe({sibling(801, requestUnix + 2), sibling(802, requestUnix + 3)}, requestDate.adding(5));
    const auto all = texts(journal);
    ASSERT_EQ(all.size(), 4u);
    // Both lines carry the ambiguity wording, the first included, so the number of candidates in a
    // sample must be known before the first line is written.
    for (const std::size_t i : {2u, 3u})
        EXPECT_THAT(all[i],
                    HasSubstr(". Multiple candidates; association is ambiguous. Launch cause unknown"));
    EXPECT_THAT(all[2], HasSubstr("PID 801 after"));
    EXPECT_THAT(all[3], HasSubstr("PID 802 after"));
    EXPECT_THAT(all[1], Not(HasSubstr("no longer observed")));
}

TEST(ProcessLifecycleJournalTest, ABusyExecutableAfterOneStopLeavesTheStopsNotesAndOneCountingLine) {
    ProcessLifecycleJournal journal;
    journal.record(target(), requestDate, false, true, {target()});
    // 600 later processes of the same executable, first one per sample, then 300 in one sample.
    for (int i = 0; i < 300; ++i) {
        // Sample i is taken at +2+i and shows a process started one second earlier, so each is new
        // and credible. The target is absent from the first sample on, hence the missing note
        // ahead of pid 10000.
        const Date now = requestDate.adding(2 + i);
        journal.observe({sibling(10'000 + i, requestUnix + 1 + i)}, now);
        // Confirming here puts the confirmation between the lines for pids 10000 and 10001.
        if (i == 0) journal.confirmExit(target().id(), ProcessPresence::gone, now);
    }
    std::vector<LiveProcess> burst;
    for (int i = 300; i < 600; ++i)
        burst.push_back(sibling(10'000 + i, requestUnix + 301));
    journal.observe(burst, requestDate.adding(400));
    journal.observe(burst, requestDate.adding(401)); // nothing new: no new line

    const std::string cause = "Launch cause unknown; this does not prove an automatic restart.";
    // Three successors get a line of their own and the rest share one whose count grows: 300 + 300
    // - 3 = 597. With a line for each, 600 successors would overrun the 500-event limit.
    EXPECT_THAT(texts(journal),
                ElementsAre("Stop signal sent to PID 4242; exit not yet confirmed.",
                            "PID 4242 no longer observed. Exit is not confirmed by a missing sample.",
                            HasSubstr("observed as PID 10000 after"),
                            "Exit confirmed for PID 4242: the original process identity is no longer present. "
                            "This does not establish why it exited.",
                            HasSubstr("observed as PID 10001 after"), HasSubstr("observed as PID 10002 after"),
                            "597 more processes of the same executable observed after the stop request for "
                            "PID 4242. " + cause));
    // The counting line takes the date of the last sample that raised the count; the one at +401
    // repeats known processes and leaves it alone.
    EXPECT_EQ(journal.events().back().date, requestDate.adding(400));

    // The first one beyond the noted few reads in the singular.
    ProcessLifecycleJournal fourth;
    fourth.record(target(), requestDate, false, true, {target()});
    fourth.observe({sibling(1, requestUnix + 1), sibling(2, requestUnix + 1), sibling(3, requestUnix + 1),
                    sibling(4, requestUnix + 1)},
                   requestDate.adding(5));
    EXPECT_EQ(texts(fourth).back(),
              "1 more process of the same executable observed after the stop request for PID 4242. " + cause);
}

TEST(ProcessLifecycleJournalTest, AtTheCapSuccessorNotesGoBeforeAnyStopsOwnNotes) {
    ProcessLifecycleJournal journal;
    // 100 stops with their successors: 100 requests and 400 successor lines fill the journal. The stopped
    // processes stay in every sample, so no "no longer observed" note comes in between.
    std::vector<LiveProcess> stoppedSoFar;
    // Each round adds five lines: the request, three successor lines and one that counts the other
    // two successors. 100 rounds make 500, exactly the limit. Every round has its own executable,
    // so its successors match no other watch.
    for (int i = 0; i < 100; ++i) {
        const LiveProcess stopped =
            ProcessSpec{.pid = 1000 + i, .started = microsAt(requestUnix - 3600),
                        .executable = "/opt/app/bin/tool" + std::to_string(i)}
                .build();
        journal.record(stopped, requestDate.adding(10 * i), false, true, {stopped});
        stoppedSoFar.push_back(stopped);
        // A copy, so that this round's successors do not stay in the list carried into the next
        // round.
        std::vector<LiveProcess> later = stoppedSoFar;
        for (int k = 0; k < 5; ++k)
            later.push_back(ProcessSpec{.pid = 20'000 + 10 * i + k, .started = microsAt(requestUnix + 10 * i + 1),
                                        .executable = stopped.executable()}
                                .build());
        journal.observe(later, requestDate.adding(10 * i + 2));
    }
    ASSERT_EQ(journal.events().size(), 500u);
    // Each exit confirmation now pushes out the oldest successor line, never a request.
    for (int i = 0; i < 100; ++i)
        journal.confirmExit(ProcessIdentity{1000 + i, microsAt(requestUnix - 3600)}, ProcessPresence::gone,
                            requestDate.adding(1'000));
    const auto all = texts(journal);
    ASSERT_EQ(all.size(), 500u);
    const auto count = [&](std::string_view part) {
        return std::count_if(all.begin(), all.end(), [&](const std::string& t) { return t.find(part) != t.npos; });
    };
    // The 100 confirmations displace 100 of the 400 successor lines: 100 + 100 + 300 is again 500.
    EXPECT_EQ(count("exit not yet confirmed"), 100);
    EXPECT_EQ(count("Exit confirmed for PID"), 100);
    EXPECT_EQ(count("after the stop request"), 300);
    // The newest stops keep their successor lines; the oldest lost theirs first.
    EXPECT_THAT(all.back(), HasSubstr("Exit confirmed for PID 1099"));
    // At four successor lines per stop, the 100 lost lines belong to the 25 oldest stops. tool0 is
    // left with its request and confirmation; tool99 has those two and all four successor lines.
    EXPECT_EQ(journal.events(ProcessSpec{.executable = "/opt/app/bin/tool0"}.build()).size(), 2u);
    EXPECT_EQ(journal.events(ProcessSpec{.executable = "/opt/app/bin/tool99"}.build()).size(), 6u);
}

TEST(ProcessLifecycleJournalTest, PruningKeepsExactlyOneDay) {
    ProcessLifecycleJournal journal;
    journal.record(target(1), requestDate, false, true, {});
    journal.record(target(2), requestDate.adding(1), false, true, {});
    // The event from +0 is now exactly 86'400 s old and stays. Half a second later it is over the
    // limit, while the one from +1 is 86'399.5 s old. Watches follow the same rule as events.
    journal.expire(requestDate.adding(86'400));
    EXPECT_EQ(journal.events().size(), 2u);
    EXPECT_EQ(journal.pendingExitChecks().size(), 2u);
    journal.expire(requestDate.adding(86'400.5));
    EXPECT_EQ(journal.events().size(), 1u);
    ASSERT_EQ(journal.pendingExitChecks().size(), 1u);
    EXPECT_EQ(journal.pendingExitChecks().front().pid, 2);
    // A clock step backwards removes what now lies in the future.
    journal.expire(requestDate.adding(0.999));
    EXPECT_TRUE(journal.events().empty());
    EXPECT_TRUE(journal.pendingExitChecks().empty());
}

// The defaults satisfy the rules for stored events, so a case that changes one argument is decided
// by that argument.
Event storedEvent(Date date, std::string executable = "/usr/bin/tool",
                  std::string text = "Stop signal sent") {
    return Event{Event::newID(), date, std::move(executable), 501, std::move(text)};
}

TEST(ProcessLifecycleJournalTest, PersistedEventRules) {
    const Date now = requestDate;
    struct Case {
        const char* what;
        Event event;
        bool kept;
    };
    const Case cases[] = {
        {"exactly one day old", storedEvent(now.adding(-86'400)), true},
        {"just over a day old", storedEvent(now.adding(-86'400.001)), false},
        {"a millisecond in the future", storedEvent(now.adding(0.001)), false},
        {"date not finite", storedEvent(Date{std::numeric_limits<double>::quiet_NaN()}), false},
        {"relative executable", storedEvent(now, "usr/bin/tool"), false},
        {"executable of 4096 bytes", storedEvent(now, "/" + std::string(4095, 'a')), true},
        {"executable of 4097 bytes", storedEvent(now, "/" + std::string(4096, 'a')), false},
        {"executable with a line feed", storedEvent(now, "/usr/bin/to\nol"), false},
        {"empty text", storedEvent(now, "/usr/bin/tool", ""), false},
        {"text with a carriage return", storedEvent(now, "/usr/bin/tool", "a\rb"), false},
        {"text of 2048 bytes", storedEvent(now, "/usr/bin/tool", std::string(2048, 'x')), true},
        {"text of 2049 bytes", storedEvent(now, "/usr/bin/tool", std::string(2049, 'x')), false},
    };
    // Each event is validated in a list of its own, so a result size of 1 or 0 is the verdict on
    // that event.
    for (const auto& c : cases)
        EXPECT_EQ(ProcessLifecycleJournal::validPersistedEvents({c.event}, now).size(), c.kept ? 1u : 0u)
            << c.what;

    // Without a finite reference time no age can be judged, so even a valid event is dropped.
    EXPECT_TRUE(ProcessLifecycleJournal::validPersistedEvents({storedEvent(now)}, Date{INFINITY}).empty());

    std::vector<Event> many;
    // Dates run from -600 to -81 seconds, all within the day, so the limit of 500 alone decides:
    // the oldest 20 go and "note 20" comes first.
    for (int i = 0; i < 520; ++i)
        many.push_back(storedEvent(now.adding(-600 + i), "/usr/bin/tool", "note " + std::to_string(i)));
    const auto kept = ProcessLifecycleJournal::validPersistedEvents(many, now);
    ASSERT_EQ(kept.size(), 500u);
    EXPECT_EQ(kept.front().text, "note 20");
    EXPECT_EQ(kept.back().text, "note 519");

    // Restoring applies the same rule and watches nothing.
    const ProcessLifecycleJournal restored(many, now);
    EXPECT_EQ(restored.events(), kept);
    EXPECT_TRUE(restored.pendingExitChecks().empty());
}

TEST(ProcessLifecycleJournalTest, EventJsonForm) {
    const Event event{"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", Date{700'000'000.5}, "/usr/bin/tool", 501,
                      "note"};
    const Json encoded = event.toJson();
    // Pins the stored form exactly: keys in alphabetical order, slashes escaped, and the date as a
    // plain number that keeps its half second.
    EXPECT_EQ(json::write(encoded),
              R"({"date":700000000.5,"executable":"\/usr\/bin\/tool",)"
              R"("id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","text":"note","uid":501})");
    EXPECT_EQ(Event::fromJson(encoded), event);

    // Lower-case UUID text is the same identifier; unknown keys are ignored.
    Json lower = encoded;
    lower["id"] = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    lower["extra"] = true;
    EXPECT_EQ(Event::fromJson(lower), event);

    // No field has a default, so dropping any one key must make decoding throw.
    for (const char* key : {"id", "date", "executable", "uid", "text"}) {
        Json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(Event::fromJson(missing), JsonDecodeError) << key;
    }
    // Wrong types are refused, not converted, so the string "501" is no uid. Range counts too:
    // 4'294'967'296 is 2^32, one more than a 32-bit unsigned integer can hold.
    const std::pair<const char*, Json> wrong[] = {
        {"id", "not-a-uuid"},     {"id", 5},      {"date", "yesterday"}, {"uid", -1},
        {"uid", 4'294'967'296LL}, {"uid", "501"}, {"text", nullptr},     {"executable", Json::array()},
    };
    for (const auto& [key, value] : wrong) {
        Json bad = encoded;
        bad[key] = value;
        EXPECT_THROW(Event::fromJson(bad), JsonDecodeError) << key << " " << value.dump();
    }
}

} // namespace
} // namespace pv
