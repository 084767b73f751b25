#pragma once

// The Settings window's second tab: custom CPU and resident-memory limits for chosen workloads, and muted
// workloads, both picked from the workloads running now. Limits and mutes are keyed by the workload's ignore
// key, so they outlive the processes and stay listed after those stop.

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace pv {

class AlertStepper;
class LoadAlertSettingsView;
class VorixButton;

class WorkloadLimitsTab : public QWidget {
public:
    // One custom limit: its workload's name, the remove button and its two steppers.
    struct LimitRow {
        std::string key;
        QWidget* widget;
        QLabel* name;
        VorixButton* remove;
        AlertStepper* cpu;
        AlertStepper* memory;
    };
    struct MuteRow {
        std::string key;
        QWidget* widget;
        QLabel* name;
        VorixButton* unmute;
    };

    explicit WorkloadLimitsTab(LoadAlertSettingsView& view);

    QLineEdit* searchField() const { return search_; }
    QToolButton* addMenu() const { return add_; }
    QToolButton* muteMenu() const { return mute_; }
    QLabel* nothingMuted() const { return nothingMuted_; }
    const std::vector<LimitRow>& limitRows() const { return limitRows_; }
    const std::vector<MuteRow>& muteRows() const { return muteRows_; }

private:
    // Fills a menu with the running workloads when it opens, so snapshots never rebuild it.
    void fillMenu(QMenu* menu, bool muting);
    void addLimit(const std::string& key, const std::string& name);
    void refreshMenus();
    void refreshLimits();
    void refreshMutes();

    LoadAlertSettingsView& view_;
    QLineEdit* search_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* mute_ = nullptr;
    QVBoxLayout* limits_ = nullptr;
    QVBoxLayout* mutes_ = nullptr;
    QLabel* nothingMuted_ = nullptr;
    std::vector<LimitRow> limitRows_;
    std::vector<MuteRow> muteRows_;
};

} // namespace pv
