// The sampling loop and the refresh pass: the one place that samples the process table for the whole
// program and turns each snapshot into what the pages, the evidence and the load alerts read.

#include "common/clock.hpp"
#include "desktop/local_input_monitor.hpp"
#include "live/journal_mark.hpp"
#include "live/model/live_view_model.hpp"
#include "live/refresh_cadence.hpp"
#include "tasks/future_steps.hpp"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace pv {
namespace {

std::chrono::milliseconds milliseconds(double seconds) {
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// A memory history point is drawn only with a usable headroom ratio.
std::optional<double> usedFraction(const LiveSnapshot& snapshot) {
    const auto& ratio = snapshot.system().memoryHeadroomRatio;
    if (!ratio || !std::isfinite(*ratio) || *ratio < 0 || *ratio > 1) return std::nullopt;
    return 1 - *ratio;
}

constexpr double memoryHistorySeconds = 300;
// The longest gap the per-process memory history bridges: background passes come every 30 s.
constexpr double backgroundMemoryGap = 65;
constexpr double foregroundMemoryGap = 30;
// From this many processes a replaced snapshot is freed on a worker.
constexpr std::size_t freeOnWorkerFrom = 1000;

// The app probe's and the trust question's threads. Never destroyed, so nothing waits on them: a quit must
// not wait for an application or a desktop service that does not answer (Qt waits for its global pool's
// work when the application object goes). Each holds the reader by a shared pointer.
QThreadPool& probePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}

} // namespace

// One refresh pass in flight: what its steps hand on to each other.
struct LiveViewModel::Pass {
    bool background = false;
    QPromise<void> promise;
    std::optional<LiveSnapshot> snapshot;
    std::uint64_t generation = 0;
    std::optional<AppProbeTarget> target;
    // The probe this pass publishes, with the generation and target it was started under (it may have been
    // started by an earlier pass).
    std::optional<AppResponseProbe> probe;
    std::uint64_t probeGeneration = 0;
    std::optional<AppProbeTarget> probeTarget;
    JournalMark journalBefore;
    // Made by the worker of the exit check: the exits it confirmed and the pass's evidence sample.
    std::vector<ProcessIdentity> gone;
    SystemSample evidence;
    std::optional<WorkloadIndex> index;
    // The processes whose memory series the pass extends, ranked on the worker.
    std::vector<const LiveProcess*> largest;
    // The listed pages' rows of the new snapshot, worked out on the worker under the search, order and owner
    // filter of the pass's start; taken at publishing only when those still stand.
    std::optional<PageRowMemo> rows;
    std::string search;
    ProcessSortOrder sortOrder;
    bool includeSystem = false;
    ProcessGrouping grouping = ProcessGrouping::none;
    Date rowClock;
};

struct LiveViewModel::ProbeRun {
    QFuture<std::optional<AppResponseProbe>> future;
    std::uint64_t generation = 0;
    std::optional<AppProbeTarget> target;
    // On the monotonic clock.
    double startedAt = 0;
};

void LiveViewModel::start() {
    if (started()) return;
    updateHeartbeat();
    if (!inputMonitor_ && LocalInputMonitor::platformStampsUptime()) {
        inputMonitor_ = new LocalInputMonitor(
            [this](double uptime) {
                if (!paused()) heartbeat_->recordLocalEvent(uptime);
            },
            this);
    }
    startAgentMonitoring();
    observeSleepAndWake();
    observeForeground();
    loop_ = new QTimer(this);
    loop_->setSingleShot(true);
    connect(loop_, &QTimer::timeout, this, &LiveViewModel::runLoopCycle);
    // The journal is restored once, before the first pass, which then runs at once.
    restoreLifecycle([this] { runLoopCycle(); });
}

double LiveViewModel::automaticRefreshInterval() const {
    std::optional<double> scan;
    if (state_.snapshot) scan = state_.snapshot->scanSeconds();
    return RefreshCadence::automaticRefreshInterval(scan, !state_.visibleSurfaces.empty(), state_.capturingIncident,
                                                    state_.needsCloserMonitoring);
}

void LiveViewModel::runLoopCycle() {
    expireLifecycle();
    const auto sleep = [this] { loop_->start(milliseconds(automaticRefreshInterval())); };
    // A capture drives its own passes; a pause, an open review or a running stop holds sampling back. The
    // cycle still sleeps, and journal events still expire.
    if (state_.capturingIncident || paused() || state_.review || state_.performingAction) {
        sleep();
        return;
    }
    whenFinished(this, refresh(state_.visibleSurfaces.empty()), [sleep](const QFuture<void>&) { sleep(); });
}

void LiveViewModel::expireLifecycle() {
    const JournalMark before = JournalMark::of(lifecycle_);
    lifecycle_.expire(services_.clock->now());
    if (JournalMark::of(lifecycle_) == before) return;
    emit lifecycleChanged();
    persistLifecycle();
}

void LiveViewModel::setInspectPorts(bool inspect) {
    if (state_.inspectPorts == inspect) return;
    state_.inspectPorts = inspect;
    emit inspectPortsChanged();
}

bool LiveViewModel::portsWanted(bool background) const {
    // A capture's passes run in the background mode, but while a window shows a page with a ports column
    // they keep the socket readings, so the column does not empty for the length of a recording.
    const bool visibleCapture = state_.capturingIncident && !state_.visibleSurfaces.empty();
    return (!background || visibleCapture) && state_.inspectPorts;
}

void LiveViewModel::setRefreshing(bool value) {
    if (state_.refreshing == value) return;
    state_.refreshing = value;
    emit refreshingChanged();
}

QFuture<void> LiveViewModel::refresh(bool background) {
    if (state_.refreshing) return finishedFuture();
    setRefreshing(true);
    auto pass = std::make_shared<Pass>();
    pass->background = background;
    pass->promise.start();
    QFuture<void> future = pass->promise.future();

    const bool newWindow = state_.measurement.needsNewMeasurementWindow();
    if (newWindow) {
        state_.measurement.measurementWindowBegun();
        processHistory_.reset();
        evidenceBuilder_->reset();
    }
    // A window shows rows: the worker sorts them beside the pass's other work. Not by running time, whose
    // key reads the clock when the rows are read.
    const auto byRunning = [](const ProcessSortComparator& c) { return c.key == ProcessSortKey::running; };
    if (!background && std::none_of(state_.sortOrder.begin(), state_.sortOrder.end(), byRunning)) {
        pass->rows.emplace();
        pass->search = state_.search;
        pass->sortOrder = state_.sortOrder;
        pass->includeSystem = state_.includeSystem;
        pass->grouping = state_.grouping;
        pass->rowClock = services_.clock->now();
    }
    const bool includePorts = portsWanted(background);
    // The worker holds the sampler, never this object: the model may go while a pass runs.
    auto sampling = QtConcurrent::run(QThreadPool::globalInstance(), [sampler = sampler_, newWindow, includePorts] {
        if (newWindow) sampler->resetMeasurementWindow();
        return sampler->sample(includePorts);
    });
    whenFinished(this, sampling, [this, pass](const QFuture<LiveSnapshot>& result) {
        try {
            pass->snapshot = result.result();
        } catch (...) {
            endPass(pass);
            return;
        }
        probeStep(pass);
    });
    return future;
}

void LiveViewModel::probeStep(std::shared_ptr<Pass> pass) {
    refreshForegroundContext();
    pass->generation = measurementGeneration();
    pass->target = probeTarget(*pass->snapshot);
    const bool enabled =
        state_.appResponseEnabled && !paused() && (!pass->background || state_.capturingIncident);
    if (!enabled) {
        askTrustInBackground();
        // A probe that is off only books its cadence, which never waits: no worker is woken for that.
        try {
            pass->probe = appResponseReader_->sample(pass->target, false);
        } catch (...) {
            endPass(pass);
            return;
        }
        pass->probeGeneration = pass->generation;
        pass->probeTarget = pass->target;
    } else if (!probeRun_) {
        // The probe asks for trust itself; it runs beside the rest of the pass, which waits for it only
        // within its bound.
        probeRun_ = std::make_shared<ProbeRun>();
        probeRun_->generation = pass->generation;
        probeRun_->target = pass->target;
        probeRun_->startedAt = services_.clock->uptime();
        probeRun_->future = QtConcurrent::run(&probePool(), [reader = appResponseReader_, target = pass->target] {
            return reader->sample(target, true);
        });
    }
    exitCheckStep(pass);
}

void LiveViewModel::askTrustInBackground() {
    if (askingTrust_ || probeRun_) return;
    askingTrust_ = true;
    auto asking = QtConcurrent::run(&probePool(), [reader = appResponseReader_] { reader->refreshTrust(); });
    whenFinished(this, asking, [this](const QFuture<void>&) {
        askingTrust_ = false;
        publishTrust();
    });
}

void LiveViewModel::publishTrust() {
    const auto trust = appResponseReader_->lastTrust();
    if (!trust) return;
    const bool available = trust->trusted();
    if (state_.appResponsePermissionKnown && state_.appResponseTrust == *trust) return;
    state_.appResponseTrust = *trust;
    state_.appResponsePermissionAvailable = available;
    state_.appResponsePermissionKnown = true;
    emit appResponsePermissionAvailableChanged(available);
}

void LiveViewModel::takeFinishedProbe(Pass& pass) {
    if (!probeRun_ || !probeRun_->future.isFinished()) return;
    const auto run = std::exchange(probeRun_, nullptr);
    try {
        pass.probe = run->future.result();
    } catch (...) {
        pass.probe.reset();
    }
    pass.probeGeneration = run->generation;
    pass.probeTarget = run->target;
}

void LiveViewModel::probeWaitStep(std::shared_ptr<Pass> pass) {
    const double waited = services_.clock->uptime() - (probeRun_ ? probeRun_->startedAt : 0);
    const double limit = std::chrono::duration<double>(services_.appProbeWait).count();
    // A pass whose probe is off has its record already; a probe still in flight waits for a pass that asks.
    if (pass->probe || !probeRun_ || probeRun_->future.isFinished() || !(waited < limit)) {
        if (!pass->probe) takeFinishedProbe(*pass);
        publishTrust();
        publishStep(pass);
        return;
    }
    // Whichever comes first, the probe's end or the bound, goes on; the other finds the pass gone on. The
    // bound's timer is the model's child, so a model that goes takes the waiting pass with it.
    auto* bound = new QTimer(this);
    bound->setSingleShot(true);
    auto goneOn = std::make_shared<bool>(false);
    const auto goOn = [this, pass, goneOn, bound = QPointer<QTimer>(bound)] {
        if (std::exchange(*goneOn, true)) return;
        if (bound) bound->deleteLater();
        takeFinishedProbe(*pass);
        publishTrust();
        publishStep(pass);
    };
    connect(bound, &QTimer::timeout, this, goOn);
    whenFinished(this, probeRun_->future, [goOn](const auto&) { goOn(); });
    bound->start(std::chrono::milliseconds(std::llround((limit - waited) * 1000)));
}

void LiveViewModel::exitCheckStep(std::shared_ptr<Pass> pass) {
    refreshForegroundContext();

    pass->journalBefore = JournalMark::of(lifecycle_);
    lifecycle_.observe(pass->snapshot->processes(), pass->snapshot->date());

    // Stopped processes and the journal's watched ones whose exit is not confirmed yet.
    std::vector<ProcessIdentity> unconfirmed;
    std::unordered_set<ProcessIdentity> listed;
    const auto add = [&](const ProcessIdentity& id) {
        if (!state_.confirmedExits.contains(id) && listed.insert(id).second) unconfirmed.push_back(id);
    };
    for (const StopResult& outcome : state_.outcomes)
        if (outcome.signalSent) add(outcome.process.id());
    for (const ProcessIdentity& id : lifecycle_.pendingExitChecks())
        add(id);
    // The presence checks and the evidence sample are the costly steps of a pass: a worker does both, so
    // the GUI thread only publishes. The evidence is built from the snapshot and the foreground application
    // as they stand after the probe, exactly as the publishing step would.
    auto working = QtConcurrent::run(
        QThreadPool::globalInstance(),
        [pass, inspect = services_.inspectPresence, unconfirmed = std::move(unconfirmed), builder = evidenceBuilder_,
         foreground = state_.foreground.lastExternalApp(), clock = services_.clock] {
            for (const ProcessIdentity& id : unconfirmed)
                if (inspect(id) == ProcessPresence::gone) pass->gone.push_back(id);
            pass->evidence = builder->sample(*pass->snapshot, foreground, std::nullopt, clock->uptime());
            pass->index.emplace(pass->snapshot->sharedProcesses());
            pass->largest = ProcessMemoryHistory::largest(pass->snapshot->processes());
            if (pass->rows) {
                const AgentSessionState noAgents; // only the agent sessions page reads it
                const PageRowContext context{&*pass->snapshot, *pass->index, pass->search, pass->sortOrder,
                                             pass->includeSystem, noAgents, pass->rowClock};
                pass->rows->rows(LivePage::workloads, context);
                // The groups are memoised under the grouping they were made for: a grouping chosen since is
                // simply grouped again when read.
                if (pass->grouping != ProcessGrouping::none)
                    pass->rows->groups(LivePage::workloads, pass->grouping, context);
            }
        });
    whenFinished(this, working, [this, pass](QFuture<void> result) {
        try {
            result.waitForFinished(); // rethrows what the worker threw
        } catch (...) {
            endPass(pass);
            return;
        }
        probeWaitStep(pass);
    });
}

void LiveViewModel::publishStep(std::shared_ptr<Pass> pass) {
    // From here to the end nothing returns to the event loop and nothing is announced: a slot woken by any
    // of the signals below sees the whole pass.
    struct Announce {
        bool selection = false;
        bool memoryHistory = false;
        AgentStateChange agents;
    } announce;
    bool published = false;
    try {
        const Date confirmedAt = services_.clock->now();
        for (const ProcessIdentity& id : pass->gone) {
            lifecycle_.confirmExit(id, ProcessPresence(ProcessPresence::gone), confirmedAt);
            state_.confirmedExits.insert(id);
        }
        std::unordered_set<ProcessIdentity> relevant;
        for (const StopResult& outcome : state_.outcomes)
            relevant.insert(outcome.process.id());
        for (const ProcessIdentity& id : lifecycle_.pendingExitChecks())
            relevant.insert(id);
        std::erase_if(state_.confirmedExits, [&](const ProcessIdentity& id) { return !relevant.contains(id); });

        const double sinceOrigin = services_.clock->uptime() - historyOrigin_;
        processHistory_.observeRanked(pass->largest, sinceOrigin,
                                      pass->background ? backgroundMemoryGap : foregroundMemoryGap);

        // The previous snapshot, index and page rows of a large table go on a worker: freeing thousands of
        // records is not the GUI thread's work. A small one costs less to free here than waking a worker.
        auto previous = std::make_shared<std::tuple<std::optional<LiveSnapshot>, WorkloadIndex, PageRowMemo>>(
            std::move(state_.snapshot), std::move(state_.index), std::exchange(state_.rowMemo, PageRowMemo()));
        const auto& previousSnapshot = std::get<0>(*previous);
        if (previousSnapshot && previousSnapshot->processes().size() >= freeOnWorkerFrom)
            static_cast<void>(QtConcurrent::run(QThreadPool::globalInstance(),
                                                [previous = std::move(previous)]() mutable { previous.reset(); }));
        announce.agents |= writeSnapshot(std::move(*pass->snapshot), std::move(pass->index));
        published = true;
        if (pass->rows && pass->search == state_.search && pass->sortOrder == state_.sortOrder &&
            pass->includeSystem == state_.includeSystem)
            state_.rowMemo = std::move(*pass->rows);
        const LiveSnapshot& snapshot = *state_.snapshot;

        announce.agents |= state_.agents.retain(snapshot);
        if (!state_.selection.empty()) {
            std::unordered_set<ProcessIdentity> live;
            live.reserve(snapshot.processes().size());
            for (const LiveProcess& process : snapshot.processes())
                live.insert(process.id());
            announce.selection = std::erase_if(state_.selection, [&](const auto& id) { return !live.contains(id); }) > 0;
        }

        if (const auto used = usedFraction(snapshot)) {
            state_.memoryHistory.push_back(MemoryPoint{nextMemoryPointID_++, snapshot.date(), *used});
            const Date oldest = snapshot.date().adding(-memoryHistorySeconds);
            std::erase_if(state_.memoryHistory, [&](const MemoryPoint& point) { return point.date < oldest; });
            announce.memoryHistory = true;
        }
        state_.refreshing = false;
        if (!(JournalMark::of(lifecycle_) == pass->journalBefore)) persistLifecycle();

        SystemSample sample = std::move(pass->evidence);
        // The probe counts only when nothing that changes the measurement happened while it ran and it
        // asked the application that is still the last one in front.
        std::optional<AppResponseProbe> probe;
        const auto& lastPID = state_.foreground.lastExternalPID();
        const bool sameApplication =
            pass->probeTarget ? lastPID && *lastPID == pass->probeTarget->identity.pid : !lastPID;
        if (pass->probeGeneration == measurementGeneration() && sameApplication) probe = pass->probe;
        sample.responsiveness = heartbeat_->drain(probe);
        incidentBuffer_.append(sample);
        state_.latestEvidence = std::move(sample);
        state_.recentEvidenceCount = static_cast<std::int64_t>(incidentBuffer_.samples().size());

        if (sampleObserver) sampleObserver(snapshot);
    } catch (...) {
        // Whatever failed, sampling goes on with the next pass.
    }

    // The flag was set through the whole pass (cleared above, or not reached when a step failed).
    state_.refreshing = false;
    emit refreshingChanged();
    if (published) {
        emit snapshotChanged();
        if (announce.selection) emit selectionChanged();
        if (announce.memoryHistory) emit memoryHistoryChanged();
        emit latestEvidenceChanged();
        emit recentEvidenceCountChanged();
        applyAgentChange(announce.agents);
        // The pass may have sampled an agent's process.
        wakeAgentPresence();
    }
    pass->promise.finish();
}

void LiveViewModel::endPass(const std::shared_ptr<Pass>& pass) {
    setRefreshing(false);
    pass->promise.finish();
}

} // namespace pv
