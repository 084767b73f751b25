#include "live/table/process_table_view.hpp"

#include "desktop/desktop_workspace.hpp"
#include "live/process_row_texts.hpp"
#include "live/table/process_row_delegate.hpp"
#include "live/table/process_table_header.hpp"
#include "live/table/process_table_model.hpp"
#include "theme/process_icon.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QMouseEvent>

namespace pv {

namespace {

using Column = ProcessTableModel::Column;

// The fixed width of a column's cells; 0 for the process column, which takes the rest.
int cellWidth(Column column) {
    switch (column) {
    case Column::leadingPorts: return 160;
    case Column::icon: return 28;
    case Column::running: return 76;
    case Column::cpu: return 54;
    case Column::memory:
    case Column::ports: return 72;
    case Column::stop: return 54;
    case Column::process: break;
    }
    return 0;
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ProcessTableView::ProcessTableView(LiveViewModel& live, LivePage page, QWidget* parent)
    : QTreeView(parent), live_(live), page_(page) {
    model_ = new ProcessTableModel(live_, page_, this);
    header_ = new ProcessTableHeader(*model_, this);
    setHeader(header_);
    setModel(model_);
    delegate_ = new ProcessRowDelegate(*this, *model_);
    setItemDelegate(delegate_);

    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    // Rows on the Ports and Agent sessions pages say more and grow taller.
    setUniformRowHeights(false);
    // Scrolling by row lets a relayout measure only the rows shown and the last screenful; scrolling by pixel,
    // which some styles choose, would measure every row of a 5,000-row table after each pass.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The table pane is set in the theme's sans face at 13 px.
    setFont(TextStyles::theme(QFont::Normal, TextStyles::tablePixels));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::Text, PulseTheme::ink.toQColor());
    colours.setColor(QPalette::Highlight, PulseTheme::mintInk.opacity(0.1).toQColor());
    colours.setColor(QPalette::HighlightedText, PulseTheme::ink.toQColor());
    setPalette(colours);

    const auto& columns = model_->columns();
    const int count = static_cast<int>(columns.size());
    for (int i = 0; i < count; ++i) {
        if (columns[i] == Column::stop) stopColumn_ = i;
        const int width = cellWidth(columns[i]);
        if (width == 0) {
            header_->setSectionResizeMode(i, QHeaderView::Stretch);
        } else {
            header_->setSectionResizeMode(i, QHeaderView::Fixed);
            header_->resizeSection(i, ProcessRowDelegate::sectionWidth(width, i == 0, i == count - 1));
        }
    }
    header_->setMinimumSectionSize(0);

    connect(model_, &QAbstractItemModel::modelReset, this, &ProcessTableView::showStructure);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ProcessTableView::showStructure);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &ProcessTableView::showStructure);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &ProcessTableView::showStructure);
    connect(model_, &ProcessTableModel::refreshStarting, this, &ProcessTableView::holdRepaints);
    connect(model_, &ProcessTableModel::refreshFinished, this, &ProcessTableView::repaintChangedRows);
    showStructure();
}

std::size_t ProcessTableView::lookOf(const QModelIndex& row) const {
    static constexpr int roles[] = {Qt::DisplayRole,
                                    ProcessTableModel::groupRole,
                                    ProcessTableModel::subtitleRole,
                                    ProcessTableModel::contextRole,
                                    ProcessTableModel::startRole,
                                    ProcessTableModel::morePortsRole,
                                    ProcessTableModel::bindScopeRole,
                                    ProcessTableModel::partialPortsRole,
                                    ProcessTableModel::listingPortsRole,
                                    ProcessTableModel::stopEnabledRole};
    std::size_t look = qHash(selectionModel() && selectionModel()->isSelected(row));
    look = qHash(hasFocus() && currentIndex().row() == row.row() && currentIndex().parent() == row.parent(), look);
    for (int column = 0; column < model_->columnCount(); ++column) {
        const QModelIndex cell = row.siblingAtColumn(column);
        for (const int role : roles) look = qHash(cell.data(role).toString(), look);
    }
    // The icon: its executable's image, or the program's own.
    if (const LiveProcess* p = model_->process(row)) {
        look = qHash(QString::fromStdString(p->executable()), look);
        look = qHash(p->id().pid == ProcessIcon::ownPid(), look);
    }
    return look;
}

std::vector<ProcessTableView::ShownRow> ProcessTableView::shownRows() const {
    std::vector<ShownRow> shown;
    const int bottom = viewport()->height();
    for (QModelIndex row = indexAt(QPoint(0, 0)).siblingAtColumn(0); row.isValid(); row = indexBelow(row)) {
        const QRect place = visualRect(row);
        if (place.top() >= bottom) break;
        shown.push_back(ShownRow{place.top(), place.height(), lookOf(row)});
    }
    return shown;
}

void ProcessTableView::holdRepaints() {
    if (!isVisible() || !viewport()->updatesEnabled()) return;
    // What the viewport shows is what the laid-out rows say: a layout still pending is done first.
    executeDelayedItemsLayout();
    shownBefore_ = shownRows();
    viewport()->setUpdatesEnabled(false);
}

void ProcessTableView::repaintChangedRows() {
    if (!shownBefore_) return;
    const std::vector<ShownRow> before = std::move(*shownBefore_);
    shownBefore_.reset();
    // Rows may have come, gone, moved or changed height: lay them out now, while repaints are held back.
    doItemsLayout();
    // Updates come back on without the whole-viewport repaint that setUpdatesEnabled(true) would ask for.
    viewport()->setAttribute(Qt::WA_ForceUpdatesDisabled, false);
    viewport()->setAttribute(Qt::WA_UpdatesDisabled, false);
    // Holding the viewport's repaints held its children's too (the empty state laid over the rows); each
    // that was not held on its own account takes updates again and draws what the pass gave it.
    for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->testAttribute(Qt::WA_ForceUpdatesDisabled)) child->setUpdatesEnabled(true);
    // Scrolling with repaints held back moved no pixels, so the viewport still shows `before` where it stood:
    // a place whose row looks the same needs nothing.
    const std::vector<ShownRow> after = shownRows();
    const int width = viewport()->width();
    if (after.size() != before.size()) {
        // Rows came or went on screen: from the first place that differs down, including the space below.
        std::size_t same = 0;
        while (same < after.size() && same < before.size() && after[same] == before[same]) ++same;
        const int top = same < after.size() ? after[same].top : same < before.size() ? before[same].top : 0;
        viewport()->update(QRect(0, top, width, viewport()->height() - top));
        return;
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) continue;
        if (after[i].top != before[i].top || after[i].height != before[i].height) {
            viewport()->update(QRect(0, std::min(after[i].top, before[i].top), width, viewport()->height()));
            return;
        }
        viewport()->update(QRect(0, after[i].top, width, after[i].height));
    }
}

void ProcessTableView::showStructure() {
    // A group's rows always show. Only the groups are expanded: the tree keeps a tracked index per expanded
    // item, and one per process would make every removal cost the whole table.
    if (!model_->groupsRows()) return;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex group = model_->index(row, 0);
        if (!isExpanded(group)) expand(group);
    }
}

void ProcessTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    // A pass changes every row's values. The tree would measure each changed row again at once (its rows
    // differ in height); one delayed relayout instead measures only the rows that are drawn.
    scheduleDelayedItemsLayout();
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

QRect ProcessTableView::stopButtonRect(const QModelIndex& index) const {
    if (!stopColumn_ || !model_->process(index)) return {};
    const QModelIndex cell = index.siblingAtColumn(*stopColumn_);
    return ProcessRowDelegate::stopButtonRect(visualRect(cell), *stopColumn_, model_->columnCount());
}

QModelIndex ProcessTableView::stopButtonAt(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || !stopButtonRect(index).contains(position)) return {};
    return index.siblingAtColumn(*stopColumn_);
}

void ProcessTableView::mousePressEvent(QMouseEvent* event) {
    // A press on a stop button neither selects the row nor starts a drag.
    if (event->button() == Qt::LeftButton) {
        const QModelIndex stop = stopButtonAt(event->position().toPoint());
        if (stop.isValid()) {
            pressedStop_ = stop;
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void ProcessTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (pressedStop_.isValid()) {
        const QModelIndex pressed = pressedStop_;
        pressedStop_ = QPersistentModelIndex();
        event->accept();
        if (stopButtonAt(event->position().toPoint()) != pressed) return;
        if (!pressed.data(ProcessTableModel::stopEnabledRole).toBool()) return;
        if (const LiveProcess* p = model_->process(pressed)) live_.prepareRowStop(LiveProcess(*p), page_);
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void ProcessTableView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = menuFor(indexAt(event->pos()));
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* ProcessTableView::menuFor(const QModelIndex& index) {
    const LiveProcess* found = model_->process(index);
    if (!found) return nullptr;
    // The menu keeps its own copy: the row may go with the next pass while the menu is open.
    const LiveProcess process = *found;
    std::vector<LiveProcess> family;
    std::vector<const LiveProcess*> members = live_.state().index.descendants(process);
    if (members.empty()) members.push_back(&process);
    for (const LiveProcess* member : members) family.push_back(*member);

    using Action = ProcessRowTexts::Action;
    auto* menu = new QMenu(this);
    QPalette colours = menu->palette();
    colours.setColor(QPalette::Window, QColor::fromRgbF(0.055f, 0.085f, 0.073f));
    colours.setColor(QPalette::Base, QColor::fromRgbF(0.055f, 0.085f, 0.073f));
    colours.setColor(QPalette::WindowText, PulseTheme::ink.toQColor());
    colours.setColor(QPalette::Text, PulseTheme::ink.toQColor());
    colours.setColor(QPalette::ButtonText, PulseTheme::ink.toQColor());
    colours.setColor(QPalette::Highlight, PulseTheme::mintInk.opacity(0.25).toQColor());
    colours.setColor(QPalette::HighlightedText, PulseTheme::ink.toQColor());
    colours.setColor(QPalette::Disabled, QPalette::Text, PulseTheme::secondaryInk.opacity(0.4).toQColor());
    colours.setColor(QPalette::Disabled, QPalette::WindowText, PulseTheme::secondaryInk.opacity(0.4).toQColor());
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, PulseTheme::secondaryInk.opacity(0.4).toQColor());
    menu->setPalette(colours);
    for (const ProcessRowTexts::MenuItem& item : ProcessRowTexts::menu(process, members)) {
        if (item.dividerBefore) menu->addSeparator();
        QAction* action = menu->addAction(fromView(item.title));
        // Qt's menus speak their visible text; the capitalised form rides along as the item's tooltip.
        action->setToolTip(fromView(item.label));
        action->setEnabled(item.enabled);
        action->setData(static_cast<int>(item.action));
        const QString copied = QString::fromStdString(ProcessRowTexts::clipboardText(item.action, process));
        switch (item.action) {
        case Action::copyPid:
        case Action::copyProjectPath:
        case Action::copyEndpoints:
            connect(action, &QAction::triggered, menu, [copied] { DesktopWorkspace::shared().copyText(copied); });
            break;
        case Action::openProjectFolder:
            connect(action, &QAction::triggered, menu,
                    [path = QString::fromStdString(process.directory())] { DesktopWorkspace::shared().openFolder(path); });
            break;
        case Action::revealExecutable:
            connect(action, &QAction::triggered, menu,
                    [path = QString::fromStdString(process.executable())] { DesktopWorkspace::shared().revealFile(path); });
            break;
        case Action::stopProcess:
            connect(action, &QAction::triggered, this, [this, process] { live_.prepare({process}); });
            break;
        case Action::stopFamily:
            connect(action, &QAction::triggered, this, [this, family] { live_.prepare(family); });
            break;
        }
    }
    return menu;
}

} // namespace pv
