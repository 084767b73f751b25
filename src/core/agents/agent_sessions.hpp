#pragma once

// Which sampled processes are coding-agent sessions, and each session as the agent wall, the menu-bar
// status and the agent sessions page show it. Everything is computed on demand from the agent state, the
// current snapshot and its workload index; nothing here is stored.

#include "agents/agent_session_state.hpp"
#include "agents/agent_wall_activity.hpp"
#include "agents/agent_wall_signal.hpp"
#include "common/date.hpp"
#include "process/live_process.hpp"
#include "process/workload_index.hpp"
#include "sampling/live_snapshot.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pv {

// One agent session on the wall.
struct AgentWallTile {
    // The evidence lines: what hook evidence stands behind a tile.
    static constexpr std::string_view evidenceSessionStart = "Session start observed; awaiting work event";
    static constexpr std::string_view evidenceExpired = "Last work event expired; awaiting a new hook";
    static constexpr std::string_view evidenceLastHookPrefix = "Last observed hook: ";
    static constexpr std::string_view evidenceLinkedWaiting = "Linked; waiting for this session's next hook";
    static constexpr std::string_view evidenceSharedServer = "Shared Codex server; link this session";
    static constexpr std::string_view evidenceNoLinkedHook = "No hook linked to this terminal";
    static constexpr std::string_view evidenceNoHook = "No hook from this session since app opened";

    explicit AgentWallTile(LiveProcess row) : process(std::move(row)) {}

    // The session's agent row: the root's identity and descriptive fields, readings summed over its family.
    LiveProcess process;
    AgentWallActivity activity = AgentWallActivity::unavailable;
    std::optional<std::string> workspace;
    // The program the agent runs in.
    std::optional<std::string> host;
    // "59m", "1h 0m", "2d 4h".
    std::optional<std::string> runningFor;
    std::optional<std::string> taskLabel;
    std::optional<Date> taskObservedAt;
    std::optional<std::string> lastEvent;
    std::optional<Date> lastEventAt;
    // A Codex session without a signal of its own while a shared Codex server reported recently.
    bool sharedHostHookSeen = false;
    // A Codex terminal process without a direct signal: the user may link it to a session.
    bool allowsSessionLink = false;
    bool isSessionLinked = false;

    const ProcessIdentity& id() const { return process.id(); }
    std::string evidenceSummary() const;

    friend bool operator==(const AgentWallTile&, const AgentWallTile&) = default;
};

struct AgentSessions {
    // Ancestors that only host a session (the init system), never the program the agent runs in.
    static constexpr std::array<std::string_view, 3> systemHostNames = {"launchd", "systemd", "init"};

    // The processes of the session rooted at `root`: the root, then its descendants breadth first; under a
    // shared Codex server, the subtrees of Codex terminal processes belong to their own sessions and are
    // left out. Empty when the index does not hold the root.
    static std::vector<const LiveProcess*> sessionFamily(const LiveProcess& root, const WorkloadIndex& index);

    // The newest signal of the process's own agent among the process and its session family; on equal
    // times the process itself wins. Nothing for a process without an agent label.
    static const AgentWallSignal* directAgentSignal(const LiveProcess& process, const WorkloadIndex& index,
                                                    const std::unordered_map<ProcessIdentity, AgentWallSignal>& signalTable);

    // Whether an agent-labelled process (a root, or the row folded from one) is an observed session.
    static bool isObservedAgentSession(const LiveProcess& process, const AgentSessionState& state,
                                       const WorkloadIndex& index);

    // The number of agent sessions of the current user among the agent roots.
    static int agentCount(const std::vector<const LiveProcess*>& roots, const AgentSessionState& state,
                          const WorkloadIndex& index);

    // One tile per agent row of the current user that is a session and not found gone; more memory first,
    // then the smaller pid. `snapshot` may be null (no pass yet); `now` is the current clock.
    static std::vector<AgentWallTile> wallTiles(const std::vector<LiveProcess>& agentRows,
                                                const LiveSnapshot* snapshot, const WorkloadIndex& index,
                                                const AgentSessionState& state, Date now);

    // The tiles' activities by process identity, the first tile winning on a repeated identity.
    static std::unordered_map<ProcessIdentity, AgentWallActivity> activities(const std::vector<AgentWallTile>& tiles);

    // The display name of the program the agent runs in: the nearest unlabelled ancestor inside an
    // application, else the nearest unlabelled ancestor that is not the init system.
    static std::optional<std::string> host(const LiveProcess& process, const WorkloadIndex& index);

    // "Nm" under an hour, "Nh Mm" under a day, "Nd Hh" beyond; nothing for a negative, non-finite or
    // unrepresentable duration.
    static std::optional<std::string> runningFor(std::optional<double> seconds);
};

} // namespace pv
