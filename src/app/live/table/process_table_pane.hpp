#pragma once

// The table pane of a live page: the process table with its empty state laid over it. It owns no data: the
// table's item model follows the live model's rows of the page, and the selection is the live model's,
// written both ways.

#include "live/model/live_view_model.hpp"

#include <QWidget>

class QLabel;
class QToolButton;

namespace pv {

class ProcessTableModel;
class ProcessTableView;

class ProcessTablePane : public QWidget {
    Q_OBJECT
public:
    ProcessTablePane(LiveViewModel& live, LivePage page, QWidget* parent = nullptr);

    ProcessTableView* table() const { return table_; }
    ProcessTableModel* tableModel() const { return model_; }
    // The empty state's title and the sentence below it, or empty while rows show.
    QString emptyTitle() const;
    QString emptyText() const;
    // The empty state's symbol (a name of the kit's symbols), or empty while rows show.
    QString emptySymbol() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelection();
    void takeSelection();
    void showEmptyState();

    LiveViewModel& live_;
    const LivePage page_;
    ProcessTableModel* model_ = nullptr;
    ProcessTableView* table_ = nullptr;
    QWidget* empty_ = nullptr;
    static constexpr int emptySymbolPixels = 36;
    QLabel* emptySymbol_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    // Set while the view's selection is written from the model, so that write is not sent back.
    bool syncingSelection_ = false;
};

} // namespace pv
