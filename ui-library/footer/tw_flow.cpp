/*
 * Breaks child sizes into rows and turns the rows into a total size or into positions for a Qt
 * layout. flowRows makes the wrapping decisions; flowSize and flowPlaces each run it again, so
 * measuring and placing agree when given the same sizes, spacing and width. TWFlowLayout feeds
 * them its items' size hints, from heightForWidth to measure and from setGeometry to place.
 */
#include "footer/tw_flow.hpp"

#include <QWidget>
#include <cmath>
#include <limits>

namespace tw {

std::vector<TWFlowRow> flowRows(std::span<const QSizeF> sizes, double spacing, double width) {
    // Starting with one empty row keeps rows.back() valid in the loop; without children it is
    // removed at the end.
    std::vector<TWFlowRow> rows(1);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QSizeF child = sizes[i];
        // An empty row takes its child whatever the width. With widths 40, 40, 40, spacing 8 and
        // width 90, the second child ends at 88 and fits; the third would end at 136 and wraps.
        if (!rows.back().items.empty() && rows.back().width + spacing + child.width() > width) rows.emplace_back();
        TWFlowRow& row = rows.back();
        row.width = row.items.empty() ? child.width() : row.width + spacing + child.width();
        row.height = std::max(row.height, child.height());
        row.items.push_back(int(i));
    }
    if (rows.back().items.empty()) rows.pop_back();
    return rows;
}

QSizeF flowSize(std::span<const QSizeF> sizes, double spacing, double lineSpacing, std::optional<double> width) {
    const auto rows = flowRows(sizes, spacing, width.value_or(std::numeric_limits<double>::infinity()));
    double widest = 0, height = 0;
    for (const auto& row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    if (!rows.empty()) height += lineSpacing * double(rows.size() - 1);
    return {width.value_or(rows.empty() ? 0 : widest), height};
}

std::vector<QPointF> flowPlaces(std::span<const QSizeF> sizes, double spacing, double lineSpacing, double width) {
    std::vector<QPointF> places(sizes.size());
    double y = 0;
    for (const auto& row : flowRows(sizes, spacing, width)) {
        double x = 0;
        for (const int i : row.items) {
            // A child 20 high in a row 30 high sits 5 below the row's top.
            places[std::size_t(i)] = QPointF(x, y + (row.height - sizes[std::size_t(i)].height()) * 0.5);
            x += sizes[std::size_t(i)].width() + spacing;
        }
        y += row.height + lineSpacing;
    }
    return places;
}

TWFlowLayout::TWFlowLayout(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    // Rows are measured and placed over the full rect with no margin subtracted, so the margins
    // must stay zero.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
TWFlowLayout::~TWFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TWFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* TWFlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_.at(index) : nullptr; }

QLayoutItem* TWFlowLayout::takeAt(int index) { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }

std::vector<QSizeF> TWFlowLayout::sizes() const {
    std::vector<QSizeF> out;
    for (QLayoutItem* item : items_) out.emplace_back(item->sizeHint());
    return out;
}

int TWFlowLayout::heightForWidth(int width) const {
    const auto s = sizes();
    // Rounded up so that a fractional height does not cut off the last row.
    return static_cast<int>(std::ceil(flowSize(s, spacing_, lineSpacing_, double(width)).height()));
}

QSize TWFlowLayout::sizeHint() const {
    const auto s = sizes();
    const QSizeF size = flowSize(s, spacing_, lineSpacing_, std::nullopt);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize TWFlowLayout::minimumSize() const {
    // As narrow as its widest child; as tall as that width needs.
    int widest = 0;
    for (QLayoutItem* item : items_) widest = std::max(widest, item->sizeHint().width());
    return {widest, heightForWidth(widest)};
}

void TWFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto s = sizes();
    const auto places = flowPlaces(s, spacing_, lineSpacing_, rect.width());
    for (int i = 0; i < items_.size(); ++i) {
        // Places are relative to (0, 0), so the rect's corner is added before rounding to whole
        // pixels.
        const QPointF at = places[std::size_t(i)] + rect.topLeft();
        items_[i]->setGeometry(QRect(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), s[std::size_t(i)].toSize()));
    }
}

} // namespace tw
