#pragma once

// The Settings window's content: where load alerts are switched on and tuned. Three tabs (Alerts, Workload
// limits, Recent alerts) edit the load-alert centre, which keeps and applies every value; the window keeps
// only its own view state. It reads the live model but never samples and never counts as a window that
// somebody watches, so opening it changes neither sampling nor its cadence.

#ifndef Q_MOC_RUN
#include "alerts/load_alert_settings_form.hpp"
#include "alerts/load_contributor.hpp"
#include "sampling/live_snapshot.hpp"
#endif

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QTabWidget;

namespace pv {

class AlertsTab;
class LiveViewModel;
class LoadAlertCenter;
class MonitoringSurface;
class RecentAlertsTab;
class WorkloadLimitsTab;

class LoadAlertSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 600;
    static constexpr int fixedHeight = 700;
    // The least height fitting a small screen leaves it: each tab's form scrolls in what remains.
    static constexpr int leastHeight = 400;
    static constexpr int tabInset = 12;
    enum Tab { alerts = 0, workloadLimits = 1, recentAlerts = 2 };

    LoadAlertSettingsView(LoadAlertCenter& alerts, LiveViewModel& live, QWidget* parent = nullptr);
    ~LoadAlertSettingsView() override;

    // Gives the window its fixed size, whole (frame included) on a screen whose available area is
    // `available`; the forms scroll in a shorter window.
    void fitWithin(const QSize& available);

    LoadAlertCenter& centre() const { return alerts_; }
    LiveViewModel& live() const { return live_; }

    // --- The window's own state ---
    const QString& workloadSearch() const { return workloadSearch_; }
    void setWorkloadSearch(const QString& search);
    int selectedTab() const;
    void setSelectedTab(int tab);
    bool windowOpen() const { return windowOpen_; }
    // The running workloads the Workload limits tab offers: filled on that tab while the window is open,
    // emptied when it closes.
    const std::vector<LoadContributor>& availableWorkloads() const { return availableWorkloads_; }
    // Rebuilds availableWorkloads() from `snapshot` (none: empty).
    void updateWorkloads(const LiveSnapshot* snapshot);
    // The available workloads that match the search, at most 80.
    std::vector<const LoadContributor*> runningWorkloads() const;
    const QString& monitoringStatus() const { return monitoringStatus_; }
    bool isPaused() const { return isPaused_; }
    // Whether the live model holds a snapshot (the workload menus are usable).
    bool hasSnapshot() const;

    QTabWidget* tabs() const { return tabs_; }
    AlertsTab* alertsTab() const { return alertsTab_; }
    WorkloadLimitsTab* limitsTab() const { return limitsTab_; }
    RecentAlertsTab* recentTab() const { return recentTab_; }
    // Shown while the last change of a setting could not be stored.
    QLabel* saveFailedText() const { return saveFailedText_; }

signals:
    // The status line or the pause flag changed.
    void statusChanged();
    void workloadSearchChanged();
    void snapshotPresenceChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void windowOpened(bool open);
    void tabChanged(int tab);
    void snapshotArrived();
    void pausedArrived(bool paused);
    void setStatus();
    void setPausedFlag(bool paused);
    const LiveSnapshot* currentSnapshot() const;

    LoadAlertCenter& alerts_;
    LiveViewModel& live_;
    QString workloadSearch_;
    bool windowOpen_ = true;
    std::vector<LoadContributor> availableWorkloads_;
    QString monitoringStatus_;
    bool isPaused_ = false;
    // The last value of the live model's pause flag this window heard: repeats are skipped.
    std::optional<bool> lastPaused_;
    bool shownOnce_ = false;

    QTabWidget* tabs_ = nullptr;
    AlertsTab* alertsTab_ = nullptr;
    WorkloadLimitsTab* limitsTab_ = nullptr;
    RecentAlertsTab* recentTab_ = nullptr;
    QLabel* saveFailedText_ = nullptr;
    MonitoringSurface* surface_ = nullptr;
};

} // namespace pv
