#pragma once

// What the running application knows about coding agents: the newest status signal per agent process and
// per shared Codex session, signals parked until their process is sampled, manual Codex session links and
// the agent processes found gone. Lives in memory only and is rebuilt from new hook events after a
// relaunch. Not thread-safe: one owner (the live model, on the GUI thread) calls every operation.

#include "agents/agent_wall_activity.hpp"
#include "agents/agent_wall_signal.hpp"
#include "common/date.hpp"
#include "process/process_identity.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pv {

// Where a parked signal waits: one process may park one signal per session key, plus one without a key.
struct PendingAgentSignalKey {
    ProcessIdentity process;
    std::optional<std::string> session;

    friend bool operator==(const PendingAgentSignalKey&, const PendingAgentSignalKey&) = default;
};

} // namespace pv

template <> struct std::hash<pv::PendingAgentSignalKey> {
    std::size_t operator()(const pv::PendingAgentSignalKey& key) const noexcept;
};

namespace pv {

// Which members an operation changed, so the owner announces exactly those and drops the memoised rows of
// the agent sessions page when asked.
struct AgentStateChange {
    bool agentSignals = false;
    bool sharedCodexSignals = false;
    bool codexSessionLinks = false;
    bool absentAgentProcesses = false;
    bool dropAgentRows = false;

    AgentStateChange& operator|=(const AgentStateChange& other);
    friend bool operator==(const AgentStateChange&, const AgentStateChange&) = default;
};

class AgentSessionState {
public:
    // A parked signal is handed over only while younger than this: an agent whose process still has not
    // been sampled two minutes after its event is unlikely to be the process the event named.
    static constexpr double parkedLifetimeSeconds = 120;
    static constexpr std::size_t parkedLimit = 256;
    // How long the signal of a vanished process is kept, so a short gap in sampling loses nothing.
    static constexpr double vanishedSignalSeconds = 300;
    // How long a shared Codex server's session signal is kept while the server lives: its sessions may sit
    // idle for a working day.
    static constexpr double sharedSessionSeconds = 86400;

    static constexpr std::string_view codexProvider = "Codex";

    // Texts of a refused manual link.
    static constexpr std::string_view linkInvalidText = "Enter the full session ID shown by this Codex terminal.";
    static constexpr std::string_view linkGoneText = "This Codex terminal is no longer running.";
    static constexpr std::string_view linkTakenText = "This session is already linked to another terminal.";

    // The newest accepted signal per agent process (for a shared Codex server: of any of its sessions).
    std::unordered_map<ProcessIdentity, AgentWallSignal> agentSignals;
    // Per Codex session key, the newest signal a shared Codex server sent for that session.
    std::unordered_map<std::string, AgentWallSignal> sharedCodexSignals;
    // Manual links from a Codex terminal process to a session key.
    std::unordered_map<ProcessIdentity, std::string> codexSessionLinks;
    // Signals whose process was not sampled when they arrived.
    std::unordered_map<PendingAgentSignalKey, AgentWallSignal> pendingAgentSignals;
    // Agent processes that the presence check found gone since the last sampling pass.
    std::unordered_set<ProcessIdentity> absentAgentProcesses;
    // The activity of every wall tile as of the last presence check.
    std::unordered_map<ProcessIdentity, AgentWallActivity> lastAgentActivities;

    // A shared Codex server carries several sessions and has no terminal of its own.
    static bool isSharedCodexServer(const LiveProcess& process);
    static bool isCodexTerminal(const LiveProcess& process);

    // Intake of one decoded signal: stored at once when its process is in the snapshot, else parked.
    AgentStateChange record(const AgentWallSignal& signal, const LiveSnapshot* snapshot);

    // Stores one signal whose process is sampled, unless an equal-keyed newer one is already stored.
    AgentStateChange accept(const AgentWallSignal& signal, const LiveSnapshot* snapshot);

    // Hands parked signals over to a newly published snapshot; drops those 120 s old or more.
    AgentStateChange reconcile(const LiveSnapshot* snapshot, Date now);

    // The retention rules of one sampling pass, against the new snapshot's date.
    AgentStateChange retain(const LiveSnapshot& snapshot);

    // The processes of parked signals still young enough to be handed over; the presence check probes them
    // and asks for an early pass when one has started.
    std::vector<ProcessIdentity> parkedProcessesToProbe(Date now) const;

    // Whose presence the check probes: the agent rows' processes and every manually linked process.
    std::vector<ProcessIdentity> presenceCandidates(const std::vector<LiveProcess>& agentRows) const;

    // Takes the set of candidates found gone: replaces the absent set when it differs and drops the links
    // of gone processes.
    AgentStateChange applyPresence(std::unordered_set<ProcessIdentity> gone);

    // Records the activities of the current wall tiles; true when they differ from the last ones, so every
    // agent view must redraw even though no signal arrived (a work event ageing past 300 s).
    bool updateActivities(std::unordered_map<ProcessIdentity, AgentWallActivity> activities);

    // Links a Codex terminal process to the session the user typed. Nothing on success, else the message.
    std::optional<std::string_view> linkCodexSession(std::string_view typed, const ProcessIdentity& target,
                                                     const LiveSnapshot* snapshot, AgentStateChange& change);

    // Removes the manual link of a terminal, when it has one; the session test and the tile follow the
    // terminal's own signals again.
    AgentStateChange removeCodexSessionLink(const ProcessIdentity& target);

    // A process of the snapshot with this identity, or null.
    static const LiveProcess* liveProcess(const LiveSnapshot* snapshot, const ProcessIdentity& id);

private:
    AgentStateChange pruneAbsentLinks();
    void trimParked();
};

} // namespace pv
