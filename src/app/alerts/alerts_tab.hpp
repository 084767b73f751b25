#pragma once

// The Settings window's first tab: the switch that turns load alerts on, the monitoring status, the snooze
// and the notification rows, the switch for notices when a diagnosis finishes, the four whole-machine
// thresholds, and the per-workload and heat policy.

#include "alerts/load_alert.hpp"

#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace pv {

class AlertStepper;
class LoadAlertSettingsView;
class VorixButton;
class VorixCompletionNoticeToggle;

class AlertsTab : public QWidget {
public:
    explicit AlertsTab(LoadAlertSettingsView& view);

    // Reads everything it shows again: the centre's values, the window's status, the clock for the snooze.
    void refresh();

    QCheckBox* enabledToggle() const { return enabled_; }
    // The completion-notice switch, the same stored choice as the tray panel's; none without a settings store.
    VorixCompletionNoticeToggle* completionNotices() const { return completionNotices_; }
    QLabel* statusText() const { return status_; }
    QLabel* pausedSymbol() const { return pausedSymbol_; }
    QLabel* snoozedText() const { return snoozedText_; }
    VorixButton* resumeButton() const { return resume_; }
    QToolButton* snoozeMenu() const { return snoozeMenu_; }
    QLabel* notificationText() const { return notificationText_; }
    VorixButton* openSettingsButton() const { return openSettings_; }
    VorixButton* allowButton() const { return allow_; }
    // The four whole-machine steppers, then the policy's in their order.
    const std::vector<AlertStepper*>& steppers() const { return steppers_; }
    // The five kind switches in their order (workload CPU, resident memory, growth, thermal, fans).
    const std::vector<QCheckBox*>& kindToggles() const { return kindToggles_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFirstSection(QVBoxLayout& form);
    void buildCompletionNotices(QVBoxLayout& form);
    void buildWholeComputer(QVBoxLayout& form);
    void buildPolicy(QVBoxLayout& form);
    void refreshStatus();
    void refreshSnooze();
    void refreshNotifications();
    bool snoozeShown() const;

    LoadAlertSettingsView& view_;
    QCheckBox* enabled_ = nullptr;
    VorixCompletionNoticeToggle* completionNotices_ = nullptr;
    QLabel* pausedSymbol_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* snoozeRow_ = nullptr;
    QWidget* snoozedRow_ = nullptr;
    QLabel* snoozedText_ = nullptr;
    VorixButton* resume_ = nullptr;
    QToolButton* snoozeMenu_ = nullptr;
    QWidget* notificationRow_ = nullptr;
    QLabel* notificationText_ = nullptr;
    VorixButton* openSettings_ = nullptr;
    VorixButton* allow_ = nullptr;
    std::vector<AlertStepper*> steppers_;
    std::vector<QCheckBox*> kindToggles_;
    std::vector<std::pair<QCheckBox*, LoadAlert::Kind>> toggleKinds_;
};

} // namespace pv
