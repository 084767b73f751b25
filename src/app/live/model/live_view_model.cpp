/*
 * Sets up the live model and holds the parts that switch measurement, drive the heartbeat, follow
 * sleep, wake and the application in front, and forward stop requests. Pause, probe-setting, sleep
 * and wake changes go to state_.measurement, which answers with a reaction that apply() carries
 * out. The heartbeat works with a single-shot timer: each timeout ticks it and arms the timer for
 * the next beat. Setters write state_ before they emit, so a slot reads the new value.
 */
#include "live/model/live_view_model.hpp"

#include "live/model/process_actions.hpp"

#include "desktop/logind_sleep_watcher.hpp"
#include "desktop/x11_foreground_observer.hpp"
#include "platform/x11_desktop.hpp"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QTimer>

#include <cmath>

#include <unistd.h>

namespace pv {

LiveViewModel::Services LiveViewModel::systemServices() {
    // One index of the applications folders names both the window in front and the application each
    // process runs as.
    auto applications = std::make_shared<DesktopEntryRefresher>(std::make_shared<DesktopEntryIndex>());
    WorkloadSampler::Sources sampling;
    sampling.applications = applications;
    // Designated initialisers must follow the order in which Services declares its members; those
    // left out, such as inspectPresence, keep the header's defaults.
    return Services{
        .lifecycleStore = std::make_shared<LifecycleHistoryStore>(
            StoreFile::defaultLocation(LifecycleHistoryStore::fileName)),
        .defaults = std::make_shared<UserDefaults>(UserDefaults::defaultLocation()),
        .sampler = std::make_shared<WorkloadLiveSampler>(std::move(sampling)),
        .appResponseReader = std::make_shared<AppResponseReader>(),
        .desktop = std::make_shared<X11Desktop>(X11Connection::displayFromEnvironment(), applications),
        .systemBus = [] { return QDBusConnection::systemBus(); },
        .display = X11Connection::displayFromEnvironment(),
        .clock = Clock::system(),
        .ownPID = static_cast<std::int32_t>(::getpid()),
        .physicalMemory = physicalMemoryBytes(),
        // Agent hooks post on the user's session bus (DBUS_SESSION_BUS_ADDRESS); without one, none is heard.
        .agentSignalBus = std::string(),
    };
}

// services_ is declared ahead of the members initialised from it, historyOrigin_ included; moving
// it further down the class would have them read it before it is filled. The clock must not be
// null, as it is read here.
LiveViewModel::LiveViewModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), sampler_(services_.sampler),
      appResponseReader_(services_.appResponseReader), desktop_(services_.desktop),
      lifecycleStore_(services_.lifecycleStore), lifecycle_({}, services_.clock->now()) {
    // Without a stored value the probe starts switched off.
    state_.appResponseEnabled = services_.defaults->boolean(appResponseProbeKey).value_or(false);
    // Known from the first pass on: asking the desktop's accessibility service may wait, and this is the GUI thread.
    if (const auto trust = appResponseReader_->lastTrust()) {
        state_.appResponseTrust = *trust;
        state_.appResponsePermissionAvailable = trust->trusted();
        state_.appResponsePermissionKnown = true;
    }
    // Beats go through this thread's queue; Qt drops events still queued for a destroyed object.
    heartbeat_ = std::make_unique<MainQueueHeartbeat>([this](std::function<void()> beat) {
        QMetaObject::invokeMethod(this, std::move(beat), Qt::QueuedConnection);
    });
    // The heartbeat's clock on this thread: precise, since a beat counts from when it was due.
    heartbeatTimer_ = new QTimer(this);
    // Single-shot, because the delay to each beat is taken anew from what tick() returns.
    heartbeatTimer_->setSingleShot(true);
    heartbeatTimer_->setTimerType(Qt::PreciseTimer);
    connect(heartbeatTimer_, &QTimer::timeout, this, [this] { armHeartbeat(heartbeat_->tick()); });
    // With a second thread an older journal could be written after a newer one and replace it.
    lifecycleQueue_.setMaxThreadCount(1);
    // Queued journal saves are written before the program ends (a stop noted just before quitting stays
    // in the journal); the wait is bounded so a hung disk cannot hold the quit.
    if (QCoreApplication::instance() != nullptr)
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { waitForLifecycleSaves(std::chrono::seconds(2)); });
    // The agent presence check asks for an early pass when a parked agent's process has started.
    refreshPass = [this](bool background) { return refresh(background); };
    // The hooks capture this, which holds because the model owns actions_ and destroys it before
    // its other members.
    ProcessActions::Hooks hooks{
        .persistLifecycle = [this] { persistLifecycle(); },
        .refresh = [this](bool background) { return refresh(background); },
    };
    auto actionServices = ProcessActions::Services::system(desktop_, services_.clock);
    // One given function serves both plain stops and application quits, so a fake replaces both;
    // when it is empty the system's own functions stay.
    if (services_.stopProcesses) actionServices.stop = actionServices.stopApplication = services_.stopProcesses;
    actions_ = std::make_unique<ProcessActions>(state_, lifecycle_, std::move(hooks), std::move(actionServices));
    // Passed on as the model's own signals, so a view needs to connect to the model alone.
    connect(actions_.get(), &ProcessActions::reviewChanged, this, &LiveViewModel::reviewChanged);
    connect(actions_.get(), &ProcessActions::outcomesChanged, this, &LiveViewModel::outcomesChanged);
    connect(actions_.get(), &ProcessActions::performingActionChanged, this,
            &LiveViewModel::performingActionChanged);
}

LiveViewModel::~LiveViewModel() {
    heartbeat_->stop();
    // exportPanel_ is a QPointer: a panel that has already gone reads as null, and deleting null
    // does nothing.
    delete exportPanel_.data();
}

void LiveViewModel::apply(const MeasurementReaction& reaction) {
    if (reaction.writeProbeSetting) services_.defaults->set(appResponseProbeKey, state_.appResponseEnabled);
    if (reaction.callResetObserver && measurementResetObserver) measurementResetObserver();
    // An update lets the present state decide whether the heartbeat runs. A stop halts it whatever
    // that state is, together with the timer, so no armed beat fires later.
    switch (reaction.heartbeat) {
    case MeasurementReaction::Heartbeat::keep:
        break;
    case MeasurementReaction::Heartbeat::update:
        updateHeartbeat();
        break;
    case MeasurementReaction::Heartbeat::stop:
        heartbeat_->stop();
        heartbeatTimer_->stop();
        break;
    }
}

void LiveViewModel::setPaused(bool paused) {
    const auto reaction = state_.measurement.setPaused(paused);
    // A default reaction is how the measurement state reports that the value was already set;
    // nothing is then applied or announced.
    if (reaction == MeasurementReaction{}) return;
    apply(reaction);
    emit pausedChanged(paused);
}

void LiveViewModel::setAppResponseEnabled(bool enabled) {
    // Compared before the write, since the signal depends on a change while the store does not.
    const bool changed = enabled != state_.appResponseEnabled;
    // Must come before apply(), which stores the value it finds in state_.
    state_.appResponseEnabled = enabled;
    apply(state_.measurement.probeSettingWritten());
    if (changed) emit appResponseEnabledChanged(enabled);
}

bool LiveViewModel::canRequestAppResponsePermission() const {
    return appResponseReader_->canPromptForTrust();
}

void LiveViewModel::requestAppResponsePermission() {
    appResponseReader_->promptForTrust();
}

void LiveViewModel::handleSystemWake() {
    // Tells the measurement state whether the sampling loop exists, so a wake before start() can
    // be told apart.
    apply(state_.measurement.systemWake(started()));
}

void LiveViewModel::handleSystemSleep() {
    apply(state_.measurement.systemSleep());
}

void LiveViewModel::observeSleepAndWake() {
    // A second call keeps the first watcher; an empty systemBus means sleep and wake are not
    // observed.
    if (sleepWatcher_ || !services_.systemBus) return;
    sleepWatcher_ = new LogindSleepWatcher(services_.systemBus(), this);
    // Queued: the model reacts from its own turn of the event loop, never inside the bus dispatch.
    connect(sleepWatcher_, &LogindSleepWatcher::willSleep, this, &LiveViewModel::handleSystemSleep,
            Qt::QueuedConnection);
    connect(sleepWatcher_, &LogindSleepWatcher::didWake, this, &LiveViewModel::handleSystemWake,
            Qt::QueuedConnection);
}

bool LiveViewModel::observingSleepAndWake() const {
    // An installed watcher is not enough: it must also report that it is listening.
    return sleepWatcher_ && sleepWatcher_->listening();
}

void LiveViewModel::updateHeartbeat() {
    if (heartbeatShouldRun(paused(), !state_.visibleSurfaces.empty(), state_.capturingIncident)) {
        heartbeat_->start();
        // Starting a QTimer that already runs replaces its pending timeout, so repeated calls
        // never leave two beats armed.
        armHeartbeat(heartbeat_->secondsToNextBeat());
    } else {
        heartbeat_->stop();
        heartbeatTimer_->stop();
    }
}

void LiveViewModel::armHeartbeat(double seconds) {
    // The timeout handler arms again after every tick without asking, so a heartbeat stopped in
    // the meantime has to be caught here.
    if (!heartbeat_->running()) return;
    // Rounded up to whole milliseconds so the timer is not set short of the beat: 0.2504 s becomes
    // 251 ms, where cutting off would give 250.
    heartbeatTimer_->start(static_cast<int>(std::ceil(seconds * 1000)));
}

void LiveViewModel::observeForeground() {
    if (foregroundObserver_) return;
    // Fills the context now, without waiting for the first activation to be reported.
    refreshForegroundContext();
    foregroundObserver_ = new X11ForegroundObserver(services_.display, this);
    connect(foregroundObserver_, &X11ForegroundObserver::activated, this, &LiveViewModel::refreshForegroundContext,
            Qt::QueuedConnection);
}

bool LiveViewModel::observingForeground() const {
    return foregroundObserver_ && foregroundObserver_->observing();
}

void LiveViewModel::refreshForegroundContext() {
    // The reading goes in with this program's own process id and the time it was taken.
    state_.foreground.accept(desktop_->frontmostApplication(), services_.ownPID, services_.clock->now());
}

std::optional<AppProbeTarget> LiveViewModel::probeTarget(const LiveSnapshot& snapshot) const {
    // Judged at the clock's present time, not at the snapshot's date.
    return state_.foreground.probeTarget(snapshot, services_.clock->now(), *desktop_);
}

QString LiveViewModel::usedMemory() const {
    return QString::fromStdString(usedMemoryText(state_.snapshot, services_.physicalMemory));
}

std::int64_t LiveViewModel::portCount() const {
    // The qualifier is needed: inside the class the bare name finds this member, which takes no
    // argument.
    return pv::portCount(state_.snapshot);
}

// This and the calls below, down to outcomeText(), only forward. The work is done by
// ProcessActions, whose changes come back through the signals connected in the constructor.
void LiveViewModel::prepare(const std::vector<LiveProcess>& processes) {
    actions_->prepare(processes);
}

void LiveViewModel::prepareSelected() {
    actions_->prepareSelected();
}

void LiveViewModel::prepareRowStop(const LiveProcess& row, LivePage page) {
    actions_->prepareRowStop(row, page);
}

void LiveViewModel::prepareFamilies(const std::vector<LiveProcess>& processes) {
    actions_->prepareFamilies(processes);
}

void LiveViewModel::dismissReview() {
    actions_->dismissReview();
}

QFuture<void> LiveViewModel::confirmStop(bool force) {
    return actions_->confirmStop(force);
}

QFuture<QString> LiveViewModel::quitFromLoadAlert(const LoadContributor& contributor) {
    return actions_->quitFromLoadAlert(contributor);
}

QString LiveViewModel::outcomeText(const StopResult& result) const {
    return actions_->outcomeText(result);
}

void LiveViewModel::setRequestedDestination(std::optional<std::string> destination) {
    // Equal values end here, so a view that writes back what it was just told sets off no further
    // signal.
    if (state_.requestedDestination == destination) return;
    state_.requestedDestination = std::move(destination);
    emit requestedDestinationChanged();
}

void LiveViewModel::setSelection(std::unordered_set<ProcessIdentity> selection) {
    // The sets compare by content; the order in which rows were selected makes no difference.
    if (state_.selection == selection) return;
    state_.selection = std::move(selection);
    emit selectionChanged();
}

} // namespace pv
