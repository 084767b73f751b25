/*
 * Runs the load alerts: it keeps the settings, feeds each live snapshot to the watchdog, lists
 * what is found, posts notices and carries out the buttons pressed on them. attach() comes first
 * and hooks observe() into the live model; a notice then goes through post() and send(), and its
 * id comes back through remember(), so that actionInvoked() can find what it was about. The
 * watchdog holds the evidence for sustained problems, and changes of settings reset it so that old
 * evidence never counts under new rules. Setters store first and adopt a value only if that
 * succeeded.
 */
#include "alerts/load_alert_center.hpp"

#include "common/clock.hpp"
#include "common/uuid.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "desktop/program_notice.hpp"
#include "desktop/xdg_autostart.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "live/live_page.hpp"
#include "live/model/live_view_model.hpp"
#include "shell/shell_texts.hpp"
#include "stores/user_defaults.hpp"
#include "widgets/text_line.hpp"

#include <QFutureWatcher>
#include <QTimer>

#include <algorithm>
#include <unistd.h>

namespace pv {
namespace {

constexpr const char* noticeCategoryHint = "x-pulsevorix.load";
constexpr const char* activationTokenVariable = "XDG_ACTIVATION_TOKEN";

// Drops the names, which are only for display; observe() needs just the set of keys to tell which
// workloads are muted.
IgnoredKeys keysOf(const std::map<std::string, std::string>& ignored) {
    IgnoredKeys keys;
    keys.reserve(ignored.size());
    for (const auto& [key, name] : ignored)
        keys.insert(key);
    return keys;
}

// A copy that keeps only its own workload, not the whole pass it was raised in.
LoadAlert detachedCopy(const LoadAlert& alert) {
    std::optional<LoadContributor> contributor;
    if (alert.contributor()) contributor = alert.contributor()->detached();
    return LoadAlert(alert.kind(), alert.since(), alert.date(), alert.usedCores(), alert.coreCount(),
                     alert.pressure(), std::move(contributor), alert.detail());
}

} // namespace

// sysconf() returns -1 when it cannot tell the number of processors, and the max turns that into
// 0, the same count observe() uses when no counter is given.
LoadAlertCenter::Services LoadAlertCenter::systemServices(std::shared_ptr<UserDefaults> defaults) {
    return Services{
        .defaults = std::move(defaults),
        .installed = &XdgAutostart::runsInstalled,
        .notifier = std::make_shared<FreedesktopNotifier>(lifecycle_texts::appName),
        .coreCount = [] { return static_cast<int>(std::max(0L, ::sysconf(_SC_NPROCESSORS_ONLN))); },
    };
}

LoadAlertCenter::LoadAlertCenter(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    if (services_.defaults) settings_ = LoadAlertSettings::read(*services_.defaults);
    // ignoredKeys_ is derived from settings_.ignored and must be rebuilt wherever that map
    // changes, or muted workloads would go on raising alerts.
    ignoredKeys_ = keysOf(settings_.ignored);
    // No live model is attached yet, so this only hands the watchdog its policies.
    applyPolicies();
}

LoadAlertCenter::~LoadAlertCenter() = default;

// Uses the attached model's clock, and the system clock before attach() or once the model is gone.
Date LoadAlertCenter::now() const {
    return live_ ? live_->now() : Clock::system()->now();
}

// --- Settings ---

bool LoadAlertCenter::store(std::string_view key, const std::function<bool(UserDefaults&)>& write) {
    // Without a settings store there is nothing that can fail, so the change counts as stored and
    // holds for this run.
    if (!services_.defaults) return true;
    UserDefaults& defaults = *services_.defaults;
    const bool stored = defaults.changeOrUndo(key, [&] { return write(defaults); });
    // Emits only when the state flips: two failures in a row announce one failure, and the next
    // success announces its end.
    if (saveFailed_ != !stored) {
        saveFailed_ = !stored;
        emit saveFailedChanged();
    }
    return stored;
}

void LoadAlertCenter::setEnabled(bool enabled) {
    // A value that could not be stored is not taken: the window shows the stored one again, and says why.
    if (!store(LoadAlertSettings::enabledKey, [&](UserDefaults& d) { return d.set(LoadAlertSettings::enabledKey, enabled); }))
        return emit enabledChanged();
    settings_.enabled = enabled;
    // Done for both directions: switching on starts with no evidence, and switching off leaves
    // nothing behind and ends the closer monitoring.
    watchdog_.reset();
    clearCloserMonitoring();
    if (enabled) requestAuthorization();
    emit enabledChanged();
}

// The shared path of the whole-number settings: the field, its key and its signal come as
// arguments, so the setters below differ only in those.
void LoadAlertCenter::setThreshold(std::int64_t LoadAlertSettings::*field, std::string_view key, std::int64_t value,
                                   void (LoadAlertCenter::*changed)()) {
    // The signal is sent even though nothing changed, so that the control which asked reads the
    // stored value again.
    if (!store(key, [&](UserDefaults& d) { return d.set(key, value); })) return emit(this->*changed)();
    settings_.*field = value;
    // Runs before the signal, so a listener finds the watchdog already working with the new
    // threshold.
    applyPolicies();
    emit(this->*changed)();
}

void LoadAlertCenter::setCpuPercent(std::int64_t value) {
    setThreshold(&LoadAlertSettings::cpuPercent, LoadAlertSettings::cpuPercentKey, value,
                 &LoadAlertCenter::cpuPercentChanged);
}

void LoadAlertCenter::setCpuSeconds(std::int64_t value) {
    setThreshold(&LoadAlertSettings::cpuSeconds, LoadAlertSettings::cpuSecondsKey, value,
                 &LoadAlertCenter::cpuSecondsChanged);
}

void LoadAlertCenter::setMemorySeconds(std::int64_t value) {
    setThreshold(&LoadAlertSettings::memorySeconds, LoadAlertSettings::memorySecondsKey, value,
                 &LoadAlertCenter::memorySecondsChanged);
}

void LoadAlertCenter::setCooldownMinutes(std::int64_t value) {
    setThreshold(&LoadAlertSettings::cooldownMinutes, LoadAlertSettings::cooldownMinutesKey, value,
                 &LoadAlertCenter::cooldownMinutesChanged);
}

// Replaces the whole map. The watchdog keeps its evidence here; ignore() and unignore() reset it
// themselves afterwards.
void LoadAlertCenter::setIgnored(std::map<std::string, std::string> ignored) {
    if (!store(LoadAlertSettings::ignoredKey, [&](UserDefaults& d) { return d.set(LoadAlertSettings::ignoredKey, ignored); }))
        return emit ignoredChanged();
    settings_.ignored = std::move(ignored);
    // Rebuilt after the move, from the member, because the argument no longer holds the entries.
    ignoredKeys_ = keysOf(settings_.ignored);
    emit ignoredChanged();
}

void LoadAlertCenter::setWatchdogPolicy(WatchdogPolicy policy) {
    std::optional<std::string> document;
    try {
        document = policy.document();
    } catch (const std::exception&) {
        // A policy JSON cannot hold (a number that is not finite) is not stored; it still runs.
    }
    // With no document the store is skipped and the policy is adopted below; with one, a failed
    // write leaves the old policy in force.
    if (document && !store(LoadAlertSettings::watchdogKey,
                           [&](UserDefaults& d) { return d.set(LoadAlertSettings::watchdogKey, *document); }))
        return emit watchdogPolicyChanged();
    settings_.watchdogPolicy = std::move(policy);
    applyPolicies();
    emit watchdogPolicyChanged();
}

// Copies the settings into the watchdog, which does not read settings_ itself, so every change to
// a threshold or to the policy has to end here.
void LoadAlertCenter::applyPolicies() {
    watchdog_.loadPolicy = settings_.policy();
    watchdog_.policy = settings_.runningPolicy();
    // No sustained window spans a change of settings.
    watchdog_.reset();
    clearCloserMonitoring();
}

// Takes back the request for closer monitoring. It belongs with a watchdog reset, since the
// evidence that called for the closer look is gone.
void LoadAlertCenter::clearCloserMonitoring() {
    if (live_) live_->setNeedsCloserMonitoring(false);
}

// --- State of this run ---

void LoadAlertCenter::setSnoozedUntil(std::optional<Date> until) {
    // Kept in this object only and not written to the settings, so a snooze does not outlast the
    // run.
    snoozedUntil_ = until;
    emit snoozedUntilChanged();
}

void LoadAlertCenter::setRecent(std::vector<RecentAlert> recent) {
    recent_ = std::move(recent);
    emit recentChanged();
}

void LoadAlertCenter::resetWatchdog() {
    watchdog_.reset();
}

void LoadAlertCenter::setAuthorization(NotificationAuthorization authorization) {
    authorization_ = authorization;
    emit authorizationChanged();
}

// --- Wiring ---

LiveViewModel* LoadAlertCenter::live() const {
    return live_.data();
}

// Needs both a notifier and an installed program, and asks about the installation again on each
// call instead of remembering the answer.
bool LoadAlertCenter::notificationsAvailable() const {
    return services_.notifier && services_.installed && services_.installed();
}

void LoadAlertCenter::attach(LiveViewModel& live, std::function<void()> openMainWindow) {
    // Only the first call counts while its model is alive; a second would otherwise replace the
    // observers and connect the notice events twice.
    if (live_) return;
    live_ = &live;
    openMainWindow_ = std::move(openMainWindow);
    // Both hooks hold the centre weakly: the live model never keeps it alive.
    live.sampleObserver = [centre = QPointer<LoadAlertCenter>(this)](const LiveSnapshot& snapshot) {
        if (centre) centre->observe(snapshot);
    };
    // When the measurements start over, earlier readings no longer connect to later ones, so the
    // evidence is dropped.
    live.measurementResetObserver = [centre = QPointer<LoadAlertCenter>(this)] {
        if (!centre) return;
        centre->watchdog_.reset();
        centre->clearCloserMonitoring();
    };
    // The observers are in place by now, so alerts are still found and listed where no notice can
    // be shown.
    if (!notificationsAvailable()) return;
    auto* events = new FreedesktopNotificationEvents(services_.notifier->bus(), this);
    connect(events, &FreedesktopNotificationEvents::actionInvoked, this, &LoadAlertCenter::actionInvoked);
    connect(events, &FreedesktopNotificationEvents::closed, this, [this](uint id, uint) { forget(id); });
    // The token comes in a signal of its own, ahead of the action it belongs to, so it is kept
    // with the notice until actionInvoked() picks it up.
    connect(events, &FreedesktopNotificationEvents::activationToken, this, [this](uint id, const QString& token) {
        if (const auto it = notices_.find(id); it != notices_.end()) it->second.activationToken = token;
    });
    refreshAuthorization();
}

void LoadAlertCenter::refreshAuthorization() {
    if (!notificationsAvailable()) return;
    services_.notifier->askAvailability(this, [this](bool offersActions) {
        // A server that offers no action buttons counts as denied, so alerts are then listed but
        // not posted.
        setAuthorization(offersActions ? NotificationAuthorization::authorized : NotificationAuthorization::denied);
    });
}

void LoadAlertCenter::requestAuthorization() {
    // Linux shows no permission prompt: asking again is all a request can do.
    refreshAuthorization();
}

// --- Observing ---

void LoadAlertCenter::observe(const LiveSnapshot& snapshot) {
    // The snooze is measured against the snapshot's own date. One that ends at 12:15:00 is over
    // for a snapshot taken at exactly 12:15:00, because the comparison is strict.
    if (!settings_.enabled || (snoozedUntil_ && *snoozedUntil_ > snapshot.date())) {
        // Repeated for each snapshot that is skipped, so a load that lasted through the snooze has
        // to be sustained anew before it raises an alert.
        watchdog_.reset();
        clearCloserMonitoring();
        return;
    }
    // The first snapshot after the end clears the snooze, and the signal lets the window return to
    // its menu.
    if (snoozedUntil_) setSnoozedUntil(std::nullopt);

    const int cores = services_.coreCount ? services_.coreCount() : 0;
    const std::vector<LoadAlert> alerts = watchdog_.observe(snapshot, cores, ignoredKeys_);
    // Has to come before the early return: most of the time the closer look is wanted while
    // evidence is still building and no alert exists yet, and it must also be withdrawn when the
    // evidence fades.
    if (live_) live_->setNeedsCloserMonitoring(watchdog_.needsCloserLook());
    if (alerts.empty()) return;

    std::vector<alert_notices::Content> contents;
    std::vector<bool> actionable;
    contents.reserve(alerts.size());
    // Worked out for all the alerts together; the result, `contents` and `actionable` share the
    // index of `alerts`, which the posting loop relies on.
    const std::vector<bool> withPid = alert_notices::namedWithPid(alerts);
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        const LoadAlert& alert = alerts[i];
        actionable.push_back(alert_notices::actionable(alert));
        contents.push_back(alert_notices::content(alert, actionable.back(), withPid[i]));
        std::optional<ProcessIdentity> identity;
        if (alert.contributor()) identity = alert.contributor()->owner().id();
        // Each alert goes to the front, so for A and then B the list reads B, A and then the older
        // ones.
        recent_.insert(recent_.begin(), RecentAlert{randomUUID(), alert.date(), alert.kind(), contents.back().title,
                                                    contents.back().body, identity});
    }
    // The newest stand in front, so cutting the tail removes the oldest.
    if (recent_.size() > recentLimit) recent_.resize(recentLimit);
    emit recentChanged();

    // The list is already updated at this point, so missing permission holds back only the
    // notices.
    if (authorization_ != NotificationAuthorization::authorized &&
        authorization_ != NotificationAuthorization::provisional)
        return;
    // The plan gives indexes into `alerts`, so a notice takes the content prepared for that same
    // alert.
    for (const std::size_t i : alert_notices::postingPlan(alerts))
        post(alerts[i], contents[i], actionable[i]);
}

// --- Posting ---

void LoadAlertCenter::post(const LoadAlert& alert, const alert_notices::Content& content, bool actionable) {
    if (!notificationsAvailable()) return;
    // The id ties the notice to its entry in pending_: the notice carries only the id, and
    // handle() looks the alert up with it.
    std::string request = randomUUID();
    const Date current = now();
    // Entries whose quit window has passed are removed whenever a new alert is posted, which keeps
    // the map from growing through a long run.
    std::erase_if(pending_, [&](const auto& entry) {
        return current.since(entry.second.date()) >= alert_notices::quitWindowSeconds;
    });
    pending_.insert_or_assign(request, detachedCopy(alert));
    // The id is moved away here, after pending_ has made its own copy of it as the key.
    send(alert_notices::category(alert, actionable), content.title, content.body,
         LoadAlertUserInfo::of(alert, std::move(request)), true);
}

// Posts a plain message without quit or mute. Its info is empty, so no pending alert can be found
// from it.
void LoadAlertCenter::postNote(const std::string& title, const std::string& body) {
    if (!notificationsAvailable()) return;
    send(LoadAlertCategory::info, title, body, LoadAlertUserInfo{}, false);
}

void LoadAlertCenter::send(LoadAlertCategory category, const std::string& title, const std::string& body,
                           LoadAlertUserInfo info, bool withActions) {
    // A click on any notice opens a page, so every notice offers the default action; only alerts that
    // name a workload that may be stopped offer quit and mute.
    FreedesktopNotifier::Notice notice = ProgramNotice::make(qText(title), qText(body));
    if (withActions)
        for (const alert_notices::Action& action : alert_notices::actions(category))
            notice.actions << qText(std::string(action.identifier)) << qText(std::string(action.title));
    notice.hints.insert(QStringLiteral("category"), QString::fromLatin1(noticeCategoryHint));
    // 1 is the normal level, and the protocol wants it as a single byte, hence the uchar and not
    // an int.
    notice.hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    notice.hints.insert(QStringLiteral("suppress-sound"), true);
    // The server assigns the id and reports it later, so the info travels with the callback until
    // there is an id to file it under.
    services_.notifier->post(notice, this, [this, info = std::move(info)](uint id) { remember(id, info); });
}

void LoadAlertCenter::remember(uint id, LoadAlertUserInfo info) {
    forget(id); // a server may hand out an id again
    notices_.emplace(id, RememberedNotice{std::move(info), {}});
    noticeOrder_.push_back(id);
    // Drops the oldest notices beyond the limit. The forget() above keeps each id in the order
    // list once: if id 7 were listed twice, evicting its older place would delete the newer
    // notice.
    while (noticeOrder_.size() > rememberedNoticeLimit) {
        notices_.erase(noticeOrder_.front());
        noticeOrder_.pop_front();
    }
}

void LoadAlertCenter::forget(uint id) {
    // The map and the order list hold the same ids, so an id missing from the map needs no search
    // in the list.
    if (notices_.erase(id) == 0) return;
    std::erase(noticeOrder_, id);
}

// --- Actions ---

void LoadAlertCenter::actionInvoked(uint id, const QString& action) {
    const auto it = notices_.find(id);
    if (it == notices_.end()) return; // not a notice of this run
    // A copy, so that the work started by handle() does not depend on the entry, which a closed
    // signal may remove.
    const RememberedNotice notice = it->second;
    handle(action, notice.info, notice.activationToken);
}

// Sorts out a pressed button. The alert is looked up first and copied, and it is missing when its
// window has passed, when a quit has used it, or when the notice was a plain note.
void LoadAlertCenter::handle(const QString& action, const LoadAlertUserInfo& info, const QString& activationToken) {
    std::optional<LoadAlert> alert;
    if (!info.alert.empty())
        if (const auto it = pending_.find(info.alert); it != pending_.end()) alert = it->second;

    if (action == QLatin1String(alert_notices::quitAction.data(), alert_notices::quitAction.size())) {
        // Age is checked here as well as in post(), because old entries leave pending_ only when
        // another alert is posted. At exactly the limit a quit is already refused, and the press
        // just opens the window.
        if (!alert || !alert->contributor() || !live_ ||
            now().since(alert->date()) >= alert_notices::quitWindowSeconds) {
            bringForward(std::nullopt, std::nullopt, activationToken);
            return;
        }
        // The first quit consumes the alert: a second one from the same notice only opens the page.
        pending_.erase(info.alert);
        quit(std::move(*alert));
        return;
    }
    if (action == QLatin1String(alert_notices::muteAction.data(), alert_notices::muteAction.size())) {
        // Without a key there is nothing to store the mute under, so the press has no effect.
        if (info.ignoreKey.empty()) return;
        auto ignored = settings_.ignored;
        // Falls back to the key as the name, so the list of mutes never shows a blank entry from
        // here.
        ignored[info.ignoreKey] = info.name.empty() ? info.ignoreKey : info.name;
        // Unlike ignore(), the watchdog runs on: the mute counts from the next snapshot.
        setIgnored(std::move(ignored));
        return;
    }
    if (action == QLatin1String(FreedesktopNotifier::defaultAction)) {
        std::optional<ProcessIdentity> identity;
        if (alert && alert->contributor()) identity = alert->contributor()->owner().id();
        // With the alert gone, the kind carried in the notice's own info still leads to the right
        // page, only without selecting a process.
        bringForward(alert ? std::optional(alert->kind()) : info.alertKind(), identity, activationToken);
    }
    // Anything else (a dismissal) does nothing.
}

// Asks the live model to quit the workload and reports the answer when it arrives. handle() has
// made sure that the contributor and the live model exist, and any other caller must do the same.
void LoadAlertCenter::quit(LoadAlert alert) {
    const Date start = now();
    // Copied out before the alert is moved into the handler below, since it is still needed to
    // start the quit.
    const LoadContributor contributor = *alert.contributor();
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, alert = std::move(alert), start] {
        watcher->deleteLater();
        // A quit that never answered (the live model went first) has nothing to report.
        if (watcher->future().resultCount() == 0) return;
        postNote(alert.contributor()->name(), watcher->result().toStdString());
        followUp(alert, start);
    });
    // Set after the connection is made, so that a future which finishes at once is not missed.
    watcher->setFuture(live_->quitFromLoadAlert(contributor));
}

// Looks again after a delay to see what became of the workload. The alert and the start time are
// copied into the timer's handler, as the caller's are gone by then.
void LoadAlertCenter::followUp(const LoadAlert& alert, Date start) {
    QTimer::singleShot(services_.followUpDelay, this, [this, alert, start] {
        if (!live_) return;
        const auto& snapshot = live_->state().snapshot;
        // There may be no snapshot yet, which is passed on as null; without a text in return no
        // note is posted.
        if (const auto body = alert_notices::followUpBody(alert, start, snapshot ? &*snapshot : nullptr))
            postNote(std::string(alert_notices::followUpTitle), *body);
    });
}

// --- Pages ---

std::string LoadAlertCenter::pageFor(std::optional<LoadAlert::Kind> kind) {
    if (!kind) return std::string(enumText(LivePage::workloads));
    // Has no default branch, so the compiler can warn when a new kind is added without a page; the
    // return below the switch covers a value outside the list.
    switch (*kind) {
    case LoadAlert::Kind::cpu:
    case LoadAlert::Kind::processCPU: return std::string(enumText(LivePage::workloads));
    case LoadAlert::Kind::memory:
    case LoadAlert::Kind::largeMemory:
    case LoadAlert::Kind::memoryGrowth: return std::string(enumText(LivePage::memory));
    case LoadAlert::Kind::thermal:
    case LoadAlert::Kind::fans: return shell_texts::fansDestination.toStdString();
    }
    return std::string(enumText(LivePage::workloads));
}

void LoadAlertCenter::showApp(std::optional<LoadAlert::Kind> kind, std::optional<ProcessIdentity> identity) {
    bringForward(kind, identity, QString());
}

// Prepares the live model and then raises the window. The selection and the destination are set
// first, so the window opens on the right page.
void LoadAlertCenter::bringForward(std::optional<LoadAlert::Kind> kind, std::optional<ProcessIdentity> identity,
                                   const QString& activationToken) {
    if (live_ && identity && live_->state().snapshot) {
        const auto& processes = live_->state().snapshot->processes();
        const bool sampled = std::any_of(processes.begin(), processes.end(),
                                         [&](const LiveProcess& p) { return p.id() == *identity; });
        // Only a process in the latest snapshot is selected; if it has ended in the meantime, the
        // previous selection stays.
        if (sampled) live_->setSelection({*identity});
    }
    if (live_) live_->setRequestedDestination(pageFor(kind));
    // The server's token lets the window take the focus on desktops that ask for one (Wayland's
    // activation): Qt reads it from the environment as the window is activated, so it is there only for
    // this raise and no child process inherits it.
    if (!activationToken.isEmpty()) qputenv(activationTokenVariable, activationToken.toUtf8());
    if (openMainWindow_) openMainWindow_();
    if (!activationToken.isEmpty()) qunsetenv(activationTokenVariable);
}

// --- Snooze and mutes ---

void LoadAlertCenter::snooze(std::int64_t minutes) {
    // Counts from now and replaces a running snooze: choosing 15 minutes with 40 left ends it in
    // 15, not in 55.
    setSnoozedUntil(now().adding(LoadAlertSettings::snoozeSeconds(minutes)));
    watchdog_.reset();
    clearCloserMonitoring();
}

void LoadAlertCenter::ignore(const std::string& key, const std::string& name) {
    auto ignored = settings_.ignored;
    // A key that is already muted gets the new name instead of a second entry.
    ignored[key] = name;
    setIgnored(std::move(ignored));
    watchdog_.reset();
}

void LoadAlertCenter::unignore(const std::string& key) {
    auto ignored = settings_.ignored;
    // An unknown key erases nothing, yet the map is still stored and the watchdog still reset.
    ignored.erase(key);
    setIgnored(std::move(ignored));
    watchdog_.reset();
}

} // namespace pv
