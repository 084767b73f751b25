// Which processes are agent sessions, and the wall tile of each: crafted process trees, crafted signals.

#include "agent_signal_fixture.hpp"
#include "agents/agent_sessions.hpp"
#include "live_fixtures.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using test::Proc;
using test::SignalSpec;

// Unix seconds. World takes its snapshots at this moment by default, and the signals below are
// dated relative to it.
const Date t0 = Date::fromUnix(1'800'000'000);
// Microseconds since the Unix epoch, so this is 1,700,000,000 s, or 100,000,000 s before t0.
// Processes built from it have already started when the snapshot is taken and get a positive
// running time.
constexpr std::uint64_t start0 = 1'700'000'000'000'000;

// A process started `minutes` after start0 (children must start after their parents).
Proc proc(std::int32_t pid, std::int32_t parent, std::string name, std::string executable, bool terminal,
          std::uint64_t minutes = 0) {
    // Minutes become microseconds here: with minutes = 4 the process starts 240,000,000 µs after
    // start0.
    return Proc{.pid = pid, .parent = parent, .started = start0 + minutes * 60'000'000, .name = std::move(name),
                .executable = std::move(executable), .terminal = terminal};
}

// A process list together with the session state under test. Snapshot, index and rows are rebuilt
// from procs on each call, so a test may add processes between calls, while state carries signals,
// links and activities from one call to the next.
struct World {
    explicit World(std::vector<Proc> p) : procs(std::move(p)) {}

    std::vector<Proc> procs;
    AgentSessionState state;

    LiveSnapshot snapshot(Date at = t0) const { return test::snapshotAt(at, procs); }
    WorkloadIndex index() const { return WorkloadIndex(test::build(procs)); }
    // The roots are copied by value because the index that yields the pointers lives only for this
    // call.
    std::vector<LiveProcess> rows() const {
        const WorkloadIndex idx = index();
        std::vector<LiveProcess> out;
        for (const LiveProcess* root : idx.agentRoots())
            out.push_back(*root);
        return out;
    }
    // The pid must be in procs, as the lookup result is dereferenced directly.
    bool isSession(std::int32_t pid) const {
        const WorkloadIndex idx = index();
        return AgentSessions::isObservedAgentSession(*idx.byPID(pid), state, idx);
    }
    // The snapshot stays dated t0 whatever now is. Passing a later now therefore ages the signals
    // without simulating a new sampling pass, which is what the expiry tests rely on.
    std::vector<AgentWallTile> tiles(Date now) const {
        const auto snap = snapshot();
        return AgentSessions::wallTiles(rows(), &snap, index(), state, now);
    }
    // Add the process to procs before calling this. The search result is dereferenced directly,
    // and the snapshot passed to record lists that process, so its signal is taken in at once
    // instead of being parked until a later reconcile.
    void signal(std::int32_t pid, std::string provider, std::string event, Date at,
                std::optional<std::string> key = std::nullopt) {
        const auto& p = *std::find_if(procs.begin(), procs.end(), [&](const Proc& x) { return x.pid == pid; });
        const auto snap = snapshot();
        state.record(SignalSpec{.process = p.id(), .provider = std::move(provider), .event = std::move(event),
                                .observedAt = at, .sessionKey = std::move(key)}
                         .build(),
                     &snap);
    }
};

// A terminal application running a login shell, which runs agents.
World terminalWorld() {
    // The parent chain is 1, 10, 11, 12, started at minutes 0 to 3. Tests hang their agents under
    // the shell, pid 12, from minute 4 on so that each child starts after its parent.
    return World{{
        proc(1, 0, "systemd", "/usr/lib/systemd/systemd", false),
        proc(10, 1, "Terminal", "/Applications/Terminal.app/Contents/MacOS/Terminal", false, 1),
        proc(11, 10, "login", "/usr/bin/login", true, 2),
        proc(12, 11, "bash", "/bin/bash", true, 3),
    }};
}

// The table runs without any signal, so the process tree alone decides. The steps after it add
// signals and the absent set, which can change the answer for the same process.
TEST(AgentSessionTest, Table) {
    struct Case {
        const char* what;
        std::vector<Proc> extra;
        std::int32_t asked;
        bool session;
    };
    const Proc claudeTerm = proc(20, 12, "claude", "/usr/local/bin/claude", true, 4);
    const Proc claudeBg = proc(21, 1, "claude", "/usr/local/bin/claude", false, 4);
    // Differs from claudeTerm in this one flag, so the changed result can come from nothing else.
    Proc suspended = claudeTerm;
    suspended.suspended = true;
    const Proc codexUnderClaude = proc(22, 20, "codex", "/usr/local/bin/codex", true, 5);
    const Proc codexServer = proc(30, 1, "codex", "/usr/local/bin/codex", false, 4);

    for (const Case& c : {
             Case{"terminal agent without hooks", {claudeTerm}, 20, true},
             Case{"suspended agent", {suspended}, 20, false},
             Case{"background agent without its own hook", {claudeBg}, 21, false},
             Case{"agent started by another agent", {claudeTerm, codexUnderClaude}, 22, false},
             Case{"shared Codex server", {codexServer}, 30, false},
         }) {
        // A fresh world for each case keeps processes and state from leaking into the next one.
        World w = terminalWorld();
        w.procs.insert(w.procs.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(w.isSession(c.asked), c.session) << c.what;
    }

    World w = terminalWorld();
    w.procs.push_back(claudeBg);
    w.signal(21, "Codex", "PreToolUse", t0); // another agent's signal does not count
    EXPECT_FALSE(w.isSession(21));
    w.signal(21, "Claude", "PreToolUse", t0);
    EXPECT_TRUE(w.isSession(21)) << "after its first own hook event";
    // Dated one second after the PreToolUse, which makes it the newest signal of pid 21. The end
    // of the session outweighs the fact that the process is still listed.
    w.signal(21, "Claude", "SessionEnd", t0.adding(1));
    EXPECT_FALSE(w.isSession(21)) << "ended session, process still running";

    World absent = terminalWorld();
    absent.procs.push_back(claudeTerm);
    // The process is still in procs here; membership in the absent set alone rules it out.
    absent.state.absentAgentProcesses = {claudeTerm.id()};
    EXPECT_FALSE(absent.isSession(20));
}

TEST(AgentSessionFamily, SharedServerLeavesCodexTerminalSubtreesOut) {
    World w{{
        proc(1, 0, "systemd", "/usr/lib/systemd/systemd", false),
        proc(30, 1, "codex", "/usr/local/bin/codex", false, 1),
        proc(31, 30, "node", "/usr/bin/node", false, 2),
        proc(32, 30, "codex", "/usr/local/bin/codex", true, 2),
        proc(33, 32, "bash", "/bin/bash", true, 3),
        proc(40, 1, "claude", "/usr/local/bin/claude", false, 1),
        proc(41, 40, "bash", "/bin/bash", false, 2),
    }};
    // This index can serve the whole test because the later signals change only the state, not
    // procs.
    const WorkloadIndex idx = w.index();
    auto pids = [](const std::vector<const LiveProcess*>& family) {
        std::vector<std::int32_t> out;
        for (const LiveProcess* p : family)
            out.push_back(p->id().pid);
        return out;
    };
    // The walk from 30 keeps the node child 31 but stops at 32, a Codex with a terminal, and so
    // leaves out its shell 33 as well. Under Claude, 40 keeps its child 41.
    EXPECT_EQ(pids(AgentSessions::sessionFamily(*idx.byPID(30), idx)), (std::vector<std::int32_t>{30, 31}));
    EXPECT_EQ(pids(AgentSessions::sessionFamily(*idx.byPID(40), idx)), (std::vector<std::int32_t>{40, 41}));
    // A process that the index does not hold yields an empty family rather than one containing
    // itself.
    EXPECT_TRUE(AgentSessions::sessionFamily(proc(99, 1, "x", "/x", false).build(), idx).empty());

    // The family's signals of the process's own agent count; the newest wins, the process itself on a tie.
    w.signal(41, "Claude", "PostToolUse", t0);
    // Same time as the signal of child 41, which was recorded first. The expected winner is 40
    // because it is the process asked about.
    w.signal(40, "Claude", "PreToolUse", t0);
    const auto* direct = AgentSessions::directAgentSignal(*idx.byPID(40), idx, w.state.agentSignals);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->process().pid, 40);
    // One second newer than the signal of 40, so the child's event now wins over the process's
    // own.
    w.signal(41, "Claude", "Stop", t0.adding(1));
    EXPECT_EQ(AgentSessions::directAgentSignal(*idx.byPID(40), idx, w.state.agentSignals)->event(), "Stop");
}

TEST(AgentWallTiles, TerminalAgentsWithoutHooks) {
    World w = terminalWorld();
    w.procs.push_back(proc(20, 12, "claude", "/usr/local/bin/claude", true, 4));
    w.procs.push_back(proc(25, 12, "codex", "/usr/local/bin/codex", true, 4));
    // back() is the Codex process just added, pid 25. Its memory puts it ahead of pid 20 despite
    // the larger pid.
    w.procs.back().memory = 1000;
    const auto tiles = w.tiles(t0);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].id().pid, 25); // more memory first

    EXPECT_EQ(tiles[0].activity, AgentWallActivity::unavailable);
    // The wording depends on the agent: a Codex terminal can be linked to a session, so its line
    // speaks of a link, while the Claude line below does not.
    EXPECT_EQ(tiles[0].evidenceSummary(), "No hook linked to this terminal");
    EXPECT_TRUE(tiles[0].allowsSessionLink);
    EXPECT_EQ(tiles[1].evidenceSummary(), "No hook from this session since app opened");
    EXPECT_FALSE(tiles[1].allowsSessionLink);
    EXPECT_EQ(tiles[1].host, "Terminal");
    EXPECT_EQ(displayText(tiles[1].activity), "Status unavailable");
}

TEST(AgentWallTiles, OrderHostWorkspaceAndRunningTime) {
    // No process here is a desktop application, which forces the host lookup to fall back on the
    // shell.
    World w{{
        proc(1, 0, "systemd", "/usr/lib/systemd/systemd", false),
        proc(5, 1, "sshd", "/usr/sbin/sshd", false, 1),
        proc(6, 5, "bash", "/bin/bash", true, 2),
    }};
    Proc a = proc(70, 6, "claude", "/usr/local/bin/claude", true, 3);
    a.directory = "/home/me/repo";
    a.memory = 5;
    Proc b = proc(60, 6, "claude", "/usr/local/bin/claude", true, 3);
    b.directory = "/";
    b.memory = 5;
    Proc c = proc(80, 1, "aider", "/usr/bin/aider", true, 3); // straight under the init system
    c.memory = 9;
    w.procs.insert(w.procs.end(), {a, b, c});
    // Recorded without a snapshot, so the signal is parked first. The reconcile below finds pid 60
    // in the snapshot and moves it to the stored signals; without that step the tile would have no
    // event or workspace.
    w.state.record(SignalSpec{.process = b.id(), .observedAt = t0, .workspace = "api"}.build(), nullptr);
    const auto snap = w.snapshot();
    w.state.reconcile(&snap, t0);

    const auto tiles = w.tiles(t0);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].id().pid, 80);
    EXPECT_EQ(tiles[1].id().pid, 60); // equal memory: smaller pid first
    EXPECT_EQ(tiles[2].id().pid, 70);
    EXPECT_EQ(tiles[0].host, std::nullopt); // only the init system above it
    EXPECT_EQ(tiles[1].host, "bash");       // no application anywhere: the shell's name
    EXPECT_EQ(tiles[1].workspace, "api");   // the signal's workspace wins over "/"
    // No signal exists for pid 70, so the last part of its directory, /home/me/repo, is used.
    EXPECT_EQ(tiles[2].workspace, "repo");
    EXPECT_EQ(tiles[0].workspace, std::nullopt);
    EXPECT_EQ(tiles[1].lastEvent, "PreToolUse");
    EXPECT_EQ(tiles[1].evidenceSummary(), "Last observed hook: PreToolUse");

    // Units are cut off, not rounded: 3599 s gives "59m". From one day on, minutes are dropped, so
    // 172,740 s (1 day, 23 hours, 59 minutes) reads "1d 23h". Negative, missing and
    // unrepresentably large values give no text.
    struct Duration {
        std::optional<double> seconds;
        std::optional<std::string> text;
    };
    for (const Duration& d : {Duration{59 * 60 + 59, "59m"}, Duration{0.9, "0m"}, Duration{3600, "1h 0m"},
                              Duration{86399, "23h 59m"}, Duration{86400 + 23 * 3600 + 59 * 60, "1d 23h"},
                              Duration{2 * 86400 + 4 * 3600, "2d 4h"}, Duration{-1, std::nullopt},
                              Duration{std::nullopt, std::nullopt}, Duration{1e300, std::nullopt}})
        EXPECT_EQ(AgentSessions::runningFor(d.seconds), d.text);
    // A start in the future gives no running time.
    World future({proc(20, 1, "claude", "/usr/local/bin/claude", true)});
    // 60 s after t0, converted to microseconds, so the running time at t0 would be -60 s.
    future.procs[0].started = static_cast<std::uint64_t>((t0.unixSeconds() + 60) * 1e6);
    EXPECT_EQ(future.tiles(t0).at(0).runningFor, std::nullopt);
}

TEST(AgentWallTiles, WorkEventTurnsUnavailableAfter300Seconds) {
    World w = terminalWorld();
    w.procs.push_back(proc(20, 12, "claude", "/usr/local/bin/claude", true, 4));
    w.signal(20, "Claude", "PreToolUse", t0);

    auto tiles = w.tiles(t0.adding(299));
    EXPECT_EQ(tiles.at(0).activity, AgentWallActivity::working);
    // updateActivities compares with the set it stored last. The first call goes from empty to
    // working and reports a change.
    EXPECT_TRUE(w.state.updateActivities(AgentSessions::activities(tiles)));
    // No change at exactly 300 s, so the event still counts as working at the limit itself; it
    // lapses only beyond it, as the 300.5 s step shows.
    EXPECT_FALSE(w.state.updateActivities(AgentSessions::activities(w.tiles(t0.adding(300)))));

    tiles = w.tiles(t0.adding(300.5)); // no new event, no new pass
    EXPECT_EQ(tiles.at(0).activity, AgentWallActivity::unavailable);
    EXPECT_EQ(tiles.at(0).evidenceSummary(), "Last work event expired; awaiting a new hook");
    EXPECT_TRUE(w.state.updateActivities(AgentSessions::activities(tiles)));
}

TEST(AgentWallTiles, CodexTerminalsUnderASharedServer) {
    const std::string a = test::sessionKey('a');
    World w = terminalWorld();
    w.procs.push_back(proc(30, 1, "codex", "/usr/local/bin/codex", false, 1)); // shared server
    w.procs.push_back(proc(32, 12, "codex", "/usr/local/bin/codex", true, 4));
    // Sent by the server, which has no terminal, and carrying a key, so it is stored under session
    // a as well as under the process.
    w.signal(30, "Codex", "PreToolUse", t0, a);

    auto tiles = w.tiles(t0.adding(10));
    ASSERT_EQ(tiles.size(), 1u); // the server is never a tile
    EXPECT_EQ(tiles[0].id().pid, 32);
    EXPECT_TRUE(tiles[0].sharedHostHookSeen);
    EXPECT_EQ(tiles[0].evidenceSummary(), "Shared Codex server; link this session");
    // At 301 s the server's signal is too old to count as seen, and the line falls back to the one
    // without a server.
    EXPECT_EQ(w.tiles(t0.adding(301)).at(0).evidenceSummary(), "No hook linked to this terminal");

    // back() is the terminal, pid 32. The map holds session keys, so the key is written directly;
    // linkCodexSession would expect the typed session id.
    w.state.codexSessionLinks[w.procs.back().id()] = a;
    tiles = w.tiles(t0.adding(10));
    EXPECT_TRUE(tiles[0].isSessionLinked);
    EXPECT_TRUE(tiles[0].allowsSessionLink); // a linked shared signal does not clear it
    EXPECT_FALSE(tiles[0].sharedHostHookSeen);
    EXPECT_EQ(tiles[0].activity, AgentWallActivity::working); // follows the session through the link
    EXPECT_EQ(tiles[0].evidenceSummary(), "Last observed hook: PreToolUse");

    // The event comes from pid 30, yet it removes the tile of pid 32, because the link leads that
    // terminal to session a's newest signal.
    w.signal(30, "Codex", "SessionEnd", t0.adding(20), a);
    EXPECT_TRUE(w.tiles(t0.adding(30)).empty()); // the linked session ended
}

// Shows which fact wins. An observed event decides the line first; without one, a Codex terminal
// prefers linked over shared server seen, and Claude ignores both flags, as the last case has them
// set.
TEST(AgentWallTiles, EvidenceLines) {
    const LiveProcess claude = proc(20, 1, "claude", "/usr/local/bin/claude", true).build();
    const LiveProcess codex = proc(21, 1, "codex", "/usr/local/bin/codex", true).build();
    struct Case {
        const LiveProcess* process;
        std::optional<std::string> lastEvent;
        AgentWallActivity activity;
        bool linked, sharedSeen;
        std::string text;
    };
    const auto u = AgentWallActivity::unavailable;
    for (const Case& c : {
             Case{&claude, "SessionStart", u, false, false, "Session start observed; awaiting work event"},
             Case{&claude, "PreToolUse", u, false, false, "Last work event expired; awaiting a new hook"},
             Case{&claude, "Stop", AgentWallActivity::stopped, false, false, "Last observed hook: Stop"},
             Case{&codex, std::nullopt, u, true, true, "Linked; waiting for this session's next hook"},
             Case{&codex, std::nullopt, u, false, true, "Shared Codex server; link this session"},
             Case{&codex, std::nullopt, u, false, false, "No hook linked to this terminal"},
             Case{&claude, std::nullopt, u, true, true, "No hook from this session since app opened"},
         }) {
        // Built by hand instead of through wallTiles, so that flag combinations can be tested
        // without a process tree that produces them.
        AgentWallTile tile(*c.process);
        tile.lastEvent = c.lastEvent;
        tile.activity = c.activity;
        tile.isSessionLinked = c.linked;
        tile.sharedHostHookSeen = c.sharedSeen;
        EXPECT_EQ(tile.evidenceSummary(), c.text);
    }
}

TEST(AgentCount, CountsUserSessionsAmongTheRoots) {
    World w = terminalWorld();
    w.procs.push_back(proc(20, 12, "claude", "/usr/local/bin/claude", true, 4));
    w.procs.push_back(proc(21, 20, "claude", "/usr/local/bin/claude", true, 5)); // nested: same session
    w.procs.push_back(proc(22, 1, "claude", "/usr/local/bin/claude", false, 4)); // no hook yet
    Proc other = proc(23, 12, "aider", "/usr/bin/aider", true, 4);
    // Pid 23 has a terminal and no agent above it, so the foreign owner is the one thing that
    // keeps it out of the count.
    other.uid = test::someoneElse();
    w.procs.push_back(other);
    const WorkloadIndex idx = w.index();
    // Only pid 20 counts: 21 runs inside it, 22 has neither a terminal nor a signal, and 23
    // belongs to another user.
    EXPECT_EQ(AgentSessions::agentCount(idx.agentRoots(), w.state, idx), 1);
}

} // namespace
} // namespace pv
