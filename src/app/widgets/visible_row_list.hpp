#pragma once

// A list of rows that are widgets (buttons, steppers), for lists of any length: the rows are the rows of a
// model, all of one height, and a widget exists only for each row that can be seen. Scrolling, a resize or a
// change of the model makes the widgets of rows that came into sight and drops those of rows that left it, so
// a list of fifty thousand entries costs what the dozen rows on screen cost. A row's widget is told when its
// row's data changed. The list is as tall as its rows up to a number of them, and scrolls beyond that.

#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <vector>

namespace pv {

class VisibleRowList : public QListView {
public:
    // Makes the widget of one row (parented to the list's viewport by the caller's return).
    using MakeRow = std::function<QWidget*(const QModelIndex& index, QWidget* parent)>;
    // Brings an existing row's widget up to date with its row's data.
    using RefreshRow = std::function<void(QWidget* row, const QModelIndex& index)>;

    VisibleRowList(int rowHeight, int mostRowsShown, MakeRow make, RefreshRow refresh, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // The widgets that exist now, in row order, with their rows.
    std::vector<std::pair<int, QWidget*>> rowWidgets() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    // Schedules one sync for the next turn of the event loop, after the view has laid its rows out.
    void syncSoon();
    void sync();
    void fitHeight();

    int rowHeight_;
    int mostRowsShown_;
    MakeRow make_;
    RefreshRow refresh_;
    std::vector<std::pair<QPersistentModelIndex, QPointer<QWidget>>> made_;
    bool syncQueued_ = false;
};

} // namespace pv
