/*
 * Puts a page's process table in a widget, lays a message over it when the page has no rows, and
 * keeps the table's selection in step with the live model's. Search, system-process and table
 * changes all lead to showEmptyState, which reads the rows afresh and picks the texts. Selection
 * runs both ways: takeSelection carries the view's picks to the live model, and showSelection
 * writes the live model's selection into the view. A shared flag keeps rows selected by
 * showSelection from being read back as picks.
 */
#include "live/table/process_table_pane.hpp"

#include "kit/tw_symbols.hpp"
#include "live/live_page_texts.hpp"
#include "live/table/process_table_model.hpp"
#include "live/table/process_table_view.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "widgets/live_page_look.hpp"

#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pv {

using live_look::tint;

ProcessTablePane::ProcessTablePane(LiveViewModel& live, LivePage page, QWidget* parent)
    : QWidget(parent), live_(live), page_(page) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // The table comes first: the item model is taken from it, and the empty state is a child of
    // its viewport.
    table_ = new ProcessTableView(live_, page_, this);
    model_ = table_->tableModel();
    column->addWidget(table_, 1);

    // The empty state, laid over the table.
    empty_ = new QWidget(table_->viewport());
    auto* emptyColumn = new QVBoxLayout(empty_);
    // The page's symbol above the title, as the sidebar shows it.
    emptySymbol_ = new QLabel(empty_);
    emptySymbol_->setAlignment(Qt::AlignCenter);
    emptySymbol_->setPixmap(tw::TWSymbols::icon(live_look::pageSymbol(page_), PulseTheme::secondaryInk.toQColor())
                                .pixmap(QSize(emptySymbolPixels, emptySymbolPixels), devicePixelRatioF()));
    emptyTitle_ = new QLabel(empty_);
    emptyTitle_->setFont(TextStyles::system(TextStyles::title2Pixels, QFont::DemiBold));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    tint(emptyTitle_, PulseTheme::ink);
    emptyText_ = new QLabel(empty_);
    emptyText_->setWordWrap(true);
    emptyText_->setAlignment(Qt::AlignCenter);
    tint(emptyText_, PulseTheme::secondaryInk);
    clearSearch_ = new QToolButton(empty_);
    clearSearch_->setText(live_texts::clearSearch);
    clearSearch_->setAccessibleName(live_texts::clearSearchLabel);
    clearSearch_->setStyleSheet(live_look::outlinedButton());
    tint(clearSearch_, PulseTheme::mintInk);
    // This stretch and the equal one at the end centre the block vertically.
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(emptySymbol_);
    emptyColumn->addWidget(emptyTitle_);
    emptyColumn->addWidget(emptyText_);
    emptyColumn->addWidget(clearSearch_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // The empty state covers the table's visible area whatever its size.
    table_->viewport()->installEventFilter(this);
    // Only the search changes here; the message follows through searchChanged.
    connect(clearSearch_, &QToolButton::clicked, this, [this] { live_.setSearch({}); });

    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ProcessTablePane::takeSelection);
    connect(&live_, &LiveViewModel::searchChanged, this, &ProcessTablePane::showEmptyState);
    connect(&live_, &LiveViewModel::includeSystemChanged, this, &ProcessTablePane::showEmptyState);
    connect(&live_, &LiveViewModel::selectionChanged, this, &ProcessTablePane::showSelection);
    const auto reshown = [this] { showEmptyState(); };
    connect(model_, &QAbstractItemModel::modelReset, this, reshown);
    connect(model_, &QAbstractItemModel::rowsInserted, this, reshown);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, reshown);
    connect(model_, &QAbstractItemModel::layoutChanged, this, reshown);
    // A reset empties the view's selection without a selectionChanged, so the live model still
    // holds the selection and it can be put back.
    connect(model_, &QAbstractItemModel::modelReset, this, &ProcessTablePane::showSelection);

    reshown();
    showSelection();
}

bool ProcessTablePane::eventFilter(QObject* watched, QEvent* event) {
    // No layout manages the overlay, so it follows the viewport by hand: a 600 pixel wide viewport
    // gives it x 24 and width 552. The event is passed on, so the table still handles its own
    // resize.
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        empty_->setGeometry(table_->viewport()->rect().adjusted(24, 0, -24, 0));
    return QWidget::eventFilter(watched, event);
}

// isHidden tests the overlay's own flag, so the title is reported even while the window around it
// is not on screen.
QString ProcessTablePane::emptyTitle() const {
    return empty_->isHidden() ? QString() : emptyTitle_->text();
}

QString ProcessTablePane::emptyText() const {
    return empty_->isHidden() ? QString() : emptyText_->text();
}

QString ProcessTablePane::emptySymbol() const {
    if (empty_->isHidden() || emptySymbol_->isHidden() || emptySymbol_->pixmap().isNull()) return {};
    return live_look::pageSymbol(page_);
}

void ProcessTablePane::showSelection() {
    syncingSelection_ = true;
    QItemSelection wanted;
    for (const ProcessIdentity& id : live_.state().selection) {
        const QModelIndex at = model_->indexOf(id);
        // The range spans the full row because selectedRows, which takeSelection reads, lists a
        // row only when all its columns are selected.
        if (at.isValid()) wanted.select(at, at.siblingAtColumn(model_->columnCount() - 1));
    }
    // One call replaces the whole selection; processes without a row here are left out of the view
    // but stay in the live model.
    table_->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    syncingSelection_ = false;
}

void ProcessTablePane::takeSelection() {
    if (syncingSelection_) return;
    std::unordered_set<ProcessIdentity> picked;
    // A group's title row yields no process and adds nothing.
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (const LiveProcess* p = model_->process(index)) picked.insert(p->id());
    // Selected processes the table does not show stay selected: the table only speaks for the rows it
    // shows. That includes rows on their way out (a search or an exit): the view drops them from its
    // selection while the table still holds them, but the page's rows no longer do.
    std::unordered_set<ProcessIdentity> pageRows;
    // With A, B and C selected before and only A picked now, B is dropped if it is still among the
    // page's rows, while C stays if the table does not show it.
    for (const ProcessIdentity& id : live_.state().selection) {
        if (picked.contains(id)) continue;
        if (!model_->indexOf(id).isValid()) {
            picked.insert(id);
            continue;
        }
        // The page's rows are read only once a shown process turns out to be unpicked.
        if (pageRows.empty())
            for (const LiveProcess& row : live_.rows(page_)) pageRows.insert(row.id());
        if (!pageRows.contains(id)) picked.insert(id);
    }
    syncingSelection_ = true;
    live_.setSelection(std::move(picked));
    syncingSelection_ = false;
}

void ProcessTablePane::showEmptyState() {
    const bool none = live_.rows(page_).empty();
    empty_->setVisible(none);
    // The old texts stay in the hidden labels, which is why the accessors check for hiding first.
    if (!none) return;
    const bool searching = !live_.search().empty();
    const bool system = live_.state().includeSystem;
    emptyTitle_->setText(searching ? live_texts::noMatches : live_texts::nothingObserved(page_));
    // The agents page has one text whatever the search; elsewhere the search decides first, then
    // whether system processes are included.
    emptyText_->setText(page_ == LivePage::agents ? live_texts::agentsEmpty
                        : searching ? (system ? live_texts::emptyWithSystem : live_texts::emptyWithoutSystem)
                        : system    ? live_texts::permissionsLimit
                                    : live_texts::unsearchedWithoutSystem);
    clearSearch_->setVisible(searching);
    empty_->setGeometry(table_->viewport()->rect().adjusted(24, 0, -24, 0));
    empty_->raise();
}

} // namespace pv
