#pragma once

// The process table of a live page: the sort headers, then one row per process of the page (or titled
// sections of rows under a grouping), drawn by the row delegate over the table's item model. A row's stop
// button and its context menu (copy, open, reveal, stop) act through the live model: stopping always opens
// the stop review first.

#include "live/model/live_view_model.hpp"

#include <QPersistentModelIndex>
#include <QTreeView>

#include <cstddef>
#include <optional>
#include <vector>

class QMenu;

namespace pv {

class ProcessRowDelegate;
class ProcessTableHeader;
class ProcessTableModel;

class ProcessTableView : public QTreeView {
    Q_OBJECT
public:
    ProcessTableView(LiveViewModel& live, LivePage page, QWidget* parent = nullptr);

    ProcessTableModel* tableModel() const { return model_; }
    ProcessTableHeader* sortHeader() const { return header_; }
    // The stop button of a row, in viewport coordinates; empty on pages without one.
    QRect stopButtonRect(const QModelIndex& index) const;
    // The context menu of the row at `index` (none for a group title), owned by the caller.
    QMenu* menuFor(const QModelIndex& index);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The row index whose stop button is at `position`, or an invalid index.
    QModelIndex stopButtonAt(const QPoint& position) const;
    void showStructure();

    // What one row drawn in the viewport looks like: where it stands and a digest of everything it draws.
    struct ShownRow {
        int top = 0;
        int height = 0;
        std::size_t look = 0;
        friend bool operator==(const ShownRow&, const ShownRow&) = default;
    };
    std::vector<ShownRow> shownRows() const;
    std::size_t lookOf(const QModelIndex& row) const;
    // Around a refresh of the model: the viewport's own repaints are held back and only the rows whose look
    // changed at their place are redrawn afterwards. An idle table whose texts stay the same redraws nothing.
    void holdRepaints();
    void repaintChangedRows();

    LiveViewModel& live_;
    const LivePage page_;
    ProcessTableModel* model_ = nullptr;
    ProcessTableHeader* header_ = nullptr;
    ProcessRowDelegate* delegate_ = nullptr;
    std::optional<int> stopColumn_;
    // The stop button pressed, until the release.
    QPersistentModelIndex pressedStop_;
    // The rows shown before the refresh under way, while its repaints are held back.
    std::optional<std::vector<ShownRow>> shownBefore_;
};

} // namespace pv
