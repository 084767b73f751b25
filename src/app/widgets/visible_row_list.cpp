#include "widgets/visible_row_list.hpp"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace pv {
namespace {

// Every row is as tall as the list says and paints nothing: its widget covers it.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(1, height_); }
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    // A row's widget spans the viewport as it is now, whatever width the view laid the row out at (the item
    // width can predate a scroll bar that narrowed the viewport since).
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget);
        const int width = view != nullptr ? view->viewport()->width() : option.rect.width();
        editor->setGeometry(option.rect.x(), option.rect.y(), width, option.rect.height());
    }

private:
    int height_;
};

// Rows made just outside the visible ones, so a small scroll shows rows that are there already.
constexpr int spareRows = 2;

} // namespace

VisibleRowList::VisibleRowList(int rowHeight, int mostRowsShown, MakeRow make, RefreshRow refresh, QWidget* parent)
    : QListView(parent), rowHeight_(rowHeight), mostRowsShown_(mostRowsShown), make_(std::move(make)),
      refresh_(std::move(refresh)) {
    setItemDelegate(new FixedRowDelegate(rowHeight_, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(std::max(1, rowHeight_ / 3));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are laid out again when the viewport's width changes (a scroll bar appearing narrows it), so a row
    // never reaches under the scroll bar.
    setResizeMode(QListView::Adjust);
    // The rows sit on whatever the list sits on.
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    fitHeight();
}

void VisibleRowList::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    if (model == nullptr) return;
    const auto changed = [this] {
        fitHeight();
        syncSoon();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    fitHeight();
    syncSoon();
}

std::vector<std::pair<int, QWidget*>> VisibleRowList::rowWidgets() const {
    std::vector<std::pair<int, QWidget*>> rows;
    for (const auto& [index, widget] : made_)
        if (widget && index.isValid() && indexWidget(index) == widget) rows.emplace_back(index.row(), widget.data());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QSize VisibleRowList::sizeHint() const {
    return QSize(QListView::sizeHint().width(), height());
}

QSize VisibleRowList::minimumSizeHint() const {
    return QSize(0, height());
}

void VisibleRowList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    syncSoon();
}

void VisibleRowList::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    // Made at once, so no blank row shows while scrolling.
    sync();
}

void VisibleRowList::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    syncSoon();
}

void VisibleRowList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    QListView::dataChanged(topLeft, bottomRight, roles);
    for (const auto& [index, widget] : made_)
        if (widget && index.isValid() && index.row() >= topLeft.row() && index.row() <= bottomRight.row() &&
            indexWidget(index) == widget)
            refresh_(widget, index);
}

void VisibleRowList::syncSoon() {
    if (syncQueued_) return;
    syncQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        syncQueued_ = false;
        sync();
    });
}

void VisibleRowList::sync() {
    QAbstractItemModel* rows = model();
    // Forget the widgets the view let go of (their rows were removed, or the model was reset).
    std::erase_if(made_, [this](const auto& entry) {
        return !entry.second || !entry.first.isValid() || indexWidget(entry.first) != entry.second;
    });
    if (rows == nullptr || !isVisible()) return;
    const int count = rows->rowCount();
    int first = 0;
    int last = -1;
    if (count > 0) {
        executeDelayedItemsLayout();
        const QModelIndex top = indexAt(QPoint(1, 0));
        const QModelIndex bottom = indexAt(QPoint(1, viewport()->height() - 1));
        first = std::max(0, (top.isValid() ? top.row() : 0) - spareRows);
        last = std::min(count - 1, (bottom.isValid() ? bottom.row() : count - 1) + spareRows);
    }
    // Rows that left the sight lose their widgets; rows that came into it get theirs.
    std::erase_if(made_, [&](const auto& entry) {
        const int row = entry.first.row();
        if (row >= first && row <= last) return false;
        // The view lets go of the widget without deleting it; it goes once any event it is handling is over.
        setIndexWidget(entry.first, nullptr);
        if (QWidget* widget = entry.second) {
            widget->hide();
            widget->deleteLater();
        }
        return true;
    });
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = rows->index(row, 0);
        if (indexWidget(index) != nullptr) continue;
        QWidget* widget = make_(index, viewport());
        setIndexWidget(index, widget);
        made_.emplace_back(QPersistentModelIndex(index), widget);
    }
}

void VisibleRowList::fitHeight() {
    const int count = model() ? model()->rowCount() : 0;
    setFixedHeight(std::min(count, mostRowsShown_) * rowHeight_ + 2 * frameWidth());
    setVerticalScrollBarPolicy(count > mostRowsShown_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

} // namespace pv
