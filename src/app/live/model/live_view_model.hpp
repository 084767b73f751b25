#pragma once

// The live model: one object on the GUI thread that holds what every live page, the menu-bar status, the
// agent wall and the load-alert centre show, knows whether sampling runs, and measures the program's own
// responsiveness. Its plain state is a LiveModelState (core); this object owns the services around it
// (sampler, heartbeat, app-response reader, desktop reader, stores) and announces every published change
// with a signal, emitted after the state is written.

// moc of Qt 6.4 cannot parse the C++20 concepts of the core headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "agents/agent_sessions.hpp"
#include "common/clock.hpp"
#include "evidence/incident_buffer.hpp"
#include "evidence/snapshot_evidence_builder.hpp"
#include "knowledge/process_lifecycle_journal.hpp"
#include "knowledge/process_memory_history.hpp"
#include "knowledge/process_presence.hpp"
#include "live/app_response_reader.hpp"
#include "live/incident_capture.hpp"
#include "live/live_model_state.hpp"
#include "live/live_page.hpp"
#include "live/live_sampler.hpp"
#include "live/main_queue_heartbeat.hpp"
#include "live/process_grouping.hpp"
#include "knowledge/process_presence.hpp"
#include "platform/desktop_session.hpp"
#include "stores/lifecycle_history_store.hpp"
#include "stores/user_defaults.hpp"
#endif

#include <QDBusConnection>
#include <QThreadPool>
#include <QUuid>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QFileDialog;
class QWidget;
class QTimer;

namespace pv {

class AgentSignalListener;
class LoadContributor;
class LocalInputMonitor;
class LogindSleepWatcher;
class ProcessActions;
class X11ForegroundObserver;

class LiveViewModel : public QObject {
    Q_OBJECT
public:
    // The user-defaults key of the app-response probe switch.
    static constexpr std::string_view appResponseProbeKey = "appResponseProbeEnabled";
    static constexpr double incidentBufferAge = 1800;
    static constexpr std::int64_t incidentBufferCount = 400;

    // What the model works with. The composition root passes the real ones; tests put fakes in.
    struct Services {
        std::shared_ptr<LifecycleHistoryStore> lifecycleStore;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<LiveSampler> sampler;
        std::shared_ptr<AppResponseReader> appResponseReader;
        std::shared_ptr<DesktopSession> desktop;
        // The bus logind announces sleep and wake on.
        std::function<QDBusConnection()> systemBus;
        // The display whose focus changes are observed ("" for none).
        std::string display;
        // Dates the passes' bookkeeping; its uptime is the memory history's axis, the time between the disk
        // readings the evidence's rates divide by, and a capture's deadline. Read on the passes' workers too.
        std::shared_ptr<const Clock> clock = Clock::system();
        std::int32_t ownPID = 0;
        // The machine's physical memory in bytes (MemTotal).
        std::uint64_t physicalMemory = 0;
        // The address of the bus agent hooks post their status on, "" for the user's session bus (none: no
        // agent signals are heard). The listener opens a connection of its own to it.
        std::optional<std::string> agentSignalBus{};
        // Whether a process instance still runs; asked off the GUI thread.
        std::function<ProcessPresence(const ProcessIdentity&)> inspectPresence = &ProcessPresence::inspect;
        // Signals the targets of a confirmed stop or a quit, one result each in the given order; asked off
        // the GUI thread. Empty: the guarded signal road of ProcessControl (for a quit of an application the
        // desktop runs, with its processes' groups read again).
        std::function<std::vector<StopResult>(const std::vector<LiveProcess>&, bool force)> stopProcesses{};
        // The pause between two agent presence checks.
        std::chrono::milliseconds agentPresencePeriod{2000};
        // How long a pass waits for its app probe, counted from the probe's start, before it publishes
        // without it: the system sample keeps its pace whatever the probed application or the desktop's
        // accessibility service does. A later pass takes a probe that finished late.
        std::chrono::milliseconds appProbeWait{400};
    };
    // This machine: the real sampler, the user's defaults and journal, the X11 desktop, the system bus for
    // sleep and wake, and the session bus the agent hooks post on.
    static Services systemServices();

    // Builds the state with its initial values: reads the probe setting and asks once whether the
    // accessibility service trusts this program. Starts nothing, observes nothing, samples nothing.
    explicit LiveViewModel(Services services, QObject* parent = nullptr);
    ~LiveViewModel() override;

    const LiveModelState& state() const { return state_; }

    // --- Pause, wake, sleep and the probe setting ---
    bool paused() const { return state_.measurement.paused(); }
    // An unchanged value does nothing; a change asks for a new measurement window, renews the generation,
    // calls the reset hook once and switches the heartbeat.
    void setPaused(bool paused);
    bool appResponseEnabled() const { return state_.appResponseEnabled; }
    // Every write, changed or not, stores the setting and renews the generation.
    void setAppResponseEnabled(bool enabled);
    bool appResponsePermissionAvailable() const { return state_.appResponsePermissionAvailable; }
    // Whether a pass has asked the accessibility service yet; before that the flag above says nothing.
    bool appResponsePermissionKnown() const { return state_.appResponsePermissionKnown; }
    // The service's last whole answer (off, or not available and why); announced with the flag.
    const AccessibilityTrust& appResponseTrust() const { return state_.appResponseTrust; }
    // Whether the platform can ask the user to grant Accessibility trust, and the asking. The permission flag
    // follows at the next pass, never at once.
    bool canRequestAppResponsePermission() const;
    void requestAppResponsePermission();
    std::uint64_t measurementGeneration() const { return state_.measurement.generation(); }
    bool needsNewMeasurementWindow() const { return state_.measurement.needsNewMeasurementWindow(); }
    void handleSystemWake();
    void handleSystemSleep();
    // Installs the sleep and wake observers once (start() calls it).
    void observeSleepAndWake();
    bool observingSleepAndWake() const;

    // --- Heartbeat ---
    // Runs the heartbeat exactly while not paused and a surface is visible or a capture runs; (re)starting
    // or stopping opens a fresh measurement window.
    void updateHeartbeat();
    MainQueueHeartbeat& heartbeat() { return *heartbeat_; }

    // --- Foreground context and app-probe target ---
    // Accepts the current frontmost application and installs the activation observer, once.
    void observeForeground();
    bool observingForeground() const;
    // Re-reads the frontmost application (twice per refresh pass).
    void refreshForegroundContext();
    // The application the app-response probe may ask in the pass of `snapshot`.
    std::optional<AppProbeTarget> probeTarget(const LiveSnapshot& snapshot) const;

    // --- Load-alert centre hooks ---
    // Called with every new snapshot at the end of a refresh pass.
    std::function<void(const LiveSnapshot&)> sampleObserver;
    // Called on every pause change, wake and sleep.
    std::function<void()> measurementResetObserver;
    // Written only by the load-alert centre; shortens the background cadence.
    void setNeedsCloserMonitoring(bool value) { state_.needsCloserMonitoring = value; }
    bool needsCloserMonitoring() const { return state_.needsCloserMonitoring; }

    // --- Stop review and quit from a load alert ---
    // The review opens only with at least one process that may be stopped, replacing an open one.
    void prepare(const std::vector<LiveProcess>& processes);
    void prepareSelected();
    // The agent sessions page stops the whole session tree of a row, every other page the row alone;
    // nothing happens while a stop or quit runs.
    void prepareRowStop(const LiveProcess& row, LivePage page);
    void prepareFamilies(const std::vector<LiveProcess>& processes);
    void dismissReview();
    // Stops the reviewed processes, descendants first and off the GUI thread; `performingAction` holds until
    // the refresh pass that follows has ended.
    QFuture<void> confirmStop(bool force);
    // Quits a load alert's workload and finishes with the note to show.
    QFuture<QString> quitFromLoadAlert(const LoadContributor& contributor);
    QString outcomeText(const StopResult& result) const;

    // --- Navigation (written by the dashboard, a load alert and the status menu) ---
    // A page the main window should show when its content next looks; the dashboard consumes it.
    void setRequestedDestination(std::optional<std::string> destination);
    // Whether the ports page is shown, so the socket inventory runs only then.
    void setInspectPorts(bool inspect);
    void setSelection(std::unordered_set<ProcessIdentity> selection);

    // --- Application shell hook ---
    // Empties the shared process-icon cache; called when the last visible window surface goes.
    std::function<void()> clearIconCache;

    // --- Derived values ---
    // Used memory as a byte text, or "—".
    QString usedMemory() const;
    std::int64_t portCount() const;
    std::uint64_t physicalMemory() const { return services_.physicalMemory; }
    // The user's settings this model reads and writes; the application's other switches live there too.
    const std::shared_ptr<UserDefaults>& defaults() const { return services_.defaults; }
    // The model's clock: the running-time column's reference.
    Date now() const { return services_.clock->now(); }

    // The sampling loop runs (start() was called).
    bool started() const { return loop_ != nullptr; }

    // --- Publishing a pass ---
    // Makes `snapshot` the current one: rebuilds the workload index, drops every row memo and hands parked
    // agent signals of now-sampled processes over; then announces the snapshot.
    void publishSnapshot(LiveSnapshot snapshot);
    // The agent retention of a sampling pass, right after its snapshot is published.
    void retainAgentState();
    // One sampling pass, in the background mode when `background`; the agent presence check asks for one
    // when an agent that reported before it was sampled has started. Returns at once (finished) when unset.
    std::function<QFuture<void>(bool background)> refreshPass;

    // --- Page rows ---
    // A page's rows: listed, searched and sorted; memoised until something that changes them.
    const ProcessRows& rows(LivePage page);
    // The page's rows in titled sections under the current grouping.
    std::vector<ProcessGroup> groupedRows(LivePage page);
    const std::string& search() const { return state_.search; }
    // Every write drops the row memo, even of an equal value.
    void setSearch(std::string search);
    void setIncludeSystem(bool include);
    void setSortOrder(ProcessSortOrder order);
    // Grouping works on the memoised rows and drops nothing.
    void setGrouping(ProcessGrouping grouping);
    // The live pages drop the memo on a change of page; the surfaces when the first becomes visible or the
    // last one goes.
    void dropRowCache();
    // The nearest ancestor that belongs to an application, or null.
    const LiveProcess* ancestorApp(const LiveProcess& process) const;

    // --- Process texts and look-ups ---
    std::vector<LiveProcess> topContributors(ToolbarMetric metric, std::int64_t limit) const;
    QString processContext(const LiveProcess& process) const;
    QString processSubtitle(const LiveProcess& process) const;
    // When a stop review's target started, judged against the current snapshot's date (the clock's before
    // the first snapshot).
    QString reviewStartLine(const LiveProcess& process) const;
    QString observerSummary() const;
    const LiveProcess* observedProcess(const LiveProcess& process) const;
    const LiveProcess* selected() const;

    // --- The agent half ---
    // Starts hearing agent status messages and the presence check every agentPresencePeriod; once.
    void startAgentMonitoring();
    bool hearingAgentSignals() const;
    // Stores the signal at once when its process is sampled, else parks it until it is.
    void recordAgentSignal(const AgentWallSignal& signal);
    // One presence check: an early pass for a parked agent that started, the agents found gone, and the
    // activity-change step. `done` runs when it has finished (tests wait for it).
    void checkAgentPresence(std::function<void()> done = {});
    // One tile per observed agent session of the current user; recomputed at every read.
    std::vector<AgentWallTile> agentWallTiles();
    int agentCount();
    // Links a Codex terminal to a session the user typed: nothing on success, else the message.
    std::optional<QString> linkCodexSession(const QString& typed, const ProcessIdentity& target);
    // Removes a terminal's manual link, when it still has one.
    void removeCodexSessionLink(const ProcessIdentity& target);

    // --- Start, sampling loop and refresh pass ---
    // Starts all live work, once: the heartbeat switch, the input-event monitor, agent monitoring, the
    // sleep, wake and foreground observers, then the sampling loop, whose first pass runs at once. Later
    // calls do nothing.
    void start();
    // One refresh pass. `background`: no window is visible, so the pass serves only alerts and evidence
    // (no socket scan, a longer gap allowed in the memory history). The future finishes when the pass has
    // published everything; at once, changing nothing, while another pass runs.
    QFuture<void> refresh(bool background);
    // The pause between two cycles of the sampling loop, in seconds.
    double automaticRefreshInterval() const;
    bool refreshing() const { return state_.refreshing; }
    const ProcessLifecycleJournal& lifecycle() const { return lifecycle_; }
    const IncidentBuffer& incidentBuffer() const { return incidentBuffer_; }
    const ProcessMemoryHistory& processHistory() const { return processHistory_; }

    // --- Window surfaces ---
    // A window showing live data became visible or invisible. Only the change between "some surface
    // visible" and "none" acts: it switches the heartbeat and the cadence, drops the memoised rows, and
    // either empties the icon cache (none visible) or runs one foreground pass soon (the first visible).
    void setSurfaceVisible(const QUuid& id, bool visible);

    // --- Timed capture for a diagnosis ---
    // Records `duration` seconds of evidence (after the buffered 120 s before `marker`, when given) through
    // the model's own passes, reporting the fraction done to `progress` after each. Fails at once with
    // LiveCaptureRefused while paused or busy; cancelling the future ends the capture and drops its samples.
    QFuture<DiagnosticCapture> capture(double duration, std::optional<IncidentMarker> marker,
                                       std::function<void(double)> progress);
    bool capturingIncident() const { return state_.capturingIncident; }

    // --- Snapshot export and lifecycle persistence ---
    // Opens the save panel for the current snapshot (nothing without one); the snapshot of this moment is
    // the one written when the panel is confirmed.
    void exportSnapshot();
    // The panel while it is open.
    QFileDialog* exportPanel() const;
    // Writes the redacted document of `snapshot` to `path` and sets the export notice.
    void writeSnapshotExport(const LiveSnapshot& snapshot, const QString& path);
    const std::optional<std::string>& exportNotice() const { return state_.exportNotice; }
    void setExportNotice(std::optional<std::string> notice);
    // Replaces the journal with the stored one, once per model; `done` runs on the GUI thread afterwards.
    void restoreLifecycle(std::function<void()> done = {});
    // Saves the journal as it is now, after every save asked for before; returns at once.
    void persistLifecycle();
    // Waits until every queued journal save is written, at most `limit`; false when some are still queued.
    bool waitForLifecycleSaves(std::chrono::milliseconds limit);

signals:
    // One per published property, emitted after the new value is in place.
    void snapshotChanged();
    void searchChanged();
    void sortOrderChanged();
    void selectionChanged();
    void pausedChanged(bool paused);
    void includeSystemChanged();
    void groupingChanged();
    void memoryHistoryChanged();
    void reviewChanged();
    void outcomesChanged();
    void performingActionChanged();
    void refreshingChanged();
    void exportNoticeChanged();
    void agentSignalsChanged();
    void sharedCodexSignalsChanged();
    void codexSessionLinksChanged();
    void absentAgentProcessesChanged();
    void requestedDestinationChanged();
    void recentEvidenceCountChanged();
    void latestEvidenceChanged();
    void inspectPortsChanged();
    void appResponseEnabledChanged(bool enabled);
    void appResponsePermissionAvailableChanged(bool available);
    // An agent's displayed activity changed without any signal or pass (a work event aged out): every
    // agent view redraws.
    void agentActivitiesChanged();
    // The lifecycle journal changed in a way its views show (restored, or events expired).
    void lifecycleChanged();

protected:
    // The later parts of the model (loop, surfaces, capture, rows, agents) and the tests write it here.
    LiveModelState state_;
    // One cycle of the sampling loop: expire journal events, maybe a pass, then sleep the interval.
    void runLoopCycle();
    ProcessLifecycleJournal& editableLifecycle() { return lifecycle_; }

private:
    void apply(const MeasurementReaction& reaction);
    PageRowContext rowContext() const;
    // Announces what an agent operation changed and drops the agents page's rows when asked.
    void applyAgentChange(const AgentStateChange& change);
    // The write half of publishSnapshot(), announcing nothing: a refresh pass announces after its last step
    // (and brings the snapshot's index, built off the GUI thread).
    AgentStateChange writeSnapshot(LiveSnapshot snapshot, std::optional<WorkloadIndex> index = std::nullopt);
    void scheduleAgentPresenceCheck();
    // Whether a presence check would find nothing to watch; and restarting the resting check once it would.
    bool agentPresenceIdle();
    void wakeAgentPresence();
    void findGoneAgents(std::function<void()> done);

    struct Pass;
    void probeStep(std::shared_ptr<Pass> pass);
    void exitCheckStep(std::shared_ptr<Pass> pass);
    // Waits for the probe in flight, within its bound, then publishes.
    void probeWaitStep(std::shared_ptr<Pass> pass);
    // Takes the probe in flight into the pass once it has finished.
    void takeFinishedProbe(Pass& pass);
    // Asks the accessibility service again in the background unless a question or a probe is in flight.
    void askTrustInBackground();
    void publishTrust();
    void publishStep(std::shared_ptr<Pass> pass);
    void endPass(const std::shared_ptr<Pass>& pass);
    void setRefreshing(bool value);
    void runSurfacePass(std::uint64_t ticket);
    struct CaptureRun;
    void captureNextPass(std::shared_ptr<CaptureRun> run);
    void captureAfterPass(std::shared_ptr<CaptureRun> run);
    void cancelCapture(const std::shared_ptr<CaptureRun>& run);
    bool portsWanted(bool background) const;
    void expireLifecycle();
    // Arms the heartbeat's timer for its next beat, while it runs.
    void armHeartbeat(double seconds);

    Services services_;

    // The services the model owns for its life. Workers get shared pointers, never `this`.
    std::shared_ptr<LiveSampler> sampler_;
    std::unique_ptr<MainQueueHeartbeat> heartbeat_;
    std::shared_ptr<AppResponseReader> appResponseReader_;
    // The app probe started by a pass and not yet taken by one, with what it was started under.
    struct ProbeRun;
    std::shared_ptr<ProbeRun> probeRun_;
    bool askingTrust_ = false;
    std::shared_ptr<DesktopSession> desktop_;
    std::shared_ptr<LifecycleHistoryStore> lifecycleStore_;
    // Used by the pass's worker, so the GUI thread never spends a pass's evidence work.
    std::shared_ptr<SnapshotEvidenceBuilder> evidenceBuilder_ = std::make_shared<SnapshotEvidenceBuilder>();
    IncidentBuffer incidentBuffer_{incidentBufferAge, incidentBufferCount};
    ProcessMemoryHistory processHistory_;
    ProcessLifecycleJournal lifecycle_;
    // Zero point of the memory history's time axis.
    const double historyOrigin_ = services_.clock->uptime();

    // The sampling loop; present once started.
    QTimer* loop_ = nullptr;
    QPointer<LogindSleepWatcher> sleepWatcher_;
    QPointer<X11ForegroundObserver> foregroundObserver_;
    QPointer<AgentSignalListener> agentListener_;
    QTimer* agentPresenceTimer_ = nullptr;
    // The presence check found nothing to watch and waits for a pass or a status message to bring something.
    bool agentPresenceResting_ = false;
    // Keeps the heartbeat's beats on time while it runs.
    QTimer* heartbeatTimer_ = nullptr;
    // Journal saves and loads, one at a time and in the order asked.
    QThreadPool lifecycleQueue_;
    QPointer<LocalInputMonitor> inputMonitor_;
    // The deferred pass of the first visible surface: a newer one supersedes it.
    std::uint64_t surfacePassTicket_ = 0;
    QPointer<QWidget> exportPanel_;
    std::uint64_t nextMemoryPointID_ = 1;
    // Declared last so it goes first: it works on the state and journal above.
    std::unique_ptr<ProcessActions> actions_;
};

} // namespace pv
