#pragma once

// The Settings window's third tab: the alerts the centre raised in this run, newest first, each leading to
// the page of the main window that shows its evidence.

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace pv {

class LoadAlertSettingsView;
class VorixButton;

class RecentAlertsTab : public QWidget {
public:
    struct Row {
        std::string id;
        QWidget* widget;
        QLabel* title;
        QLabel* time;
        QLabel* body;
        VorixButton* open;
    };

    explicit RecentAlertsTab(LoadAlertSettingsView& view);

    QLabel* emptyText() const { return empty_; }
    const std::vector<Row>& rows() const { return rows_; }
    VorixButton* clearButton() const { return clear_; }

private:
    void refresh();

    LoadAlertSettingsView& view_;
    QLabel* empty_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    VorixButton* clear_ = nullptr;
    std::vector<Row> rows_;
};

} // namespace pv
