#pragma once

// The Settings window's second tab: custom CPU and resident-memory limits for chosen workloads, and muted
// workloads, both picked from the workloads running now. Limits and mutes are keyed by the workload's ignore
// key, so they outlive the processes and stay listed after those stop. A settings file may hold tens of
// thousands of either: each list is a model whose rows get widgets only while they can be seen, built when
// the tab is first shown and updated in place on every change.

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
class VisibleRowList;
class VorixButton;
class WorkloadListModel;

class WorkloadLimitsTab : public QWidget {
public:
    // One custom limit in sight: its workload's name, the remove button and its two steppers.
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
    ~WorkloadLimitsTab() override;

    QLineEdit* searchField() const { return search_; }
    QToolButton* addMenu() const { return add_; }
    QToolButton* muteMenu() const { return mute_; }
    QLabel* nothingMuted() const { return nothingMuted_; }
    // Both lists, once the tab has been shown.
    VisibleRowList* limitList() const { return limitList_; }
    VisibleRowList* muteList() const { return muteList_; }
    // The rows that have widgets now (those in sight), in list order; none before the tab was first shown.
    std::vector<LimitRow> limitRows() const;
    std::vector<MuteRow> muteRows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Makes both lists and fills them from the centre: the first time the tab shows.
    void build();
    QWidget* makeLimitRow(int row, QWidget* parent);
    QWidget* makeMuteRow(int row, QWidget* parent);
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
    WorkloadListModel* limitModel_ = nullptr;
    WorkloadListModel* muteModel_ = nullptr;
    VisibleRowList* limitList_ = nullptr;
    VisibleRowList* muteList_ = nullptr;
};

} // namespace pv
