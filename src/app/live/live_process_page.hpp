#pragma once

// A live page (Processes, Ports, Agent sessions, Memory): the search and actions row above the process
// table. The page owns no data: the table's item model follows the live model's rows, the search, the
// include-system switch, the grouping and the selection are the live model's and written back at once.

#include "live/live_view_model.hpp"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;

namespace pv {

class ProcessTableModel;

class LiveProcessPage : public QWidget {
    Q_OBJECT
public:
    LiveProcessPage(LiveViewModel& live, LivePage page, QWidget* parent = nullptr);

    LivePage page() const { return page_; }
    QLineEdit* searchField() const { return search_; }
    QTreeView* table() const { return table_; }
    ProcessTableModel* tableModel() const { return model_; }
    QToolButton* stopButton() const { return stop_; }
    QToolButton* groupButton() const { return group_; }
    // The empty state's title, or empty while rows show.
    QString emptyTitle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSearch();
    void showControls();
    void showSelection();
    void takeSelection();
    void showEmptyState();
    void fillStopMenu();

    LiveViewModel& live_;
    const LivePage page_;
    ProcessTableModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QCheckBox* includeSystem_ = nullptr;
    QToolButton* group_ = nullptr;
    QToolButton* stop_ = nullptr;
    QTreeView* table_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    // Set while the view's selection is written from the model, so that write is not sent back.
    bool syncingSelection_ = false;
};

} // namespace pv
