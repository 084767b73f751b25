// The agent half of the live model: agent status messages from the session bus, parked until their process
// is sampled, the presence check every two seconds, and the sessions and tiles the agent views read.

#include "live/model/live_view_model.hpp"

#include "desktop/agent_signal_listener.hpp"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace pv {

void LiveViewModel::applyAgentChange(const AgentStateChange& change) {
    if (change.dropAgentRows) state_.rowMemo.drop(LivePage::agents);
    if (change.agentSignals) emit agentSignalsChanged();
    if (change.sharedCodexSignals) emit sharedCodexSignalsChanged();
    if (change.codexSessionLinks) emit codexSessionLinksChanged();
    if (change.absentAgentProcesses) emit absentAgentProcessesChanged();
    // A message may have been parked, which changes nothing shown yet but is for the check to look after.
    wakeAgentPresence();
}

void LiveViewModel::retainAgentState() {
    if (!state_.snapshot) return;
    applyAgentChange(state_.agents.retain(*state_.snapshot));
}

void LiveViewModel::startAgentMonitoring() {
    if (agentPresenceTimer_ != nullptr) return;
    if (services_.agentSignalBus) {
        // Messages are recorded from a turn of their own, never inside the bus dispatch, and all that arrived
        // meanwhile in one go: a flood of them announces its changes once per turn, not once per message, so
        // the views redraw at the pace of the event loop whatever the pace of the senders.
        auto heard = std::make_shared<std::vector<AgentWallSignal>>();
        agentListener_ = new AgentSignalListener(
            *services_.agentSignalBus,
            [this, heard](const AgentWallSignal& signal) {
                if (heard->empty())
                    QMetaObject::invokeMethod(
                        this,
                        [this, heard] {
                            std::vector<AgentWallSignal> batch;
                            batch.swap(*heard);
                            const LiveSnapshot* snapshot = state_.snapshot ? &*state_.snapshot : nullptr;
                            AgentStateChange change;
                            for (const AgentWallSignal& s : batch)
                                change |= state_.agents.record(s, snapshot);
                            applyAgentChange(change);
                        },
                        Qt::QueuedConnection);
                heard->push_back(signal);
            },
            this);
    }
    agentPresenceTimer_ = new QTimer(this);
    agentPresenceTimer_->setObjectName(QStringLiteral("agentPresence"));
    agentPresenceTimer_->setSingleShot(true);
    agentPresenceTimer_->setInterval(services_.agentPresencePeriod);
    connect(agentPresenceTimer_, &QTimer::timeout, this, &LiveViewModel::scheduleAgentPresenceCheck);
    // The first check runs at once; each next one a period after the previous one ended.
    scheduleAgentPresenceCheck();
}

void LiveViewModel::scheduleAgentPresenceCheck() {
    checkAgentPresence([this, timer = QPointer<QTimer>(agentPresenceTimer_)] {
        if (!timer) return;
        // With no agent known, parked or running, a check finds nothing and changes nothing until a pass or
        // a status message brings one, as on most machines most of the time: the timer rests until then
        // instead of waking the program every two seconds.
        if (agentPresenceIdle()) {
            agentPresenceResting_ = true;
            return;
        }
        timer->start();
    });
}

bool LiveViewModel::agentPresenceIdle() {
    const AgentSessionState& agents = state_.agents;
    if (!agents.agentSignals.empty() || !agents.sharedCodexSignals.empty() || !agents.codexSessionLinks.empty() ||
        !agents.pendingAgentSignals.empty() || !agents.absentAgentProcesses.empty() ||
        !agents.lastAgentActivities.empty())
        return false;
    rows(LivePage::agents);
    const auto& built = state_.rowMemo.builtAgentRows();
    return built && built->empty();
}

void LiveViewModel::wakeAgentPresence() {
    if (!agentPresenceResting_ || agentPresenceIdle()) return;
    agentPresenceResting_ = false;
    agentPresenceTimer_->start();
}

bool LiveViewModel::hearingAgentSignals() const {
    return agentListener_ && agentListener_->listening();
}

void LiveViewModel::recordAgentSignal(const AgentWallSignal& signal) {
    applyAgentChange(state_.agents.record(signal, state_.snapshot ? &*state_.snapshot : nullptr));
}

void LiveViewModel::checkAgentPresence(std::function<void()> done) {
    const auto parked = state_.agents.parkedProcessesToProbe(services_.clock->now());
    if (parked.empty() || paused() || state_.review || state_.performingAction || !refreshPass) {
        findGoneAgents(std::move(done));
        return;
    }
    auto* probe = new QFutureWatcher<bool>(this);
    connect(probe, &QFutureWatcherBase::finished, this, [this, probe, done] {
        probe->deleteLater();
        if (!probe->result()) {
            findGoneAgents(done);
            return;
        }
        // One of them runs now: an early pass samples it, and publishing the pass hands its signal over.
        auto* pass = new QFutureWatcher<void>(this);
        connect(pass, &QFutureWatcherBase::finished, this, [this, pass, done] {
            pass->deleteLater();
            findGoneAgents(done);
        });
        pass->setFuture(refreshPass(state_.visibleSurfaces.empty()));
    });
    probe->setFuture(QtConcurrent::run([parked, inspect = services_.inspectPresence] {
        for (const ProcessIdentity& id : parked)
            if (inspect(id) == ProcessPresence::observed) return true;
        return false;
    }));
}

void LiveViewModel::findGoneAgents(std::function<void()> done) {
    state_.rowMemo.drop(LivePage::agents);
    rows(LivePage::agents);
    const auto candidates = state_.agents.presenceCandidates(*state_.rowMemo.builtAgentRows());
    const auto conclude = [this, done](std::unordered_set<ProcessIdentity> gone) {
        applyAgentChange(state_.agents.applyPresence(std::move(gone)));
        if (state_.agents.updateActivities(AgentSessions::activities(agentWallTiles()))) {
            state_.rowMemo.drop(LivePage::agents);
            emit agentActivitiesChanged();
        }
        if (done) done();
    };
    // With no agent process to look for, as on most machines most of the time, there is nothing to wait
    // for: no worker is woken every two seconds to find that out.
    if (candidates.empty()) {
        conclude({});
        return;
    }
    auto* probe = new QFutureWatcher<std::unordered_set<ProcessIdentity>>(this);
    connect(probe, &QFutureWatcherBase::finished, this, [probe, conclude] {
        probe->deleteLater();
        // Signals may have arrived and passes published meanwhile: the state is read as it stands now.
        conclude(probe->result());
    });
    probe->setFuture(QtConcurrent::run([candidates, inspect = services_.inspectPresence] {
        // A process whose presence cannot be told is treated as present.
        std::unordered_set<ProcessIdentity> gone;
        for (const ProcessIdentity& id : candidates)
            if (inspect(id) == ProcessPresence::gone) gone.insert(id);
        return gone;
    }));
}

std::vector<AgentWallTile> LiveViewModel::agentWallTiles() {
    rows(LivePage::agents);
    return AgentSessions::wallTiles(*state_.rowMemo.builtAgentRows(), state_.snapshot ? &*state_.snapshot : nullptr,
                                    state_.index, state_.agents, services_.clock->now());
}

int LiveViewModel::agentCount() {
    std::vector<const LiveProcess*> roots;
    for (const LiveProcess& root : state_.rowMemo.agentRoots(state_.index))
        roots.push_back(&root);
    return AgentSessions::agentCount(roots, state_.agents, state_.index);
}

std::optional<QString> LiveViewModel::linkCodexSession(const QString& typed, const ProcessIdentity& target) {
    AgentStateChange change;
    const auto message = state_.agents.linkCodexSession(typed.toStdString(), target,
                                                        state_.snapshot ? &*state_.snapshot : nullptr, change);
    applyAgentChange(change);
    if (message) return QString::fromUtf8(message->data(), static_cast<qsizetype>(message->size()));
    return std::nullopt;
}

void LiveViewModel::removeCodexSessionLink(const ProcessIdentity& target) {
    applyAgentChange(state_.agents.removeCodexSessionLink(target));
}

} // namespace pv
