/*
 * Measures and paints the rows of the process tree from the texts and roles the item model
 * returns. For a cell that may wrap, both jobs share one path: textsOf fetches the texts, blocksOf
 * breaks them into lines with a font and colour, and heightOf adds up their height. sizeHint makes
 * that part of the row's height, while paintBlocks uses it to centre the lines, so the two must
 * work with the same fonts, width and gap. Fonts, broken lines and heights are kept in mutable
 * members, as Qt calls both jobs on a const delegate. Group rows have a fixed height.
 */
#include "live/table/process_row_delegate.hpp"

#include "kit/tw_digits.hpp"
#include "live/table/process_table_model.hpp"
#include "theme/process_icon.hpp"
#include "theme/pulse_theme.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace pv {

namespace {

using Column = ProcessTableModel::Column;

constexpr int captionPixels = 10;
constexpr int prominentPixels = 15;
constexpr int groupPixels = 10;
constexpr int groupRowHeight = 30;
constexpr double nameLineGap = 3;
constexpr double portsLineGap = 5;
// Enough for every row a few screens show, at two widths.
constexpr qsizetype maximumHeights = 4096;

// One run of lines in one font and colour.
struct Block {
    QFont font;
    QColor color;
    QStringList lines;
};

QFont withSize(const QFont& base, int pixels, QFont::Weight weight) {
    QFont font(base);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

using Fonts = ProcessRowDelegate::Fonts;

// Blocks without lines add neither height nor a gap: with 2, 0, 1 and 1 lines and a gap of 3 the
// total is four line heights plus 2 * 3. The max keeps a cell with no lines at all at 0 instead of
// minus one gap.
double heightOf(const std::vector<Block>& blocks, double gap) {
    double total = 0;
    int shown = 0;
    for (const Block& b : blocks) {
        if (b.lines.isEmpty()) continue;
        total += b.lines.size() * QFontMetricsF(b.font).height();
        ++shown;
    }
    return total + gap * std::max(0, shown - 1);
}

// Draws the blocks one under the other, centred as a whole in `cell`.
void paintBlocks(QPainter& painter, ShapedTexts& texts, const QRect& cell, const std::vector<Block>& blocks,
                 double gap, Qt::Alignment alignment) {
    double y = cell.top() + (cell.height() - heightOf(blocks, gap)) / 2;
    bool first = true;
    for (const Block& b : blocks) {
        if (b.lines.isEmpty()) continue;
        if (!first) y += gap;
        first = false;
        const double lineHeight = QFontMetricsF(b.font).height();
        painter.setFont(b.font);
        painter.setPen(b.color);
        for (const QString& line : b.lines) {
            texts.draw(painter, QRectF(cell.left(), y, cell.width(), lineHeight), alignment | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }
}

// The texts of a cell that says more than one line, one per block, in order.
QStringList textsOf(const QModelIndex& index, Column column) {
    // blocksOf picks these up by position, so the order and number of texts here must match its
    // indexes. A role without a value gives an empty string, which keeps the later texts in their
    // places.
    const auto text = [&](int role) { return index.data(role).toString(); };
    switch (column) {
    case Column::process:
        return {text(Qt::DisplayRole), text(ProcessTableModel::subtitleRole), text(ProcessTableModel::contextRole),
                text(ProcessTableModel::startRole)};
    case Column::leadingPorts:
        return {text(Qt::DisplayRole), text(ProcessTableModel::morePortsRole), text(ProcessTableModel::bindScopeRole),
                text(ProcessTableModel::partialPortsRole)};
    case Column::ports: return {text(Qt::DisplayRole)};
    default: return {};
    }
}

// The blocks of the cells that say more than one line, from their texts.
std::vector<Block> blocksOf(WrappedLines& lines, const QModelIndex& index, Column column, const QStringList& texts,
                            const Fonts& fonts, int width) {
    const QColor secondary = PulseTheme::secondaryInk.toQColor();
    switch (column) {
    case Column::process:
        return {
            {fonts.name, PulseTheme::ink.toQColor(), lines.of(fonts.name, texts[0], width, 2)},
            {fonts.caption, secondary, lines.of(fonts.caption, texts[1], width, 2)},
            {fonts.caption, secondary, lines.of(fonts.caption, texts[2], width, 2)},
            {fonts.caption, secondary, lines.of(fonts.caption, texts[3], width, 0)},
        };
    case Column::leadingPorts:
        return {
            {fonts.prominent, PulseTheme::cyan.toQColor(), lines.of(fonts.prominent, texts[0], width, 0)},
            {fonts.caption, secondary, lines.of(fonts.caption, texts[1], width, 0)},
            {fonts.caption, secondary, lines.of(fonts.caption, texts[2], width, 0)},
            {fonts.caption, PulseTheme::amber.toQColor(), lines.of(fonts.caption, texts[3], width, 0)},
        };
    case Column::ports: {
        // The role decides only the colour, which is why contentHeight can leave it out of its
        // key.
        const bool listing = index.data(ProcessTableModel::listingPortsRole).toBool();
        return {{fonts.base, (listing ? PulseTheme::cyan : PulseTheme::secondaryInk).toQColor(),
                 lines.of(fonts.base, texts[0], width, 2)}};
    }
    default: return {};
    }
}

bool wraps(Column column) {
    return column == Column::process || column == Column::leadingPorts || column == Column::ports;
}

// Painting and measuring both ask here, so they cannot differ. The ports column has a single
// block, so its gap is multiplied by zero.
double gapOf(Column column) {
    return column == Column::leadingPorts ? portsLineGap : nameLineGap;
}

} // namespace

ProcessRowDelegate::ProcessRowDelegate(QTreeView& view, const ProcessTableModel& model)
    : QStyledItemDelegate(&view), view_(view), model_(model) {}

// The reference points into fonts_, so a call with another base font changes what an earlier
// caller holds.
const ProcessRowDelegate::Fonts& ProcessRowDelegate::fontsFor(const QFont& base) const {
    if (fonts_ && fonts_->base == base) return *fonts_;
    // HeightKey holds no font, so heights measured with the old one would otherwise still be
    // found.
    heights_.clear();
    // The values follow the member order of Fonts. The name starts as the base and gets only
    // another weight, so it keeps the table's size, while the prominent ports start from the
    // system's fixed-width font.
    Fonts fonts{base, base, withSize(base, captionPixels, QFont::Normal), QFontDatabase::systemFont(QFontDatabase::FixedFont),
                withSize(base, groupPixels, QFont::DemiBold)};
    fonts.name.setWeight(QFont::Medium);
    fonts.prominent.setPixelSize(prominentPixels);
    fonts.prominent.setWeight(QFont::DemiBold);
    fonts.group.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    fonts_ = std::move(fonts);
    return *fonts_;
}

// The reverse of cellRect: a 100 pixel cell in a middle column needs 100 + 6 = 106, in the first
// column 110. cellRect then takes 3 and 3, or 7 and 3, off again and leaves 100.
int ProcessRowDelegate::sectionWidth(int cellWidth, bool first, bool last) {
    return cellWidth + cellGap + (first ? rowInset : 0) + (last ? rowInset : 0);
}

QRect ProcessRowDelegate::cellRect(const QRect& section, int column, int columnCount) {
    const int left = cellGap / 2 + (column == 0 ? rowInset : 0);
    const int right = cellGap - cellGap / 2 + (column == columnCount - 1 ? rowInset : 0);
    return section.adjusted(left, rowInset + rowPadding, -right, -(rowInset + rowPadding));
}

QRect ProcessRowDelegate::stopButtonRect(const QRect& section, int column, int columnCount) {
    const QRect cell = cellRect(section, column, columnCount);
    // QRect::center rounds down, and the 1 makes up for it: a cell from y 10 with height 24 has
    // its centre at 21, and 21 - 12 + 1 puts the button back at 10.
    return QRect(cell.left(), cell.center().y() - stopButtonHeight / 2 + 1, cell.width(), stopButtonHeight);
}

void ProcessRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // The viewport is already black under every row; only a selected row's highlight, which the style drew,
    // is covered again before the row's own tint. Filling every cell black cost a fifth of a repaint.
    if (selected) painter->fillRect(option.rect, Qt::black);
    if (index.data(ProcessTableModel::groupRole).toBool()) {
        // The title runs across the row from the first cell to the last one's right edge. The tree could span
        // the first column instead, but then every relayout looks each row of every group up among the
        // spanned ones, which cost a third of a grouped pass. Each cell draws the part of the title that lies
        // in it: the view repaints a single cell on its own (a hover, a changed cell), and the part of a
        // title that only the first cell drew would be wiped there.
        const QHeaderView& header = *view_.header();
        const int first = header.logicalIndex(0);
        const int last = header.logicalIndex(header.count() - 1);
        const int left = header.sectionViewportPosition(first);
        const int right = header.sectionViewportPosition(last) + header.sectionSize(last);
        // Each cell paints the whole title at the same place and the clip keeps its own part;
        // intersecting leaves any clip already set in force.
        painter->setClipRect(option.rect, Qt::IntersectClip);
        // The model gives a group's title only in column 0, so every cell reads it from there.
        paintGroup(*painter, QRect(left, option.rect.top(), right - left, option.rect.height()), index.siblingAtColumn(0));
        painter->restore();
        return;
    }
    if (selected) painter->fillRect(option.rect, PulseTheme::mintInk.opacity(0.1).toQColor());
    paintCell(*painter, cellRect(option.rect, index.column(), model_.columnCount()), index, fontsFor(option.font));
    painter->restore();
}

void ProcessRowDelegate::paintGroup(QPainter& painter, const QRect& row, const QModelIndex& index) const {
    painter.setFont(fontsFor(view_.font()).group);
    painter.setPen(PulseTheme::secondaryInk.toQColor());
    // The left inset is 4 + 3 = 7, the same as cellRect gives the first column, so titles line up
    // with the cells below.
    texts_.draw(painter, row.adjusted(rowInset + cellGap / 2, 0, -rowInset, -rowPadding), Qt::AlignLeft | Qt::AlignBottom,
                index.data(Qt::DisplayRole).toString());
}

void ProcessRowDelegate::paintCell(QPainter& painter, const QRect& cell, const QModelIndex& index, const Fonts& fonts) const {
    const Column column = model_.columns()[static_cast<std::size_t>(index.column())];
    if (wraps(column)) {
        paintBlocks(painter, texts_, cell, blocksOf(lines_, index, column, textsOf(index, column), fonts, cell.width()),
                    gapOf(column), Qt::AlignLeft);
        return;
    }
    const auto text = index.data(Qt::DisplayRole).toString();
    painter.setFont(fonts.base);
    switch (column) {
    case Column::icon:
        if (const LiveProcess* p = model_.process(index)) {
            const double side = ProcessIcon::side;
            ProcessIcon::paint(painter, QRectF(cell.left(), cell.center().y() + 0.5 - side / 2, side, side), *p,
                               ProcessIcon::ownPid());
        }
        return;
    case Column::running:
    case Column::cpu:
        painter.setPen(PulseTheme::ink.toQColor());
        tw::TWDigits::draw(painter, cell, Qt::AlignRight | Qt::AlignVCenter, text);
        return;
    case Column::memory:
        painter.setPen(PulseTheme::mintInk.toQColor());
        tw::TWDigits::draw(painter, cell, Qt::AlignRight | Qt::AlignVCenter, text);
        return;
    case Column::stop: {
        const bool enabled = index.data(ProcessTableModel::stopEnabledRole).toBool();
        painter.setPen(PulseTheme::coral.opacity(enabled ? 1 : 0.35).toQColor());
        // The same rectangle as stopButtonRect gives, worked out from the cell because cellRect
        // has already been applied; calling that function here would inset the button twice. The
        // two must stay in step.
        const QRect button(cell.left(), cell.center().y() - stopButtonHeight / 2 + 1, cell.width(), stopButtonHeight);
        texts_.draw(painter, button, Qt::AlignCenter, text);
        return;
    }
    case Column::process:
    case Column::leadingPorts:
    case Column::ports: return;
    }
}

int ProcessRowDelegate::contentHeight(const QModelIndex& index, const Fonts& fonts) const {
    const Column column = model_.columns()[static_cast<std::size_t>(index.column())];
    switch (column) {
    case Column::icon: return ProcessIcon::side;
    case Column::stop: return stopButtonHeight;
    case Column::running:
    case Column::cpu:
    case Column::memory: return static_cast<int>(std::ceil(QFontMetricsF(fonts.base).height()));
    case Column::process:
    case Column::leadingPorts:
    case Column::ports: {
        // Only the width matters, the height of 1000 is a filler. Going through cellRect gives the
        // same width that paint passes on, so the lines break in the same places.
        const QRect section(0, 0, view_.header()->sectionSize(index.column()), 1000);
        const int width = cellRect(section, index.column(), model_.columnCount()).width();
        const QStringList texts = textsOf(index, column);
        // The separator keeps different splits apart: "ab" with "" and "a" with "b" would join to
        // the same text without it.
        HeightKey key{static_cast<int>(column), width, texts.join(QChar(u'\x1f'))};
        if (const auto found = heights_.constFind(key); found != heights_.constEnd()) return *found;
        if (heights_.size() >= maximumHeights) heights_.clear();
        const int height = static_cast<int>(std::ceil(heightOf(blocksOf(lines_, index, column, texts, fonts, width), gapOf(column))));
        heights_.insert(std::move(key), height);
        return height;
    }
    }
    return 0;
}

QSize ProcessRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // One column is enough, because a tree row takes the largest height its cells ask for.
    if (index.data(ProcessTableModel::groupRole).toBool())
        return {0, index.column() == 0 ? groupRowHeight : 0};
    // This is what cellRect takes off at the top and bottom, 2 * (4 + 6) = 20, so a stop cell with
    // its 24 pixel button asks for 44.
    const int padding = 2 * (rowInset + rowPadding);
    return {view_.header()->sectionSize(index.column()), contentHeight(index, fontsFor(option.font)) + padding};
}

} // namespace pv
