/*
 * Decides which agent processes count as sessions and builds the wall tiles that describe them.
 * For each row, wallTiles picks a signal, asks isObservedAgentSession whether the process is
 * shown, and then fills in host, workspace, running time and activity. A signal from the process
 * or its family comes first, and a manual Codex link is followed only when there is none. That
 * choice is made in both functions and must stay the same in both. The session state, snapshot and
 * index are only read.
 */
#include "agents/agent_sessions.hpp"

#include "common/path_name.hpp"
#include "common/text.hpp"
#include "knowledge/process_understanding_texts.hpp"
#include "process/process_understanding.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pv {
namespace {

const std::optional<std::string>& labelOf(const LiveProcess& p) {
    return p.agent();
}

bool isSystemHost(std::string_view name) {
    return std::find(AgentSessions::systemHostNames.begin(), AgentSessions::systemHostNames.end(), name) !=
           AgentSessions::systemHostNames.end();
}

// An agent-less process has an empty optional, which compares unequal, so it is not Codex.
bool isCodex(const std::optional<std::string>& label) {
    return label == AgentSessionState::codexProvider;
}

} // namespace

std::string AgentWallTile::evidenceSummary() const {
    if (lastEvent) {
        // An event is on record but says nothing about the present: a session start has its own
        // text, and any other event is described as expired.
        if (activity == AgentWallActivity::unavailable)
            return std::string(*lastEvent == agent_event::sessionStart ? evidenceSessionStart : evidenceExpired);
        return std::string(evidenceLastHookPrefix) + *lastEvent;
    }
    // The link is tested before the shared server, so a linked terminal reads as linked and
    // waiting even when a shared server has reported.
    if (AgentSessionState::isCodexTerminal(process)) {
        if (isSessionLinked) return std::string(evidenceLinkedWaiting);
        if (sharedHostHookSeen) return std::string(evidenceSharedServer);
        return std::string(evidenceNoLinkedHook);
    }
    return std::string(evidenceNoHook);
}

std::vector<const LiveProcess*> AgentSessions::sessionFamily(const LiveProcess& root, const WorkloadIndex& index) {
    std::vector<const LiveProcess*> family = index.descendants(root.id());
    if (!AgentSessionState::isSharedCodexServer(root)) return family;
    // A Codex terminal under a shared server is a session of its own, with its own subtree.
    std::erase_if(family, [&](const LiveProcess* member) {
        // With a server, a Codex terminal below it and a shell below that, the terminal goes by
        // this test and the shell by the search through its ancestors.
        if (AgentSessionState::isCodexTerminal(*member)) return true;
        for (const LiveProcess* ancestor : index.ancestors(*member))
            if (AgentSessionState::isCodexTerminal(*ancestor)) return true;
        return false;
    });
    return family;
}

// Finds the newest signal sent by the process or a member of its family. The result points into
// the table and holds only until that entry is removed.
const AgentWallSignal* AgentSessions::directAgentSignal(
    const LiveProcess& process, const WorkloadIndex& index,
    const std::unordered_map<ProcessIdentity, AgentWallSignal>& signalTable) {
    const auto& label = labelOf(process);
    if (!label || signalTable.empty()) return nullptr;
    const AgentWallSignal* best = nullptr;
    auto consider = [&](const ProcessIdentity& id) {
        const auto found = signalTable.find(id);
        // The provider must match the label, so a different agent running inside this family does
        // not lend its status to it.
        if (found == signalTable.end() || found->second.provider() != *label) return;
        // Strictly later only, so the earlier candidate keeps a tie.
        if (best == nullptr || found->second.observedAt() > best->observedAt()) best = &found->second;
    };
    // The process goes first, so at equal times its own signal wins over a descendant's.
    consider(process.id());
    for (const LiveProcess* member : sessionFamily(process, index))
        consider(member->id());
    return best;
}

bool AgentSessions::isObservedAgentSession(const LiveProcess& process, const AgentSessionState& state,
                                           const WorkloadIndex& index) {
    if (process.isSuspended()) return false;
    if (state.absentAgentProcesses.contains(process.id())) return false;
    const auto& label = labelOf(process);
    // An agent started by another kind of agent belongs to that agent.
    for (const LiveProcess* ancestor : index.ancestors(process.id()))
        if (ancestor->agent() && ancestor->agent() != label) return false;

    const AgentWallSignal* direct = directAgentSignal(process, index, state.agentSignals);
    const AgentWallSignal* signal = direct;
    // The link is a fallback only: a direct signal takes precedence even when the linked session's
    // signal is newer.
    if (signal == nullptr) {
        if (const auto link = state.codexSessionLinks.find(process.id()); link != state.codexSessionLinks.end())
            if (const auto shared = state.sharedCodexSignals.find(link->second);
                shared != state.sharedCodexSignals.end())
                signal = &shared->second;
    }
    // Hides an ended session although its process may still be running. This holds for a signal
    // found through a link as well.
    if (signal != nullptr && signal->event() == agent_event::sessionEnd) return false;
    // A shared server's sessions are shown through their terminal processes and links.
    if (AgentSessionState::isSharedCodexServer(process)) return false;
    // A terminal agent is shown without any signal, so hooks are not needed for it to appear. The
    // test below looks at the direct signal, so a link cannot bring in a background agent.
    if (process.hasControllingTerminal()) return true;
    // A background agent counts only once its own hook has reported.
    return direct != nullptr;
}

int AgentSessions::agentCount(const std::vector<const LiveProcess*>& roots, const AgentSessionState& state,
                              const WorkloadIndex& index) {
    int count = 0;
    // The same two conditions admit a row in wallTiles, so a change to one place belongs in the
    // other.
    for (const LiveProcess* root : roots)
        if (root->isUserProcess() && isObservedAgentSession(*root, state, index)) ++count;
    return count;
}

std::optional<std::string> AgentSessions::host(const LiveProcess& process, const WorkloadIndex& index) {
    const auto ancestors = index.ancestors(process.id());
    // An application anywhere among the ancestors wins over a plain process. For an agent under a
    // shell under a terminal application, the application is named, not the shell. Only when there
    // is none does the second loop look for a process that is neither an agent nor a listed system
    // host.
    for (const LiveProcess* a : ancestors)
        if (!a->agent() && a->appPath()) return a->appDisplayName();
    for (const LiveProcess* a : ancestors)
        if (!a->agent() && !isSystemHost(a->name()))
            return a->appPath() ? a->appDisplayName() : a->name();
    return std::nullopt;
}

std::optional<std::string> AgentSessions::runningFor(std::optional<double> seconds) {
    // The upper bound is 2 to the power 63, the first value a signed 64-bit integer cannot hold;
    // converting it would be undefined behaviour.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds >= 9223372036854775808.0)
        return std::nullopt;
    const auto s = static_cast<std::int64_t>(*seconds); // drops any fraction
    // Units are cut off, not rounded: 59 s gives "0m", 5400 s "1h 30m" and 90000 s "1d 1h".
    if (s < 3600) return fmt::format("{}m", s / 60);
    if (s < 86400) return fmt::format("{}h {}m", s / 3600, (s % 3600) / 60);
    return fmt::format("{}d {}h", s / 86400, (s % 86400) / 3600);
}

std::unordered_map<ProcessIdentity, AgentWallActivity> AgentSessions::activities(
    const std::vector<AgentWallTile>& tiles) {
    std::unordered_map<ProcessIdentity, AgentWallActivity> out;
    for (const AgentWallTile& tile : tiles)
        out.emplace(tile.id(), tile.activity); // emplace keeps the first
    return out;
}

std::vector<AgentWallTile> AgentSessions::wallTiles(const std::vector<LiveProcess>& agentRows,
                                                    const LiveSnapshot* snapshot, const WorkloadIndex& index,
                                                    const AgentSessionState& state, Date now) {
    // Spares a search of the whole snapshot for each row. The pointers refer into the snapshot and
    // are used only during this call.
    std::unordered_map<ProcessIdentity, const LiveProcess*> byIdentity;
    if (snapshot != nullptr) {
        byIdentity.reserve(snapshot->processes().size());
        for (const LiveProcess& p : snapshot->processes())
            byIdentity.emplace(p.id(), &p);
    }

    // Decided once per read: has a shared Codex server reported within the work window?
    bool sharedServerReported = false;
    for (const auto& [id, signal] : state.agentSignals) {
        if (signal.provider() != AgentSessionState::codexProvider) continue;
        const double age = now.since(signal.observedAt());
        // A signal dated later than now has a negative age and does not count.
        if (!(age >= 0 && age <= agentWorkWindowSeconds)) continue;
        const auto found = byIdentity.find(signal.process());
        if (found != byIdentity.end() && AgentSessionState::isSharedCodexServer(*found->second)) {
            sharedServerReported = true;
            break;
        }
    }

    // Running time is measured up to the snapshot's date, while signal ages below are measured up
    // to now.
    const Date runningReference = snapshot != nullptr ? snapshot->date() : now;
    std::vector<AgentWallTile> tiles;
    for (const LiveProcess& row : agentRows) {
        if (!row.isUserProcess() || state.absentAgentProcesses.contains(row.id())) continue;
        const auto found = byIdentity.find(row.id());
        // The session tests and the host use the snapshot's copy when it has one; the tile itself
        // is built from the row.
        const LiveProcess& base = found != byIdentity.end() ? *found->second : row;

        const AgentWallSignal* direct = directAgentSignal(base, index, state.agentSignals);
        const auto link = state.codexSessionLinks.find(base.id());
        const bool linked = link != state.codexSessionLinks.end();
        const AgentWallSignal* signal = direct;
        // Must follow the same fallback as isObservedAgentSession, or a tile could show a
        // different signal from the one that admitted it.
        if (signal == nullptr && linked)
            if (const auto shared = state.sharedCodexSignals.find(link->second);
                shared != state.sharedCodexSignals.end())
                signal = &shared->second;

        if (!isObservedAgentSession(base, state, index)) continue;

        AgentWallTile tile(row);
        tile.host = host(base, index);
        // The signal's workspace takes precedence over the directory. Failing that, a directory
        // such as /home/me/project gives "project", while an empty one or the root sets nothing.
        if (signal != nullptr && signal->workspace) {
            tile.workspace = signal->workspace;
        } else if (!row.directory().empty() && row.directory() != "/") {
            tile.workspace = text::shownText(lastPathComponent(row.directory()));
        }
        tile.runningFor = runningFor(ProcessUnderstandingTexts::duration(row.id(), runningReference));
        // Without a signal these fields keep the values the tile was constructed with.
        if (signal != nullptr) {
            tile.activity = resolveAgentWallActivity(signal->event(), now.since(signal->observedAt()));
            tile.taskLabel = signal->taskLabel;
            tile.taskObservedAt = signal->taskObservedAt;
            tile.lastEvent = signal->event();
            tile.lastEventAt = signal->observedAt();
        }
        tile.sharedHostHookSeen = isCodex(row.agent()) && signal == nullptr && sharedServerReported;
        // Looks at the direct signal only, so a terminal that shows a linked session can still be
        // linked to another one.
        tile.allowsSessionLink = isCodex(row.agent()) && row.hasControllingTerminal() && direct == nullptr;
        tile.isSessionLinked = linked;
        tiles.push_back(std::move(tile));
    }
    // Largest memory first, then the lower pid, so tiles of equal size do not swap places between
    // reads.
    std::stable_sort(tiles.begin(), tiles.end(), [](const AgentWallTile& a, const AgentWallTile& b) {
        if (a.process.memory() != b.process.memory()) return a.process.memory() > b.process.memory();
        return a.process.id().pid < b.process.id().pid;
    });
    return tiles;
}

} // namespace pv
