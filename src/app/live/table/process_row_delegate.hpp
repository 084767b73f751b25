#pragma once

// Draws one row of a process table: the Ports page's prominent ports, the process icon, the name with the
// lines under it, the running time, processor, memory and ports cells and the stop button, each in its
// column's fixed width, and the groups' title rows. Every text comes from the table's item model; this
// class only lays it out. Rows are as tall as their longest cell, so the Ports and Agent sessions pages,
// which say more about each process, get taller rows.

#include "live/table/wrapped_lines.hpp"
#include "theme/shaped_texts.hpp"

#include <QHash>
#include <QStyledItemDelegate>

#include <optional>

class QTreeView;

namespace pv {

class ProcessTableModel;

class ProcessRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Padding above and below a row's cells, the list's inset on every side, the gap between cells.
    static constexpr int rowPadding = 6;
    static constexpr int rowInset = 4;
    static constexpr int cellGap = 6;
    static constexpr int stopButtonHeight = 24;

    ProcessRowDelegate(QTreeView& view, const ProcessTableModel& model);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A column's section width for a cell `cellWidth` wide (the gaps and, at the ends, the row inset).
    static int sectionWidth(int cellWidth, bool first, bool last);
    // The part of a section that a cell draws in.
    static QRect cellRect(const QRect& section, int column, int columnCount);
    // The stop button inside a stop cell.
    static QRect stopButtonRect(const QRect& section, int column, int columnCount);

    // The fonts of a row's texts, derived from the table's font.
    struct Fonts {
        QFont base;
        QFont name;
        QFont caption;
        QFont prominent;
        QFont group;
    };

private:
    // The fonts for `base`, made again only when the table's font changes, which also forgets the heights.
    const Fonts& fontsFor(const QFont& base) const;
    void paintCell(QPainter& painter, const QRect& cell, const QModelIndex& index, const Fonts& fonts) const;
    void paintGroup(QPainter& painter, const QRect& row, const QModelIndex& index) const;
    int contentHeight(const QModelIndex& index, const Fonts& fonts) const;

    QTreeView& view_;
    const ProcessTableModel& model_;
    // A row is measured and drawn again after every pass, mostly with the texts it had before.
    mutable WrappedLines lines_;
    // The lines drawn, laid out once.
    mutable ShapedTexts texts_;
    mutable std::optional<Fonts> fonts_;
    // The height of a wrapping cell by its column, width and texts: the tree measures every row it shows
    // again after each pass, and the texts that set a row's height rarely change.
    struct HeightKey {
        int column = 0;
        int width = 0;
        QString texts;
        friend bool operator==(const HeightKey&, const HeightKey&) = default;
        friend size_t qHash(const HeightKey& key, size_t seed) { return qHashMulti(seed, key.column, key.width, key.texts); }
    };
    mutable QHash<HeightKey, int> heights_;
};

} // namespace pv
