#pragma once

// The load-alert centre: the one owner, on the GUI thread, of the user's alert settings, the watchdog that
// every live snapshot goes through, the alerts of this session, and the desktop notices that carry them.
// Alerts are off until the user turns them on. Nothing here acts on a process by itself: the only action is
// the quit the user picks on a notice, and it goes through the live model, which re-checks what it stops.
//
// Every published value has a setter and a change signal; each assignment takes effect and is announced even
// when the value does not change. Notices are posted only by the installed program and only while the
// notification server answers that it offers actions.

// moc of Qt 6.4 cannot parse the C++20 concepts of the core headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "alerts/load_alert.hpp"
#include "alerts/load_alert_notices.hpp"
#include "alerts/load_alert_settings.hpp"
#include "alerts/pulse_watchdog.hpp"
#include "common/date.hpp"
#include "process/process_identity.hpp"
#include "sampling/live_snapshot.hpp"
#endif

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pv {

class FreedesktopNotifier;
class LiveViewModel;
class UserDefaults;

// Whether notices may be shown. Linux asks no permission: the answer of the notification server decides
// (it answers and offers actions: authorized; no bus, no server or no actions: denied). The last two values
// never occur here and count as they would elsewhere.
enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

class LoadAlertCenter : public QObject {
    Q_OBJECT
public:
    // Alerts kept in the recent list.
    static constexpr std::size_t recentLimit = 50;
    // Notices whose user info is kept for the user's later actions, newest kept.
    static constexpr std::size_t rememberedNoticeLimit = 256;

    struct Services {
        // The settings store; none keeps the settings for this run only.
        std::shared_ptr<UserDefaults> defaults;
        // The program runs from its installed layout; only then are notices posted.
        std::function<bool()> installed;
        std::shared_ptr<FreedesktopNotifier> notifier;
        // The machine's logical processor count, asked every pass.
        std::function<int()> coreCount;
        // The pause between a quit and the note that compares a later sample.
        std::chrono::milliseconds followUpDelay{40'000};
    };
    // The running program's: the given settings store, the installed layout, the session bus, the online
    // processors.
    static Services systemServices(std::shared_ptr<UserDefaults> defaults);

    // Reads the settings (writing nothing) and sets up the watchdog with them. Attached to nothing yet.
    explicit LoadAlertCenter(Services services, QObject* parent = nullptr);
    ~LoadAlertCenter() override;

    // --- Settings, kept in the user defaults as entered ---
    // A setter whose value cannot be written to the settings file (a read-only or full file system) keeps the
    // stored value, says so here and announces its own change all the same, so a window shows the stored value
    // again; the next change that is written clears it.
    bool saveFailed() const { return saveFailed_; }
    bool enabled() const { return settings_.enabled; }
    // Stores; restarts the watchdog and clears the live model's closer monitoring; turning on asks the
    // notification server again.
    void setEnabled(bool enabled);
    std::int64_t cpuPercent() const { return settings_.cpuPercent; }
    std::int64_t cpuSeconds() const { return settings_.cpuSeconds; }
    std::int64_t memorySeconds() const { return settings_.memorySeconds; }
    std::int64_t cooldownMinutes() const { return settings_.cooldownMinutes; }
    // Each stores the value unclamped and applies the policies.
    void setCpuPercent(std::int64_t value);
    void setCpuSeconds(std::int64_t value);
    void setMemorySeconds(std::int64_t value);
    void setCooldownMinutes(std::int64_t value);
    // Muted workloads: ignore key -> display name.
    const std::map<std::string, std::string>& ignored() const { return settings_.ignored; }
    // Stores the whole map; the watchdog sees it from the next snapshot on.
    void setIgnored(std::map<std::string, std::string> ignored);
    const WatchdogPolicy& watchdogPolicy() const { return settings_.watchdogPolicy; }
    // Stores its document (nothing when it cannot be written) and applies the policies.
    void setWatchdogPolicy(WatchdogPolicy policy);
    const LoadAlertSettings& settings() const { return settings_; }
    // The whole-machine policy the watchdog runs with, from the four numbers, clamped.
    LoadAlertPolicy policy() const { return settings_.policy(); }

    // --- State of this run ---
    NotificationAuthorization authorization() const { return authorization_; }
    const std::optional<Date>& snoozedUntil() const { return snoozedUntil_; }
    // No side effect of its own (the resume action also calls resetWatchdog()).
    void setSnoozedUntil(std::optional<Date> until);
    // Newest first, at most recentLimit.
    const std::vector<RecentAlert>& recent() const { return recent_; }
    void setRecent(std::vector<RecentAlert> recent);

    const PulseWatchdog& watchdog() const { return watchdog_; }
    // Forgets the watchdog's open windows (never its cooldowns).
    void resetWatchdog();

    // --- Operations ---
    // Only the installed program touches the notification server.
    bool notificationsAvailable() const;
    // Connects to the live model once: every snapshot reaches observe(), every new measurement window
    // resets the watchdog, and the notices' actions are heard. A later call does nothing while that model
    // lives, not even keep the new callback.
    void attach(LiveViewModel& live, std::function<void()> openMainWindow);
    // The attached live model, while it lives.
    LiveViewModel* live() const;
    // One snapshot: off or snoozed, the watchdog restarts; otherwise its new alerts go to the front of the
    // recent list and, while notices are authorized, are posted once per workload or kind.
    void observe(const LiveSnapshot& snapshot);
    // Silences alerts for clamp(minutes, 1, 1440) minutes from now.
    void snooze(std::int64_t minutes);
    // Mutes a workload, or lifts the mute; both restart the watchdog.
    void ignore(const std::string& key, const std::string& name);
    void unignore(const std::string& key);
    // Ask the notification server; the answer sets authorization() later. Both return at once and do
    // nothing when notices are not available.
    void refreshAuthorization();
    void requestAuthorization();
    // Selects the process when it is still sampled, asks the main window for the kind's page and brings it
    // forward.
    void showApp(std::optional<LoadAlert::Kind> kind, std::optional<ProcessIdentity> identity);
    // The dashboard page of an alert kind: "Processes", "Memory" or "Fans & heat".
    static std::string pageFor(std::optional<LoadAlert::Kind> kind);

    // Posted alerts that can still be acted on (kept until a later post finds them too old).
    std::size_t pendingCount() const { return pending_.size(); }

signals:
    void enabledChanged();
    void cpuPercentChanged();
    void cpuSecondsChanged();
    void memorySecondsChanged();
    void cooldownMinutesChanged();
    void ignoredChanged();
    void watchdogPolicyChanged();
    void authorizationChanged();
    void snoozedUntilChanged();
    void recentChanged();
    void saveFailedChanged();

private:
    struct RememberedNotice {
        LoadAlertUserInfo info;
        QString activationToken;
    };

    Date now() const;
    // Runs `write` (one change of `key` in the settings store) and records whether it was written; a change
    // that was not is taken back in the store too. True without a store.
    bool store(std::string_view key, const std::function<bool(UserDefaults&)>& write);
    // Stores one of the four numbers unclamped, applies the policies and announces it.
    void setThreshold(std::int64_t LoadAlertSettings::*field, std::string_view key, std::int64_t value,
                      void (LoadAlertCenter::*changed)());
    void applyPolicies();
    void clearCloserMonitoring();
    void setAuthorization(NotificationAuthorization authorization);

    void post(const LoadAlert& alert, const alert_notices::Content& content, bool actionable);
    void postNote(const std::string& title, const std::string& body);
    void send(LoadAlertCategory category, const std::string& title, const std::string& body,
              LoadAlertUserInfo info, bool withActions);
    void remember(uint id, LoadAlertUserInfo info);
    void forget(uint id);

    void actionInvoked(uint id, const QString& action);
    void handle(const QString& action, const LoadAlertUserInfo& info, const QString& activationToken);
    void quit(LoadAlert alert);
    void followUp(const LoadAlert& alert, Date start);
    void bringForward(std::optional<LoadAlert::Kind> kind, std::optional<ProcessIdentity> identity,
                      const QString& activationToken);

    Services services_;
    LoadAlertSettings settings_;
    // The mutes as the watchdog takes them, kept beside the map.
    IgnoredKeys ignoredKeys_;
    bool saveFailed_ = false;
    NotificationAuthorization authorization_ = NotificationAuthorization::notDetermined;
    std::optional<Date> snoozedUntil_;
    std::vector<RecentAlert> recent_;
    QPointer<LiveViewModel> live_;
    std::function<void()> openMainWindow_;
    PulseWatchdog watchdog_;
    // Posted alerts by request id; their workloads are detached from the pass that found them.
    std::unordered_map<std::string, LoadAlert> pending_;
    // What each notice posted by this run carries, by the server's id; notices of other programs and of
    // earlier runs are not here.
    std::unordered_map<uint, RememberedNotice> notices_;
    std::deque<uint> noticeOrder_;
};

} // namespace pv
