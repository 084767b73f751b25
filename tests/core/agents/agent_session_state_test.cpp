// The receiving end of agent monitoring as sequences: signals arrive, snapshots are published, sampling
// passes retain, presence checks find processes gone, and the stored, parked and absent sets follow.

#include "agent_signal_fixture.hpp"
#include "agents/agent_session_key.hpp"
#include "agents/agent_session_state.hpp"
#include "agents/agent_signal_limits.hpp"
#include "live_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace pv {
namespace {

using test::Proc;
using test::SignalSpec;

const Date t0 = Date::fromUnix(1'800'000'000);

const Proc claudeTerm{.pid = 500, .name = "claude", .executable = "/home/me/.bin/claude", .terminal = true};
const Proc codexServer{.pid = 600, .name = "codex", .executable = "/usr/local/bin/codex", .terminal = false};
const Proc codexTerm{.pid = 700, .name = "codex", .executable = "/usr/local/bin/codex", .terminal = true};

AgentWallSignal claudeAt(double seconds, std::string event = "PreToolUse",
                         std::optional<std::string> key = std::nullopt) {
    return SignalSpec{.process = claudeTerm.id(), .event = std::move(event), .observedAt = t0.adding(seconds),
                      .sessionKey = std::move(key)}
        .build();
}

AgentWallSignal codexAt(const Proc& p, double seconds, std::optional<std::string> key,
                        std::optional<std::string> workspace = std::nullopt) {
    return SignalSpec{.process = p.id(), .provider = "Codex", .observedAt = t0.adding(seconds),
                      .sessionKey = std::move(key), .workspace = std::move(workspace)}
        .build();
}

TEST(AgentIntake, SignalOfASampledAgentIsStoredAtOnce) {
    AgentSessionState state;
    const auto snapshot = test::snapshotAt(t0, {claudeTerm});
    const auto change = state.record(claudeAt(1), &snapshot);
    EXPECT_TRUE(change.agentSignals);
    EXPECT_TRUE(change.dropAgentRows);
    ASSERT_TRUE(state.agentSignals.contains(claudeTerm.id()));
    EXPECT_TRUE(state.pendingAgentSignals.empty());
}

TEST(AgentIntake, UnsampledAgentIsParkedAndHandedOverByTheNextSnapshot) {
    AgentSessionState state;
    const auto before = test::snapshotAt(t0, {});
    EXPECT_EQ(state.record(claudeAt(0), &before), AgentStateChange{}); // parking shows nothing
    EXPECT_EQ(state.pendingAgentSignals.size(), 1u);
    EXPECT_EQ(state.parkedProcessesToProbe(t0.adding(5)), std::vector<ProcessIdentity>{claudeTerm.id()});

    const auto after = test::snapshotAt(t0.adding(2), {claudeTerm});
    const auto change = state.reconcile(&after, t0.adding(2));
    EXPECT_TRUE(change.dropAgentRows);
    EXPECT_TRUE(state.agentSignals.contains(claudeTerm.id()));
    EXPECT_TRUE(state.pendingAgentSignals.empty());
}

TEST(AgentIntake, ParkedSignalExpiresAfter120Seconds) {
    struct Case {
        double sampledAfter;
        bool processListed;
        bool accepted;
        bool stillParked;
    };
    for (const Case c : {Case{119.9, true, true, false}, Case{130, true, false, false},
                         Case{119.9, false, false, true}, Case{120, false, false, false}}) {
        AgentSessionState state;
        state.record(claudeAt(0), nullptr);
        const auto snapshot = test::snapshotAt(t0.adding(c.sampledAfter),
                                               c.processListed ? std::vector<Proc>{claudeTerm} : std::vector<Proc>{});
        state.reconcile(&snapshot, t0.adding(c.sampledAfter));
        EXPECT_EQ(state.agentSignals.contains(claudeTerm.id()), c.accepted) << c.sampledAfter;
        EXPECT_EQ(state.pendingAgentSignals.size(), c.stillParked ? 1u : 0u) << c.sampledAfter;
        // An expired parked signal no longer asks for an early pass.
        EXPECT_EQ(state.parkedProcessesToProbe(t0.adding(c.sampledAfter)).empty(), !c.stillParked);
    }
}

TEST(AgentIntake, ParkedKeysSeparateSessionsAndKeepTheNewestPerKey) {
    AgentSessionState state;
    const std::string key = test::sessionKey('a');
    state.record(claudeAt(10, "PreToolUse", key), nullptr);
    state.record(claudeAt(5, "Stop"), nullptr);
    EXPECT_EQ(state.pendingAgentSignals.size(), 2u); // one with the key, one without

    state.record(claudeAt(9, "Interrupt", key), nullptr); // older under the same key: ignored
    EXPECT_EQ(state.pendingAgentSignals.at({claudeTerm.id(), key}).event(), "PreToolUse");
    state.record(claudeAt(10, "PostToolUse", key), nullptr); // equal time replaces
    EXPECT_EQ(state.pendingAgentSignals.at({claudeTerm.id(), key}).event(), "PostToolUse");

    const auto snapshot = test::snapshotAt(t0.adding(20), {claudeTerm});
    state.reconcile(&snapshot, t0.adding(20));
    // Both are accepted; whichever order the store yields them in, the later one ends up stored.
    EXPECT_EQ(state.agentSignals.at(claudeTerm.id()).event(), "PostToolUse");
    EXPECT_TRUE(state.pendingAgentSignals.empty());
}

TEST(AgentIntake, ParkingBeyond256KeepsTheNewest) {
    AgentSessionState state;
    for (int i = 0; i < 256; ++i)
        state.record(SignalSpec{.process = {1000 + i, 1}, .observedAt = t0.adding(i)}.build(), nullptr);
    // The 257th is the oldest of all: it is the one cut.
    state.record(SignalSpec{.process = {9000, 1}, .observedAt = t0.adding(-1)}.build(), nullptr);
    EXPECT_EQ(state.pendingAgentSignals.size(), 256u);
    EXPECT_FALSE(state.pendingAgentSignals.contains({{9000, 1}, std::nullopt}));
    // A newer one displaces the oldest parked one.
    state.record(SignalSpec{.process = {9001, 1}, .observedAt = t0.adding(500)}.build(), nullptr);
    EXPECT_EQ(state.pendingAgentSignals.size(), 256u);
    EXPECT_TRUE(state.pendingAgentSignals.contains({{9001, 1}, std::nullopt}));
    EXPECT_FALSE(state.pendingAgentSignals.contains({{1000, 1}, std::nullopt}));
}

// Any program of the user can post signals. A flood of 100,000 with a new key each leaves every table at its
// bound, holding the newest signals; the oldest gave way first.
TEST(AgentIntake, FloodsOfNewKeysLeaveEveryTableBounded) {
    const auto key = [](int i) {
        std::string k = test::sessionKey('0');
        const std::string digits = std::to_string(i);
        return k.replace(k.size() - digits.size(), digits.size(), digits);
    };
    const auto snapshot = test::snapshotAt(t0, {codexServer});
    AgentSessionState state;
    for (int i = 0; i < 100'000; ++i) {
        state.record(codexAt(codexServer, i * 0.001, key(i)), &snapshot);
        state.record(SignalSpec{.process = {100'000 + i, 1}, .observedAt = t0.adding(i * 0.001)}.build(),
                     &snapshot);
    }
    using namespace agent_signal_limits;
    // Within its bound (plus the slack it is trimmed back from), the newest kept, the oldest gone.
    EXPECT_GE(state.sharedCodexSignals.size(), sharedSessions);
    EXPECT_LE(state.sharedCodexSignals.size(), sharedSessions + trimSlack);
    EXPECT_TRUE(state.sharedCodexSignals.contains(key(99'999)));
    EXPECT_TRUE(state.sharedCodexSignals.contains(key(100'000 - static_cast<int>(sharedSessions))));
    EXPECT_FALSE(state.sharedCodexSignals.contains(key(0)));
    EXPECT_FALSE(state.sharedCodexSignals.contains(key(99'999 - static_cast<int>(sharedSessions + trimSlack))));
    EXPECT_EQ(state.pendingAgentSignals.size(), AgentSessionState::parkedLimit);
    EXPECT_TRUE(state.pendingAgentSignals.contains({{199'999, 1}, std::nullopt}));
    EXPECT_FALSE(state.pendingAgentSignals.contains({{199'999 - 256, 1}, std::nullopt}));

    // A pass long after the server has gone retains nothing; the bound keeps working afterwards.
    state.retain(test::snapshotAt(t0.adding(100'000), {}));
    EXPECT_TRUE(state.sharedCodexSignals.empty());
    const auto later = test::snapshotAt(t0.adding(100'000), {codexServer});
    for (int i = 0; i < 3'000; ++i)
        state.record(codexAt(codexServer, 100'000 + i, key(i)), &later);
    EXPECT_LE(state.sharedCodexSignals.size(), sharedSessions + trimSlack);
    EXPECT_TRUE(state.sharedCodexSignals.contains(key(2'999)));

    // Signals of many live agent processes: the table of stored signals is bounded too.
    std::vector<Proc> agents;
    for (int i = 0; i < 1'500; ++i)
        agents.push_back(Proc{.pid = 20'000 + i, .name = "claude", .executable = "/usr/bin/claude", .terminal = true});
    const auto crowded = test::snapshotAt(t0, agents);
    AgentSessionState many;
    for (int i = 0; i < 1'500; ++i)
        many.record(SignalSpec{.process = agents[static_cast<std::size_t>(i)].id(), .observedAt = t0.adding(i)}.build(),
                    &crowded);
    EXPECT_LE(many.agentSignals.size(), storedSignals + trimSlack);
    EXPECT_TRUE(many.agentSignals.contains(agents.back().id()));
    EXPECT_FALSE(many.agentSignals.contains(agents.front().id()));
}

TEST(AgentAcceptance, SharedCodexServerSignalsAreKeptPerSession) {
    const std::string a = test::sessionKey('a');
    const auto snapshot = test::snapshotAt(t0, {codexServer, codexTerm});
    struct Case {
        const Proc* process;
        std::optional<std::string> key;
        bool shared;
    };
    for (const Case& c : {Case{&codexServer, a, true}, Case{&codexTerm, a, false}, Case{&codexServer, {}, false}}) {
        AgentSessionState state;
        state.record(codexAt(*c.process, 1, c.key), &snapshot);
        EXPECT_TRUE(state.agentSignals.contains(c.process->id()));
        EXPECT_EQ(state.sharedCodexSignals.contains(a), c.shared) << c.process->pid;
    }
}

TEST(AgentAcceptance, OlderSharedSessionSignalIsIgnoredEntirely) {
    const std::string a = test::sessionKey('a'), b = test::sessionKey('b');
    const auto snapshot = test::snapshotAt(t0, {codexServer});
    AgentSessionState state;
    state.record(codexAt(codexServer, 10, a, "api"), &snapshot);
    state.record(codexAt(codexServer, 20, b), &snapshot); // the process entry follows session b
    EXPECT_EQ(state.agentSignals.at(codexServer.id()).sessionKey, b);

    // Older than session a's stored signal: dropped without touching anything.
    const auto change = state.record(codexAt(codexServer, 5, a), &snapshot);
    EXPECT_EQ(change, AgentStateChange{});
    EXPECT_EQ(state.sharedCodexSignals.at(a).observedAt(), t0.adding(10));

    // A newer one for session a carries the workspace forward within the session.
    state.record(codexAt(codexServer, 30, a), &snapshot);
    EXPECT_EQ(state.sharedCodexSignals.at(a).workspace, "api");
    EXPECT_EQ(state.agentSignals.at(codexServer.id()).observedAt(), t0.adding(30));
}

TEST(AgentAcceptance, SessionCheckDropsTheSignalBeforeTheProcessEntryIsConsidered) {
    const std::string a = test::sessionKey('a');
    const auto withServer = test::snapshotAt(t0, {codexServer});
    AgentSessionState state;
    state.record(codexAt(codexServer, 10, a), &withServer);
    // The process entry is older than the late signal; the session's newer signal still rules it out.
    state.agentSignals.erase(codexServer.id());
    state.record(codexAt(codexServer, 1, std::nullopt), &withServer);
    state.record(codexAt(codexServer, 5, a), &withServer);
    EXPECT_EQ(state.agentSignals.at(codexServer.id()).observedAt(), t0.adding(1));
    state.agentSignals.erase(codexServer.id());
    state.record(codexAt(codexServer, 5, a), &withServer);
    EXPECT_FALSE(state.agentSignals.contains(codexServer.id()));
}

TEST(AgentRetention, EachPassAgesSignalsLinksAndTheAbsentSet) {
    const std::string a = test::sessionKey('a');
    AgentSessionState state;
    const auto live = test::snapshotAt(t0, {claudeTerm, codexServer, codexTerm});
    state.record(claudeAt(0), &live);
    state.record(codexAt(codexServer, 0, a), &live);
    state.codexSessionLinks[codexTerm.id()] = a;
    state.absentAgentProcesses = {codexTerm.id(), ProcessIdentity{4, 4}};

    // The pass still lists everyone but the absent stranger.
    auto change = state.retain(test::snapshotAt(t0.adding(100), {claudeTerm, codexServer, codexTerm}));
    EXPECT_TRUE(change.codexSessionLinks);
    EXPECT_TRUE(state.codexSessionLinks.empty()); // the link of a process found gone
    EXPECT_EQ(state.absentAgentProcesses, std::unordered_set<ProcessIdentity>{codexTerm.id()});
    EXPECT_TRUE(change.dropAgentRows);

    // Day-long retention of a live server's session; the vanished Claude's signal is kept under 300 s.
    state.retain(test::snapshotAt(t0.adding(299.9), {codexServer}));
    EXPECT_TRUE(state.agentSignals.contains(claudeTerm.id()));
    EXPECT_TRUE(state.absentAgentProcesses.empty());
    state.retain(test::snapshotAt(t0.adding(300), {codexServer}));
    EXPECT_FALSE(state.agentSignals.contains(claudeTerm.id()));
    EXPECT_TRUE(state.sharedCodexSignals.contains(a));
    state.retain(test::snapshotAt(t0.adding(86399), {codexServer}));
    EXPECT_TRUE(state.sharedCodexSignals.contains(a));
    state.retain(test::snapshotAt(t0.adding(86400), {codexServer}));
    EXPECT_FALSE(state.sharedCodexSignals.contains(a));
    EXPECT_TRUE(state.agentSignals.contains(codexServer.id())); // live process: kept

    // Once the server has gone, its session signal lasts 300 s.
    AgentSessionState gone;
    gone.record(codexAt(codexServer, 0, a), &live);
    gone.retain(test::snapshotAt(t0.adding(299), {}));
    EXPECT_TRUE(gone.sharedCodexSignals.contains(a));
    gone.retain(test::snapshotAt(t0.adding(300), {}));
    EXPECT_FALSE(gone.sharedCodexSignals.contains(a));

    // A sender clock ahead of the snapshot gives a negative age, which survives.
    AgentSessionState ahead;
    ahead.record(claudeAt(100), &live);
    ahead.retain(test::snapshotAt(t0, {}));
    EXPECT_TRUE(ahead.agentSignals.contains(claudeTerm.id()));
}

TEST(AgentPresence, GoneSetIsReplacedAndPrunesLinks) {
    const std::string a = test::sessionKey('a');
    AgentSessionState state;
    state.codexSessionLinks[codexTerm.id()] = a;
    const auto rows = test::build({claudeTerm, codexServer});
    auto candidates = state.presenceCandidates(rows);
    std::sort(candidates.begin(), candidates.end(), [](auto& x, auto& y) { return x.pid < y.pid; });
    EXPECT_EQ(candidates, (std::vector<ProcessIdentity>{claudeTerm.id(), codexServer.id(), codexTerm.id()}));

    auto change = state.applyPresence({claudeTerm.id()});
    EXPECT_TRUE(change.absentAgentProcesses && change.dropAgentRows);
    EXPECT_FALSE(change.codexSessionLinks);
    EXPECT_EQ(state.applyPresence({claudeTerm.id()}), AgentStateChange{}); // unchanged: nothing to announce

    change = state.applyPresence({codexTerm.id()}); // replaced, not merged
    EXPECT_EQ(state.absentAgentProcesses, std::unordered_set<ProcessIdentity>{codexTerm.id()});
    EXPECT_TRUE(change.codexSessionLinks);
    EXPECT_TRUE(state.codexSessionLinks.empty());
}

TEST(AgentPresence, ActivityChangeIsReportedOnlyOnChange) {
    AgentSessionState state;
    EXPECT_FALSE(state.updateActivities({}));
    EXPECT_TRUE(state.updateActivities({{claudeTerm.id(), AgentWallActivity::working}}));
    EXPECT_FALSE(state.updateActivities({{claudeTerm.id(), AgentWallActivity::working}}));
    EXPECT_TRUE(state.updateActivities({{claudeTerm.id(), AgentWallActivity::unavailable}}));
}

TEST(CodexSessionLink, TextsAndRules) {
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::string expectedKey = *AgentSessionKey::make(uuid);
    const Proc secondTerm{.pid = 701, .name = "codex", .executable = "/usr/local/bin/codex", .terminal = true};
    const auto snapshot = test::snapshotAt(t0, {codexServer, codexTerm, secondTerm, claudeTerm});

    AgentSessionState state;
    AgentStateChange change;
    EXPECT_EQ(state.linkCodexSession(" 0F8FAD5B-D9CB-469F-A165-70867728950E \n", codexTerm.id(), &snapshot, change),
              std::nullopt);
    EXPECT_EQ(state.codexSessionLinks.at(codexTerm.id()), expectedKey);
    EXPECT_TRUE(change.codexSessionLinks);

    struct Case {
        std::string typed;
        ProcessIdentity target;
        std::optional<std::string_view> message;
    };
    for (const Case& c : {
             Case{"0f8fad5b", secondTerm.id(), AgentSessionState::linkInvalidText},
             Case{"0f8fad5bd9cb469fa16570867728950e", secondTerm.id(), AgentSessionState::linkInvalidText},
             Case{"{0f8fad5b-d9cb-469f-a165-70867728950e}", secondTerm.id(), AgentSessionState::linkInvalidText},
             Case{uuid, ProcessIdentity{701, 2}, AgentSessionState::linkGoneText},      // another instance
             Case{uuid, codexServer.id(), AgentSessionState::linkGoneText},             // no terminal
             Case{uuid, claudeTerm.id(), AgentSessionState::linkGoneText},              // not Codex
             Case{uuid, secondTerm.id(), AgentSessionState::linkTakenText},
             Case{uuid, codexTerm.id(), std::nullopt}, // relinking the same terminal is fine
         }) {
        AgentStateChange ignored;
        EXPECT_EQ(state.linkCodexSession(c.typed, c.target, &snapshot, ignored), c.message) << c.typed;
    }
    AgentStateChange ignored;
    EXPECT_EQ(state.linkCodexSession(uuid, codexTerm.id(), nullptr, ignored), AgentSessionState::linkGoneText);

    // Once the first terminal is found gone, the session may move to the second.
    state.absentAgentProcesses = {codexTerm.id()};
    EXPECT_EQ(state.linkCodexSession(uuid, secondTerm.id(), &snapshot, ignored), std::nullopt);
    EXPECT_FALSE(state.codexSessionLinks.contains(codexTerm.id()));
    EXPECT_EQ(state.codexSessionLinks.at(secondTerm.id()), expectedKey);
}

TEST(CodexSessionLink, RemovalFreesTheSessionAndReportsOnlyARealChange) {
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const Proc secondTerm{.pid = 701, .name = "codex", .executable = "/usr/local/bin/codex", .terminal = true};
    const auto snapshot = test::snapshotAt(t0, {codexServer, codexTerm, secondTerm});
    AgentSessionState state;
    AgentStateChange ignored;
    ASSERT_EQ(state.linkCodexSession(uuid, codexTerm.id(), &snapshot, ignored), std::nullopt);

    const AgentStateChange removed = state.removeCodexSessionLink(codexTerm.id());
    EXPECT_TRUE(removed.codexSessionLinks);
    EXPECT_TRUE(removed.dropAgentRows);
    EXPECT_TRUE(state.codexSessionLinks.empty());
    // Already gone: nothing changes and nothing is announced.
    EXPECT_EQ(state.removeCodexSessionLink(codexTerm.id()), AgentStateChange{});
    // The session is free for another terminal.
    EXPECT_EQ(state.linkCodexSession(uuid, secondTerm.id(), &snapshot, ignored), std::nullopt);
}

} // namespace
} // namespace pv
