/*
 * Places a button over each sortable section of a horizontal header and keeps its title, chevron
 * and help in step with the model's sort order. The header itself paints only a black ground and
 * the divider; the buttons are children of its viewport. A click goes to the model's clickHeader,
 * and the model's headerDataChanged brings the new order back through showSortOrder, so a click
 * does not set a button's look directly. The buttons are made once, from the columns at
 * construction, and placeButtons moves them when a section or the header's geometry changes.
 */
#include "live/table/process_table_header.hpp"

#include "kit/tw_symbols.hpp"
#include "live/live_page_texts.hpp"
#include "live/table/process_row_delegate.hpp"
#include "live/table/process_table_model.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/help_overlay.hpp"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace pv {

namespace {

constexpr int titlePixels = 10;
constexpr int chevronPixels = 8;
constexpr int titleGap = 4;

QFont titleFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(titlePixels);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

SortHeaderButton::SortHeaderButton(const QString& title, bool leading, bool leadingHelp, QWidget* parent)
    : QAbstractButton(parent), title_(title.toLower()), leading_(leading), leadingHelp_(leadingHelp) {
    setCheckable(false);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(live_texts::sortByPrefix + title_);
    setMinimumHeight(minimumHeight);
    setFont(titleFont());
    // Fills in the description and help text, which would otherwise stay empty until the order is
    // first set.
    setSortState(false, false);
}

void SortHeaderButton::setSortState(bool active, bool ascending) {
    active_ = active;
    ascending_ = ascending;
    // The accessible value of the header; "selected" is told through the description as well.
    setAccessibleDescription(active ? (ascending ? live_texts::ascending : live_texts::descending) : live_texts::notSorted);
    visibleHelp(this, active ? live_texts::reverseSortHelp : live_texts::sortByPrefix + title_, leadingHelp_);
    update();
}

// An idle column also gets the downward chevron, though paintEvent draws it only for the active
// one.
QString SortHeaderButton::chevron() const {
    return active_ && ascending_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

void SortHeaderButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = (active_ ? PulseTheme::mintInk : PulseTheme::secondaryInk).toQColor();
    const QFontMetricsF metrics(font());
    const double titleWidth = metrics.horizontalAdvance(title_);
    const double total = titleWidth + titleGap + chevronPixels;
    // Trailing titles are set from the right: 100 pixels wide with a 40 pixel title, 40 + 4 + 8 =
    // 52 puts x at 48 and the chevron's end at 100.
    const double x = leading_ ? 0 : width() - total;
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    // The chevron keeps its place when the column does not sort, drawn invisible.
    if (active_)
        tw::TWSymbols::paint(painter,
                             QRectF(x + titleWidth + titleGap, (height() - chevronPixels) / 2.0, chevronPixels, chevronPixels),
                             chevron(), color);
}

ProcessTableHeader::ProcessTableHeader(ProcessTableModel& model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), model_(model) {
    setModel(&model);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSortIndicatorShown(false);
    const auto& columns = model.columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        if (!ProcessTableModel::sortKey(columns[i])) {
            // Null keeps buttons_ and the sections at the same indexes; sortButton, placeButtons
            // and showSortOrder rely on that.
            buttons_.push_back(nullptr);
            continue;
        }
        const auto column = columns[i];
        using Column = ProcessTableModel::Column;
        const bool leading = column == Column::process || column == Column::leadingPorts || column == Column::ports;
        auto* button = new SortHeaderButton(ProcessTableModel::title(column), leading, column == Column::process, viewport());
        connect(button, &QAbstractButton::clicked, this, [this, i] { model_.clickHeader(i); });
        buttons_.push_back(button);
    }
    connect(&model, &QAbstractItemModel::headerDataChanged, this, &ProcessTableHeader::showSortOrder);
    connect(this, &QHeaderView::sectionResized, this, &ProcessTableHeader::placeButtons);
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { hint_.reset(); });
    showSortOrder();
}

SortHeaderButton* ProcessTableHeader::sortButton(int section) const {
    return section >= 0 && section < static_cast<int>(buttons_.size()) ? buttons_[section] : nullptr;
}

QSize ProcessTableHeader::sizeHint() const {
    // The base class measures every section's title again whenever its own cache is dropped, which every
    // pass's layout change does.
    if (!hint_) {
        hint_ = QHeaderView::sizeHint();
        // Only the width comes from the titles; the height is the button's 28 pixels plus 1 for
        // the divider.
        hint_->setHeight(SortHeaderButton::minimumHeight + 1);
    }
    return *hint_;
}

void ProcessTableHeader::changeEvent(QEvent* event) {
    // Dropped before the base class reacts, so a size asked for while it does is measured with the
    // new font or style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) hint_.reset();
    QHeaderView::changeEvent(event);
}

void ProcessTableHeader::paintSection(QPainter*, const QRect&, int) const {
    // The buttons draw the titles.
}

void ProcessTableHeader::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::black);
    painter.fillRect(QRect(0, viewport()->height() - 1, viewport()->width(), 1), PulseTheme::divider.toQColor());
}

void ProcessTableHeader::updateGeometries() {
    QHeaderView::updateGeometries();
    placeButtons();
}

void ProcessTableHeader::placeButtons() {
    const int count = static_cast<int>(buttons_.size());
    for (int i = 0; i < count; ++i) {
        if (!buttons_[i]) continue;
        // One pixel is left free at the bottom, as a button over it would hide the divider.
        const QRect section(sectionViewportPosition(i), 0, sectionSize(i), viewport()->height() - 1);
        const QRect cell = ProcessRowDelegate::cellRect(section, i, count);
        // Taking only the horizontal inset from cellRect lines the titles up with the row cells;
        // the button keeps the section's full height, so all of that height can be clicked.
        buttons_[i]->setGeometry(cell.left(), 0, cell.width(), section.height());
    }
}

void ProcessTableHeader::showSortOrder() {
    // With no sort order this is empty and equals no index, so every button goes idle.
    const auto active = model_.activeColumn();
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i)
        if (buttons_[i]) buttons_[i]->setSortState(active == i, model_.sortAscending());
}

} // namespace pv
