// What the process inspector shows, decided without widgets: items per page, the identity, start and parent
// texts, the resource history's growth hint, the ports section and the process family.

#include "live/process_inspector.hpp"
#include "live_fixtures.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace pv {
namespace {

using test::Proc;

// The fixed time of the pass and of "now", so durations come out exact. Start times in the
// fixtures are microseconds since 1970: 1'799'999'955'000'000 lies 45 s before this instant.
const Date t0 = Date::fromUnix(1'800'000'000);
constexpr std::uint64_t GiB = 1ULL << 30;

// Builds a snapshot from process descriptions, indexes it, and hands the inspector pointers to its
// own members. Copying or moving a fixture would leave `inputs` pointing into the old object, so
// the tests construct it in place and keep it there.
struct Fixture {
    explicit Fixture(std::vector<Proc> procs, LivePage page = LivePage::workloads)
        : snapshot(test::snapshotAt(t0, procs)), index(snapshot.processes()) {
        // The members are constructed before this body runs, so their addresses are valid here.
        // History is passed by pointer and still empty; passes observed later are visible to the
        // next `of` call.
        inputs = {.page = page, .snapshot = &snapshot, .index = &index, .history = &history, .now = t0};
    }
    // Computes the content anew on each call, so a change to `inputs` or `history` between two
    // calls shows in the second result. An unknown pid records a failure and returns empty
    // content, because gtest's fatal assertions cannot be used in a function that returns a value.
    ProcessInspectorContent of(std::int32_t pid) const {
        for (const LiveProcess& p : snapshot.processes())
            if (p.id().pid == pid) return ProcessInspector::content(p, inputs);
        ADD_FAILURE() << "no pid " << pid;
        return {};
    }
    // Must stay declared before `index`: members are initialised in declaration order, and the
    // index is built from this snapshot's processes.
    LiveSnapshot snapshot;
    WorkloadIndex index;
    ProcessMemoryHistory history;
    ProcessInspector::Inputs inputs;
};

TEST(ProcessInspector, ItemsPerPage) {
    // The last column drives three checks below: the agent notes, the root-only note of the
    // history and the "recognizes" text appear together, on the agents page alone. The review flag
    // is wider and covers ports as well.
    const struct {
        LivePage page;
        bool review;
        const char* title;
        bool agentNotes;
    } cases[] = {{LivePage::workloads, false, "", false},
                 {LivePage::memory, false, "", false},
                 {LivePage::ports, true, "Review process stop\u2026", false},
                 {LivePage::agents, true, "Review agent stop\u2026", true}};
    for (const auto& c : cases) {
        const Fixture f(std::vector<Proc>{{.pid = 100}}, c.page);
        const auto content = f.of(100);
        EXPECT_EQ(content.stopReview, c.review) << enumText(c.page);
        EXPECT_EQ(content.stopReviewTitle, c.title);
        EXPECT_EQ(content.agentNotes, c.agentNotes);
        EXPECT_EQ(content.history.rootOnlyNote, c.agentNotes);
        EXPECT_EQ(!content.recognizes.empty(), c.agentNotes);
    }
    // The loop only checks that this text is present or empty; here its exact wording is pinned.
    const Fixture agents(std::vector<Proc>{{.pid = 100}}, LivePage::agents);
    EXPECT_EQ(agents.of(100).recognizes,
              "Recognizes Codex, Claude, Devin, Hermes, Aider, Gemini CLI, OpenCode, Cursor CLI. Hooks are served for "
              "Codex, Claude, Devin and Gemini CLI: an agent without a terminal is listed here once its hook reports, "
              "and a session leaves this list when its hook reports the end. Other agents are listed from their "
              "terminal processes only.");
}

TEST(ProcessInspector, IdentityStartAndParentTexts) {
    // Four start and parent situations: pid 100 began 45 s before the pass and has a listed
    // parent, pid 101 has no start time and a parent (77) that is not in the snapshot, and pid 102
    // claims a start 100 s after the pass.
    Fixture f({{.pid = 1, .name = "systemd"},
               {.pid = 100, .parent = 1, .started = 1'799'999'955'000'000, .name = "node", .cpu = 0.0},
               {.pid = 101, .parent = 77, .started = 0, .name = "fresh"},
               {.pid = 102, .parent = 1, .started = 1'800'000'100'000'000, .name = "later", .cpu = 12.345}});
    const auto node = f.of(100);
    // A measured 0.0 is a real reading and is printed; only an absent value, as for pid 101 below,
    // reads "Measuring CPU".
    EXPECT_EQ(node.identityLine, "PID 100 \u00b7 0.0% CPU");
    EXPECT_EQ(node.title, "node");
    // Only the two ends of the line are compared, which leaves the date text between them open.
    // The duration is exact because both times are fixed.
    EXPECT_TRUE(node.startLine.starts_with("Started ")) << node.startLine;
    EXPECT_TRUE(node.startLine.ends_with(" \u00b7 running for 0m 45s")) << node.startLine;
    EXPECT_EQ(node.parentLine, "Parent: systemd (1)");
    EXPECT_EQ(node.runningLine, "Running for: 0m 45s");

    const auto fresh = f.of(101);
    EXPECT_EQ(fresh.identityLine, "PID 101 \u00b7 Measuring CPU");
    EXPECT_EQ(fresh.startLine, "Started Unavailable \u00b7 running for Unknown");
    // A parent missing from the snapshot loses its name but keeps its pid, so the line still
    // identifies it.
    EXPECT_EQ(fresh.parentLine, "Parent: Unavailable (77)");
    // A start later than the pass gives no negative duration: it reads the same as a missing start
    // time.
    EXPECT_EQ(f.of(102).startLine, "Started Unavailable \u00b7 running for Unknown");
    EXPECT_EQ(f.of(102).identityLine, "PID 102 \u00b7 12.3% CPU");

    // Only the pid is compared: a parent that restarted under the same pid still names it.
    const auto restarted = test::snapshotAt(t0, {{.pid = 1, .started = 1'900'000'000'000'000, .name = "init"}});
    // The snapshot keeps the order in which the processes were given, so index 1 is pid 100, whose
    // parent is pid 1. The name comes from the snapshot passed in, not from the one holding the
    // child, hence "init" and not "systemd".
    EXPECT_EQ(ProcessInspector::parentName(f.snapshot.processes()[1], &restarted), "init (1)");
    EXPECT_EQ(ProcessInspector::parentName(f.snapshot.processes()[1], nullptr), "Unavailable (1)");
}

TEST(ProcessInspector, ContextLines) {
    Fixture f({{.pid = 100, .executable = "", .directory = ""},
               {.pid = 101, .executable = "/opt/app/bin/app", .directory = "/home/me/project", .memory = 3 * GiB}});
    const auto bare = f.of(100);
    // The two missing paths are treated differently: the executable gets a placeholder text, while
    // the directory stays empty.
    EXPECT_EQ(bare.executable, "Executable unavailable");
    EXPECT_TRUE(bare.directory.empty());
    const auto app = f.of(101);
    EXPECT_EQ(app.executable, "/opt/app/bin/app");
    EXPECT_EQ(app.directory, "/home/me/project");
    EXPECT_EQ(app.memoryLine, "RAM: 3 GiB");
}

// The history of pid 100 over three passes at 0, 30 and `end` seconds: `first`, the middle, then `latest`.
ProcessInspectorContent::History historyOf(std::uint64_t first, std::uint64_t latest, double end, int samples) {
    // The snapshot's process carries the `latest` memory, in agreement with the last observed
    // pass.
    Fixture f(std::vector<Proc>{{.pid = 100, .memory = latest}});
    // Builds a separate process with the same pid and the same default start time as the one in
    // the snapshot, so the observations belong to the process that is later shown.
    const auto at = [&](std::uint64_t bytes, double time) {
        f.history.observe({Proc{.pid = 100, .memory = bytes}.build()}, time, 65);
    };
    at(first, 0);
    // The middle pass falls at half of `end`, so 30 s for an end of 60 and 60 s for 120, and
    // repeats the first value. Any `samples` other than 3 leaves it out and gives two passes.
    if (samples == 3) at(first, end / 2);
    at(latest, end);
    return f.of(100).history;
}

// Starts from a case that just earns the hint, then changes one condition at a time: one byte less
// growth, two observations instead of three, or 59.9 s instead of 60.
TEST(ProcessInspector, GrowthHintAtItsBoundaries) {
    const std::uint64_t base = GiB;
    // With a base of 1 GiB the absolute and the relative growth meet, as 256 MiB is a quarter of
    // 1024 MiB. One byte less therefore falls below both at once.
    const std::uint64_t grown = GiB + (256ULL << 20); // exactly +256 MiB and exactly 1.25 x
    EXPECT_TRUE(historyOf(base, grown, 60, 3).growthHint);
    EXPECT_FALSE(historyOf(base, grown - 1, 60, 3).growthHint);
    EXPECT_FALSE(historyOf(base, grown, 60, 2).growthHint);
    EXPECT_FALSE(historyOf(base, grown, 59.9, 3).growthHint);

    const auto shown = historyOf(base, grown, 60, 3);
    // The trend is the latest value minus the first one: 1.25 GiB - 1 GiB = 256 MiB, over the time
    // between those two passes.
    EXPECT_EQ(shown.trend, "Resident RAM +256 MiB over 60s");
    EXPECT_EQ(shown.peak, "Peak 1.25 GiB \u00b7 3 observations");

    // A fall is written with the Unicode minus sign U+2212, not a hyphen, and earns no hint
    // although the time span and the number of observations would suffice.
    const auto fall = historyOf(2 * GiB, GiB, 120, 3);
    EXPECT_EQ(fall.trend, "Resident RAM \u22121 GiB over 120s");
    EXPECT_FALSE(fall.growthHint);
    // No change still carries a plus sign and a unit.
    EXPECT_EQ(historyOf(GiB, GiB, 30, 2).trend, "Resident RAM +0 KiB over 30s");
}

TEST(ProcessInspector, HistoryWarmingUpAndNoLongerObserved) {
    // No pass is fed into the history here. The process counts as observed all the same because
    // the snapshot holds it, and its counters are listed as unavailable instead of being left out.
    Fixture f(std::vector<Proc>{{.pid = 100}});
    const auto warming = f.of(100).history;
    EXPECT_TRUE(warming.observed);
    EXPECT_TRUE(warming.warmingUp);
    EXPECT_TRUE(warming.trend.empty());
    EXPECT_EQ(warming.counters, (std::vector<std::string>{"Private memory (RAM + swap): Unavailable", "Disk read: Unavailable",
                                                           "Disk written: Unavailable"}));

    // A copy of a process that the newest pass no longer holds.
    const LiveProcess gone = Proc{.pid = 555}.build();
    // Calls `content` directly, since `of` looks the pid up in the snapshot and would report a
    // failure for a process that is not there.
    const auto content = ProcessInspector::content(gone, f.inputs);
    EXPECT_FALSE(content.history.observed);
    EXPECT_TRUE(content.history.counters.empty());
    EXPECT_FALSE(content.history.warmingUp);
}

TEST(ProcessInspector, PortsSection) {
    // The cases are loopback sockets only, a mix with a wildcard address, an incomplete reading
    // without ports, and a complete reading without ports.
    Fixture f({{.pid = 100, .ports = {test::tcp(8080), test::tcp(8080, "::1")}},
               {.pid = 101, .ports = {test::tcp(8080), test::tcp(9000, "0.0.0.0")}},
               {.pid = 102, .portsIncomplete = true},
               {.pid = 103}});
    const auto loopback = f.of(100);
    // The title counts sockets, not distinct port numbers: 8080 is bound on IPv4 and on IPv6 and
    // counts twice.
    EXPECT_EQ(loopback.portsTitle, "Ports \u00b7 2");
    EXPECT_FALSE(loopback.nonLoopbackNote);
    ASSERT_EQ(loopback.ports.size(), 2u);
    // The loop accepts the ports in any order. Without this flag the checks inside the `if` would
    // pass unnoticed when no IPv6 endpoint is listed at all.
    bool sawIPv6 = false;
    for (const auto& port : loopback.ports) {
        EXPECT_EQ(port.scope, "Localhost");
        if (port.endpoint == "[::1]:8080") {
            sawIPv6 = true;
            EXPECT_EQ(port.endpointLine, "TCP [::1]:8080");
            EXPECT_EQ(port.copyLabel, "Copy TCP endpoint [::1]:8080");
            EXPECT_EQ(port.copyHelp, "Copy [::1]:8080");
        }
    }
    EXPECT_TRUE(sawIPv6);
    EXPECT_TRUE(loopback.portsEmpty.empty());

    const auto mixed = f.of(101);
    // One non-loopback socket is enough for the note, even beside a loopback one.
    EXPECT_TRUE(mixed.nonLoopbackNote);
    bool sawWildcard = false;
    for (const auto& port : mixed.ports)
        if (port.endpoint == "0.0.0.0:9000") {
            sawWildcard = true;
            EXPECT_EQ(port.scope, "Non-loopback bind");
        }
    EXPECT_TRUE(sawWildcard);

    // An empty list means two things: the sockets could not be read completely, or there were
    // none. The texts keep these apart.
    EXPECT_EQ(f.of(102).portsEmpty, "Socket details unavailable");
    EXPECT_EQ(f.of(103).portsEmpty, "No TCP listeners or bound UDP ports observed");
    EXPECT_EQ(f.of(103).portsTitle, "Ports \u00b7 0");
}

TEST(ProcessInspector, FamilyOfOneOfFortyOneAndOfFortyThree) {
    // Pid 1 is not in this snapshot, so 100, 300 and 400 each head a family of their own. The
    // children use pids 200 to 241 and 500 to 539, which do not collide with the roots.
    std::vector<Proc> procs{{.pid = 100, .parent = 1, .name = "root"}};
    for (int i = 0; i < 42; ++i)
        procs.push_back({.pid = 200 + i, .parent = 100, .started = 1'700'000'000'000'001, .name = "child"});
    procs.push_back({.pid = 300, .parent = 1, .name = "alone"});
    procs.push_back({.pid = 400, .parent = 1, .name = "smaller"});
    for (int i = 0; i < 40; ++i)
        procs.push_back({.pid = 500 + i, .parent = 400, .started = 1'700'000'000'000'001, .name = "child"});
    Fixture f(procs);

    const auto alone = f.of(300);
    EXPECT_EQ(alone.familyTitle, "Process family \u00b7 1");
    ASSERT_EQ(alone.family.size(), 1u);
    EXPECT_EQ(alone.family[0].name, "alone");
    EXPECT_EQ(alone.family[0].pid, "300");
    EXPECT_TRUE(alone.familyMore.empty());
    EXPECT_FALSE(alone.stopFamily);

    const auto root = f.of(100);
    EXPECT_EQ(root.familyTitle, "Process family \u00b7 43");
    // The list stops at 40 rows, root included, while the title counts the whole family. 43
    // members leave 3 over, and the 41 of pid 400 leave 1, which takes the singular.
    EXPECT_EQ(root.family.size(), 40u);
    EXPECT_EQ(root.family[0].name, "root");
    // The arrow marks a descendant; the root in the first row has none.
    EXPECT_EQ(root.family[1].name, "\u21b3 child");
    EXPECT_EQ(root.familyMore, "3 more descendants");
    EXPECT_EQ(f.of(400).familyMore, "1 more descendant");
    EXPECT_TRUE(root.stopFamily);
    EXPECT_TRUE(root.stopRestriction.empty());
}

TEST(ProcessInspector, StopAreaAndReviewButtonUnderARunningAction) {
    // The first row uses the pid of the running test, so the inspector meets the process it runs
    // in. Pid 101 gives pid 100 a family, without which no family stop would be offered. The ports
    // page is chosen because it has the review button.
    Fixture f({{.pid = static_cast<std::int32_t>(getpid()), .name = "pulsevorix"},
               {.pid = 100, .parent = 1},
               {.pid = 101, .parent = 100, .started = 1'700'000'000'000'001}},
              LivePage::ports);
    const auto own = f.of(getpid());
    EXPECT_EQ(own.stopRestriction, "PulseVorix is monitoring this process");
    EXPECT_FALSE(own.stopFamily);
    EXPECT_FALSE(own.stopReviewEnabled);
    // The disabled button explains itself with the same text as the stop area.
    EXPECT_EQ(own.stopReviewHelp, "PulseVorix is monitoring this process");

    const auto free = f.of(100);
    EXPECT_TRUE(free.stopReviewEnabled);
    EXPECT_EQ(free.stopReviewHelp, "Review exact targets; normal termination is the default.");

    // `inputs` is changed in place, and the next `of` call reads it with the same snapshot, so the
    // running action is the only difference from `free`.
    f.inputs.performingAction = true;
    const auto busy = f.of(100);
    EXPECT_FALSE(busy.stopReviewEnabled);
    // The stop area's buttons stay: the live model decides what a stop may do while another runs.
    EXPECT_TRUE(busy.stopRestriction.empty());
    EXPECT_TRUE(busy.stopFamily);
}

} // namespace
} // namespace pv
