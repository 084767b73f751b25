/*
 * Builds the page's controls and table once, then keeps them in step with live_ in both
 * directions. A user's edit goes from a widget signal to a setter on live_, and the change signals
 * of live_ come back to the show methods, which rewrite the widgets from its state. Showing state
 * can itself fire widget signals, so the search listens to textEdited, the checkbox compares
 * before writing and the selection is guarded by syncingSelection_. The empty state is a child of
 * the table's viewport and is placed by hand, outside any layout.
 */
#include "live/live_process_page.hpp"

#include "live/live_page_texts.hpp"
#include "live/process_table_model.hpp"
#include "live/process_table_view.hpp"
#include "live/stop_review_presenter.hpp"
#include "theme/pulse_theme.hpp"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace pv {

namespace {

QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal, bool fixedPitch = false) {
    QFont font = QFontDatabase::systemFont(fixedPitch ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Three roles are set because labels and checkboxes draw with WindowText, buttons with ButtonText
// and line edits with Text. Starting from the widget's own palette keeps its other roles.
void tint(QWidget* widget, const tw::TWColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color.toQColor());
    palette.setColor(QPalette::ButtonText, color.toQColor());
    palette.setColor(QPalette::Text, color.toQColor());
    widget->setPalette(palette);
}

// HexArgb keeps the 35% opacity in the colour's name; the default name format would drop the alpha
// and give a solid border.
QString outlined() {
    return QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 7px; padding: 7px 11px; }"
                          "QToolButton::menu-indicator { image: none; width: 0; }")
        .arg(PulseTheme::mintInk.opacity(0.35).toQColor().name(QColor::HexArgb));
}

} // namespace

// The show calls at the end use the widgets and model_ without null checks, so everything but
// group_ must be created before them.
LiveProcessPage::LiveProcessPage(LiveViewModel& live, LivePage page, QWidget* parent)
    : QWidget(parent), live_(live), page_(page) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    // The search and actions row.
    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(live_texts::searchPlaceholder);
    search_->setAccessibleName(live_texts::searchLabel);
    search_->setToolTip(live_texts::searchHelp);
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(180);
    tint(search_, PulseTheme::ink);
    {
        // The palette is read again after tint, so this adds the placeholder colour without losing
        // the text colour just set.
        QPalette palette = search_->palette();
        palette.setColor(QPalette::PlaceholderText, PulseTheme::secondaryInk.opacity(0.6).toQColor());
        search_->setPalette(palette);
    }
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: black; border: 1px solid %1; border-radius: 7px;"
                                          " padding: 8px 10px; }")
                               .arg(PulseTheme::mintInk.opacity(0.35).toQColor().name(QColor::HexArgb)));
    controls->addWidget(search_, 1);
    includeSystem_ = new QCheckBox(live_texts::includeSystem, this);
    includeSystem_->setAccessibleName(live_texts::includeSystemLabel);
    includeSystem_->setToolTip(live_texts::includeSystemHelp);
    tint(includeSystem_, PulseTheme::secondaryInk);
    controls->addWidget(includeSystem_);
    // On the other pages group_ stays null, which showControls and callers of groupButton() have
    // to allow for.
    if (page == LivePage::workloads || page == LivePage::memory) {
        group_ = new QToolButton(this);
        group_->setPopupMode(QToolButton::InstantPopup);
        group_->setAccessibleName(live_texts::groupLabel);
        group_->setToolTip(live_texts::groupHelp);
        group_->setStyleSheet(outlined());
        tint(group_, PulseTheme::mintInk);
        auto* menu = new QMenu(group_);
        for (const auto& [grouping, raw] : JsonEnumTable<ProcessGrouping>::entries) {
            QAction* item = menu->addAction(QString::fromUtf8(raw.data(), raw.size()).toLower());
            item->setCheckable(true);
            // The enum value stored as an int is what showControls later compares to decide which
            // item carries the check mark.
            item->setData(static_cast<int>(grouping));
            // The grouping is captured by value, since the loop's variable is gone by the time the
            // item is triggered.
            connect(item, &QAction::triggered, this, [this, g = grouping] { live_.setGrouping(g); });
        }
        group_->setMenu(menu);
        controls->addWidget(group_);
    }
    stop_ = new QToolButton(this);
    stop_->setText(live_texts::stopMenu);
    stop_->setAccessibleName(live_texts::stopMenuLabel);
    stop_->setToolTip(live_texts::stopMenuHelp);
    stop_->setPopupMode(QToolButton::InstantPopup);
    stop_->setStyleSheet(outlined());
    tint(stop_, PulseTheme::mintInk);
    auto* stopMenu = new QMenu(stop_);
    // Filling the menu as it opens keeps its counts and enabled items current without rebuilding
    // it on each snapshot.
    connect(stopMenu, &QMenu::aboutToShow, this, &LiveProcessPage::fillStopMenu);
    stop_->setMenu(stopMenu);
    controls->addWidget(stop_);
    column->addLayout(controls);

    // The table.
    auto* table = new ProcessTableView(live_, page_, this);
    // The local pointer keeps the concrete type, because table_ is a plain QTreeView and has no
    // tableModel().
    table_ = table;
    model_ = table->tableModel();
    column->addWidget(table_, 1);

    // The empty state, laid over the table.
    empty_ = new QWidget(table_->viewport());
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyTitle_ = new QLabel(empty_);
    emptyTitle_->setFont(pixelFont(17, QFont::DemiBold));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    tint(emptyTitle_, PulseTheme::ink);
    emptyText_ = new QLabel(empty_);
    emptyText_->setWordWrap(true);
    emptyText_->setAlignment(Qt::AlignCenter);
    tint(emptyText_, PulseTheme::secondaryInk);
    clearSearch_ = new QToolButton(empty_);
    clearSearch_->setText(live_texts::clearSearch);
    clearSearch_->setAccessibleName(live_texts::clearSearchLabel);
    clearSearch_->setStyleSheet(outlined());
    tint(clearSearch_, PulseTheme::mintInk);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(emptyTitle_);
    emptyColumn->addWidget(emptyText_);
    emptyColumn->addWidget(clearSearch_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // The empty state covers the table's visible area whatever its size.
    table_->viewport()->installEventFilter(this);
    // Only live_ is told; the field itself is cleared when searchChanged reaches showSearch.
    connect(clearSearch_, &QToolButton::clicked, this, [this] { live_.setSearch({}); });

    // Ctrl+F moves the keyboard focus into the search field wherever it is on the page.
    auto* find = new QShortcut(QKeySequence::Find, this);
    // The shortcut answers only while focus is inside this page. With the default window context,
    // two visible pages in one window would make the key ambiguous and neither would react
    // normally.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });

    // textEdited fires for the user's edits but not for setText, so showSearch can write the field
    // without sending the text back.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { live_.setSearch(text.toStdString()); });
    // Unlike textEdited, toggled also fires when showControls calls setChecked; the comparison
    // stops that echo.
    connect(includeSystem_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != live_.state().includeSystem) live_.setIncludeSystem(on);
    });
    // This is the selection model the view has now. Setting another item model on the view would
    // create a new one and leave this connection behind.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &LiveProcessPage::takeSelection);
    connect(&live_, &LiveViewModel::searchChanged, this, &LiveProcessPage::showSearch);
    // One slot serves all five signals because showControls rewrites every control from the
    // current state, whichever part changed.
    for (auto changed : {&LiveViewModel::includeSystemChanged, &LiveViewModel::groupingChanged,
                         &LiveViewModel::sortOrderChanged, &LiveViewModel::snapshotChanged,
                         &LiveViewModel::performingActionChanged})
        connect(&live_, changed, this, &LiveProcessPage::showControls);
    connect(&live_, &LiveViewModel::selectionChanged, this, &LiveProcessPage::showSelection);
    const auto reshown = [this] { showEmptyState(); };
    connect(model_, &QAbstractItemModel::modelReset, this, reshown);
    connect(model_, &QAbstractItemModel::rowsInserted, this, reshown);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, reshown);
    connect(model_, &QAbstractItemModel::layoutChanged, this, reshown);
    // A model reset empties the view's selection without emitting selectionChanged, so live_ still
    // holds the selection and it is painted back from there.
    connect(model_, &QAbstractItemModel::modelReset, this, &LiveProcessPage::showSelection);

    // The connections report only later changes, so the starting state is written by direct calls.
    reshown();
    showSearch();
    showControls();
    showSelection();
    showEmptyState();

    // A stop prepared from this page (or elsewhere) is confirmed in the review sheet over it.
    new StopReviewPresenter(live_, this);
}

bool LiveProcessPage::eventFilter(QObject* watched, QEvent* event) {
    // The overlay keeps a 24 pixel margin on each side: a viewport 600 wide gives it a left edge
    // of 24 and a width of 552.
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        empty_->setGeometry(table_->viewport()->rect().adjusted(24, 0, -24, 0));
    // The resize is only observed; the base result lets the viewport handle the event as usual.
    return QWidget::eventFilter(watched, event);
}

// isHidden() looks at the widget's own flag, so the answer is right even while the page itself has
// not been shown.
QString LiveProcessPage::emptyTitle() const {
    return empty_->isHidden() ? QString() : emptyTitle_->text();
}

void LiveProcessPage::showSearch() {
    const QString text = QString::fromStdString(live_.search());
    // setText moves the cursor to the end, so writing an equal text would disturb someone typing
    // in the middle of the field.
    if (search_->text() != text) search_->setText(text);
    // The title and the clear button depend on whether a search is set, even when the rows stay
    // the same.
    showEmptyState();
}

void LiveProcessPage::showControls() {
    includeSystem_->setChecked(live_.state().includeSystem);
    if (group_) {
        const auto raw = enumText(live_.state().grouping);
        group_->setText(live_texts::groupPrefix + QString::fromUtf8(raw.data(), raw.size()).toLower());
        // The items share no action group, so each check mark is set here, on or off.
        for (QAction* item : group_->menu()->actions())
            item->setChecked(item->data().toInt() == static_cast<int>(live_.state().grouping));
    }
    stop_->setEnabled(live_.state().snapshot.has_value() && !live_.state().performingAction);
}

// Selecting rows emits selectionChanged at once, which would run takeSelection and write the
// visible rows back to live_; the flag makes it return early.
void LiveProcessPage::showSelection() {
    syncingSelection_ = true;
    QItemSelection wanted;
    for (const ProcessIdentity& id : live_.state().selection) {
        const QModelIndex at = model_->indexOf(id);
        // The range spans all columns because selectedRows(), used by takeSelection, reports only
        // rows selected in full. Identities without a row are skipped here and stay selected in
        // live_.
        if (at.isValid()) wanted.select(at, at.siblingAtColumn(model_->columnCount() - 1));
    }
    // Replacing everything in one call also clears the view when nothing is wanted.
    table_->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    syncingSelection_ = false;
}

void LiveProcessPage::takeSelection() {
    if (syncingSelection_) return;
    // With A, B and C selected and C hidden by the search, choosing only A gives {A, C}: B has a
    // visible row and was dropped, C has none and is carried over.
    std::unordered_set<ProcessIdentity> picked;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (const LiveProcess* p = model_->process(index)) picked.insert(p->id());
    // Selected processes the search hides stay selected: the table only speaks for the rows it shows.
    for (const ProcessIdentity& id : live_.state().selection)
        if (!model_->indexOf(id).isValid()) picked.insert(id);
    syncingSelection_ = true;
    live_.setSelection(std::move(picked));
    syncingSelection_ = false;
}

void LiveProcessPage::showEmptyState() {
    const bool none = live_.rows(page_).empty();
    empty_->setVisible(none);
    // The old texts may stay behind a hidden overlay, since emptyTitle() reports nothing while it
    // is hidden.
    if (!none) return;
    const bool searching = !live_.search().empty();
    emptyTitle_->setText(searching ? live_texts::noMatches : live_texts::nothingObserved);
    // The agents page has one text whatever the include-system switch says; the other pages choose
    // theirs by it.
    emptyText_->setText(page_ == LivePage::agents        ? live_texts::agentsEmpty
                        : live_.state().includeSystem ? live_texts::emptyWithSystem
                                                      : live_texts::emptyWithoutSystem);
    clearSearch_->setVisible(searching);
    // The filter's margins are repeated here so the overlay is placed even if no resize has
    // arrived since it was created.
    empty_->setGeometry(table_->viewport()->rect().adjusted(24, 0, -24, 0));
    empty_->raise();
}

void LiveProcessPage::fillStopMenu() {
    QMenu* menu = stop_->menu();
    // clear() deletes the actions this menu owns, and their connections go with them, so openings
    // do not pile up handlers.
    menu->clear();
    // The count includes selected processes that the search hides, because takeSelection keeps
    // them.
    const auto selected = static_cast<qsizetype>(live_.state().selection.size());
    QAction* picked = menu->addAction(live_texts::stopSelected(selected));
    picked->setEnabled(selected > 0);
    connect(picked, &QAction::triggered, this, [this] { live_.prepareSelected(); });
    const std::vector<LiveProcess>& rows = live_.rows(page_);
    qsizetype stoppable = 0;
    // Each row adds 1 when it has no restriction and 0 otherwise: three rows with one restricted
    // give 2.
    for (const LiveProcess& p : rows) stoppable += !p.stopRestriction().has_value();
    QAction* all = menu->addAction(live_texts::stopAllMatching(page_ == LivePage::ports, stoppable));
    // The rows are read again on the click, and the whole list is passed on, restricted processes
    // included; only the label uses the stoppable count.
    connect(all, &QAction::triggered, this, [this] { live_.prepare(live_.rows(page_)); });
    if (page_ == LivePage::agents) {
        menu->addSeparator();
        QAction* families = menu->addAction(live_texts::stopFamilies);
        families->setEnabled(!rows.empty());
        connect(families, &QAction::triggered, this, [this] { live_.prepareFamilies(live_.rows(page_)); });
    }
}

} // namespace pv
