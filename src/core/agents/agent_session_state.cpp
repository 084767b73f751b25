/*
 * Decides when an agent's status signal is stored, parked, merged or dropped. A signal enters
 * through record, which passes it to accept when the snapshot lists its process and parks it
 * otherwise; reconcile later hands parked signals to the same accept. Each sampling pass ages out
 * old entries in retain, while presence checks replace the absent set and drop the links of
 * processes found gone. Signals are compared by their observation time, not their arrival, so late
 * delivery cannot undo newer news.
 */
#include "agents/agent_session_state.hpp"

#include "agents/agent_session_key.hpp"
#include "agents/agent_signal_limits.hpp"
#include "common/text.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

// Built from the same two fields that equality compares, so equal keys hash alike. A fixed value
// stands in when there is no session; should it collide with a real session's hash, the lookup
// only gets longer, because equality still tells the keys apart.
std::size_t std::hash<pv::PendingAgentSignalKey>::operator()(const pv::PendingAgentSignalKey& key) const noexcept {
    std::size_t h = std::hash<pv::ProcessIdentity>{}(key.process);
    const std::size_t s = key.session ? std::hash<std::string>{}(*key.session) : 0x51ed27u;
    h ^= s + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

namespace pv {
namespace {

bool isLive(const std::unordered_set<ProcessIdentity>& live, const ProcessIdentity& id) {
    return live.contains(id);
}

// Which of `wanted` the snapshot lists. The state asks about a handful of processes: looking each of a
// pass's thousands up in that handful costs far less than a set of every identity.
std::unordered_set<ProcessIdentity> liveAmong(const LiveSnapshot* snapshot,
                                              const std::unordered_set<ProcessIdentity>& wanted) {
    std::unordered_set<ProcessIdentity> out;
    // Without a snapshot the result is empty, so callers see every process they asked about as not
    // live.
    if (snapshot == nullptr || wanted.empty()) return out;
    for (const LiveProcess& p : snapshot->processes())
        if (wanted.contains(p.id())) out.insert(p.id());
    return out;
}

// The standard textual form of a UUID: 32 hexadecimal digits of either case in groups 8-4-4-4-12.
bool isUuidText(std::string_view text) {
    // With the length fixed at 36, the four dash positions leave exactly 32 places for digits. The
    // version and variant digits are not checked.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Once `table` holds more than `limit` plus the slack, removes its oldest signals until `limit` are left: one
// pass over a bounded table for every `trimSlack` new entries, so each signal costs a fixed amount.
template <class Table> void trimOldest(Table& table, std::size_t limit) {
    if (table.size() <= limit + agent_signal_limits::trimSlack) return;
    std::vector<typename Table::iterator> entries;
    entries.reserve(table.size());
    for (auto it = table.begin(); it != table.end(); ++it)
        entries.push_back(it);
    // The places before the cut are for the entries to remove, and nth_element moves the oldest
    // there without sorting the rest. With a limit of 100 and a slack of 20, the 121st entry
    // triggers a trim: the cut stands at 21 and 100 entries remain.
    const auto cut = entries.begin() + static_cast<std::ptrdiff_t>(table.size() - limit);
    std::nth_element(entries.begin(), cut, entries.end(), [](const auto& a, const auto& b) {
        return a->second.observedAt() < b->second.observedAt();
    });
    // Erasing from an unordered_map invalidates only the erased element's iterator, so the others
    // gathered above stay usable.
    for (auto it = entries.begin(); it != cut; ++it)
        table.erase(*it);
}

} // namespace

// A flag can only turn on here, so a merged change reports what any of its steps touched. A flag
// added to the struct must be merged here too, or combined changes lose it.
AgentStateChange& AgentStateChange::operator|=(const AgentStateChange& other) {
    agentSignals |= other.agentSignals;
    sharedCodexSignals |= other.sharedCodexSignals;
    codexSessionLinks |= other.codexSessionLinks;
    absentAgentProcesses |= other.absentAgentProcesses;
    dropAgentRows |= other.dropAgentRows;
    return *this;
}

// The controlling terminal alone separates the two kinds, so a Codex process is either a shared
// server or a Codex terminal, never both.
bool AgentSessionState::isSharedCodexServer(const LiveProcess& process) {
    return process.agent() == codexProvider && !process.hasControllingTerminal();
}

bool AgentSessionState::isCodexTerminal(const LiveProcess& process) {
    return process.agent() == codexProvider && process.hasControllingTerminal();
}

// A linear search. The result points into the snapshot and must not outlive it.
const LiveProcess* AgentSessionState::liveProcess(const LiveSnapshot* snapshot, const ProcessIdentity& id) {
    if (snapshot == nullptr) return nullptr;
    for (const LiveProcess& p : snapshot->processes())
        if (p.id() == id) return &p;
    return nullptr;
}

AgentStateChange AgentSessionState::record(const AgentWallSignal& signal, const LiveSnapshot* snapshot) {
    if (liveProcess(snapshot, signal.process()) != nullptr) return accept(signal, snapshot);

    // The session is part of the key, so two sessions of one shared server do not overwrite each
    // other while they wait.
    const PendingAgentSignalKey key{signal.process(), signal.sessionKey};
    if (const auto parked = pendingAgentSignals.find(key); parked != pendingAgentSignals.end()) {
        // An older arrival is ignored; one with the same time still replaces the parked signal.
        if (signal.observedAt() < parked->second.observedAt()) return {};
        parked->second = signal.carryingForward(parked->second);
    } else {
        pendingAgentSignals.emplace(key, signal);
    }
    trimParked();
    return {}; // parked signals are not shown anywhere
}

void AgentSessionState::trimParked() {
    // Trimmed after every insertion, so at most one entry is over: the oldest parked signal gives way, which
    // may be the new one. One look at 257 entries, whatever was parked before.
    if (pendingAgentSignals.size() <= parkedLimit) return;
    auto oldest = pendingAgentSignals.begin();
    for (auto it = std::next(oldest); it != pendingAgentSignals.end(); ++it)
        if (it->second.observedAt() < oldest->second.observedAt()) oldest = it;
    pendingAgentSignals.erase(oldest);
}

// One signal may be stored twice: under its session key when a shared Codex server sent it, and
// under its process. The snapshot is searched again here, and when it does not list the process
// only the process table is considered.
AgentStateChange AgentSessionState::accept(const AgentWallSignal& signal, const LiveSnapshot* snapshot) {
    AgentStateChange change;
    const LiveProcess* process = liveProcess(snapshot, signal.process());
    if (signal.provider() == codexProvider && signal.sessionKey && process != nullptr &&
        isSharedCodexServer(*process)) {
        const auto stored = sharedCodexSignals.find(*signal.sessionKey);
        if (stored != sharedCodexSignals.end()) {
            // An older event of a session must not undo a newer one, even through the process entry.
            if (signal.observedAt() < stored->second.observedAt()) return change;
            stored->second = signal.carryingForward(stored->second);
        } else {
            sharedCodexSignals.emplace(*signal.sessionKey, signal);
            trimOldest(sharedCodexSignals, agent_signal_limits::sharedSessions);
        }
        change.sharedCodexSignals = true;
    }

    // The sessions of a shared server compete for this single entry. If session B reported at time
    // 12 and session A's event of time 10 arrives afterwards, A's own entry above may change while
    // this one stays with B.
    const auto stored = agentSignals.find(signal.process());
    if (stored != agentSignals.end()) {
        if (signal.observedAt() >= stored->second.observedAt()) {
            stored->second = signal.carryingForward(stored->second);
            change.agentSignals = true;
        }
    } else {
        agentSignals.emplace(signal.process(), signal);
        trimOldest(agentSignals, agent_signal_limits::storedSignals);
        change.agentSignals = true;
    }
    // Stays false when both tables turned the signal down, so a stale event costs no rebuilding of
    // rows.
    change.dropAgentRows = change.agentSignals || change.sharedCodexSignals;
    return change;
}

AgentStateChange AgentSessionState::reconcile(const LiveSnapshot* snapshot, Date now) {
    // Nothing parked: nothing to hand over, and no need to list the pass's thousands of identities.
    if (pendingAgentSignals.empty()) return {};
    std::unordered_set<ProcessIdentity> asked;
    for (const auto& entry : pendingAgentSignals)
        asked.insert(entry.first.process);
    const auto live = liveAmong(snapshot, asked);
    std::vector<AgentWallSignal> ready;
    for (auto it = pendingAgentSignals.begin(); it != pendingAgentSignals.end();) {
        // An age of 119 s is still young and one of 120 s is not.
        const bool young = now.since(it->second.observedAt()) < parkedLifetimeSeconds;
        // A sampled process always takes its signal out of the queue, but only a young signal is
        // handed on. One whose process is still not sampled waits until it is too old.
        if (isLive(live, it->first.process)) {
            if (young) ready.push_back(it->second);
            it = pendingAgentSignals.erase(it);
        } else if (!young) {
            it = pendingAgentSignals.erase(it);
        } else {
            ++it;
        }
    }
    AgentStateChange change;
    // The signals come out of the map in no particular order. That does no harm, because accept
    // compares times and an older one cannot displace a newer one.
    for (const AgentWallSignal& signal : ready)
        change |= accept(signal, snapshot);
    return change;
}

AgentStateChange AgentSessionState::retain(const LiveSnapshot& snapshot) {
    const Date t = snapshot.date();
    // Gathers the processes of all three tables tested for liveness below, so that one walk
    // through the snapshot answers for them together.
    std::unordered_set<ProcessIdentity> asked(absentAgentProcesses);
    for (const auto& entry : agentSignals)
        asked.insert(entry.first);
    for (const auto& entry : sharedCodexSignals)
        asked.insert(entry.second.process());
    const auto live = liveAmong(&snapshot, asked);
    AgentStateChange change;

    // A live process keeps its signal at any age. One missing from the pass loses it at 300 s.
    change.agentSignals = std::erase_if(agentSignals, [&](const auto& entry) {
        return !isLive(live, entry.first) && !(t.since(entry.second.observedAt()) < vanishedSignalSeconds);
    }) > 0;

    change.sharedCodexSignals = std::erase_if(sharedCodexSignals, [&](const auto& entry) {
        const double age = t.since(entry.second.observedAt());
        // A session signal 3600 s old stays while its server is listed and goes in the first pass
        // that no longer lists the server; at 86400 s it goes in either case.
        const bool keep = (isLive(live, entry.second.process()) && age < sharedSessionSeconds) ||
                          age < vanishedSignalSeconds;
        return !keep;
    }) > 0;

    // Must come before the absent set is thinned out below, which removes the very entries that
    // mark these links as dead. A process that is merely unlisted, without having been found
    // absent, keeps its link.
    change.codexSessionLinks = std::erase_if(codexSessionLinks, [&](const auto& entry) {
        return absentAgentProcesses.contains(entry.first);
    }) > 0;

    // Once a pass no longer lists an exited process, it is simply not there; the absent set only bridges
    // the time between a presence check and the next pass.
    change.absentAgentProcesses = std::erase_if(absentAgentProcesses, [&](const ProcessIdentity& id) {
        return !isLive(live, id);
    }) > 0;
    // Set even when nothing was removed, since a new snapshot can change the rows by itself.
    change.dropAgentRows = true;
    return change;
}

std::vector<ProcessIdentity> AgentSessionState::parkedProcessesToProbe(Date now) const {
    std::vector<ProcessIdentity> out;
    // The age test matches the one in reconcile, so no process is probed for a signal that would
    // be dropped anyway. Several sessions may wait under one process, which is listed once.
    for (const auto& [key, signal] : pendingAgentSignals)
        if (now.since(signal.observedAt()) < parkedLifetimeSeconds &&
            std::find(out.begin(), out.end(), key.process) == out.end())
            out.push_back(key.process);
    return out;
}

std::vector<ProcessIdentity> AgentSessionState::presenceCandidates(const std::vector<LiveProcess>& agentRows) const {
    std::vector<ProcessIdentity> out;
    // The set only filters duplicates; the vector keeps the rows' order, followed by linked
    // processes not already among them.
    std::unordered_set<ProcessIdentity> seen;
    for (const LiveProcess& row : agentRows)
        if (seen.insert(row.id()).second) out.push_back(row.id());
    for (const auto& [process, key] : codexSessionLinks)
        if (seen.insert(process).second) out.push_back(process);
    return out;
}

AgentStateChange AgentSessionState::applyPresence(std::unordered_set<ProcessIdentity> gone) {
    AgentStateChange change;
    // The new set replaces the old one instead of joining it, so a process missing from it counts
    // as present again.
    if (gone != absentAgentProcesses) {
        absentAgentProcesses = std::move(gone);
        change.absentAgentProcesses = true;
        change.dropAgentRows = true;
    }
    // Runs after the set is stored, because it reads that set, and also when the set is unchanged,
    // because a link may have been made since the last check.
    change |= pruneAbsentLinks();
    return change;
}

AgentStateChange AgentSessionState::pruneAbsentLinks() {
    AgentStateChange change;
    change.codexSessionLinks = std::erase_if(codexSessionLinks, [&](const auto& entry) {
        return absentAgentProcesses.contains(entry.first);
    }) > 0;
    return change;
}

bool AgentSessionState::updateActivities(std::unordered_map<ProcessIdentity, AgentWallActivity> activities) {
    // Compares whole maps, so a tile that appears or leaves counts as a difference too.
    if (activities == lastAgentActivities) return false;
    lastAgentActivities = std::move(activities);
    return true;
}

// The text is checked first, then the process, then conflicts, and the first failure supplies the
// message. The change may carry a flag even on refusal, because dead links are pruned before the
// conflict check; the caller must heed it in both cases.
std::optional<std::string_view> AgentSessionState::linkCodexSession(std::string_view typed,
                                                                    const ProcessIdentity& target,
                                                                    const LiveSnapshot* snapshot,
                                                                    AgentStateChange& change) {
    // The digest depends on every byte, so the same ID typed in capitals or with a space around it
    // would otherwise give a different key.
    const std::string identifier = text::lowercased(text::trimmed(typed));
    if (!isUuidText(identifier)) return linkInvalidText;
    const std::optional<std::string> key = AgentSessionKey::make(identifier);
    if (!key) return linkInvalidText;

    const LiveProcess* process = liveProcess(snapshot, target);
    if (process == nullptr || !isCodexTerminal(*process)) return linkGoneText;

    // Clears links of processes already found gone, so that a session last linked to a closed
    // terminal can be linked again.
    change |= pruneAbsentLinks();
    // The target's own entry is exempt, so linking a terminal again to the same session succeeds.
    for (const auto& [linked, linkedKey] : codexSessionLinks)
        if (linkedKey == *key && !(linked == target)) return linkTakenText;

    // Replaces any earlier link of this terminal: a terminal has one session at most.
    codexSessionLinks[target] = *key;
    change.codexSessionLinks = true;
    return std::nullopt;
}

AgentStateChange AgentSessionState::removeCodexSessionLink(const ProcessIdentity& target) {
    AgentStateChange change;
    if (codexSessionLinks.erase(target) == 0) return change;
    change.codexSessionLinks = true;
    // A linked session's end hid the terminal: without the link it may be a session again.
    change.dropAgentRows = true;
    return change;
}

} // namespace pv
