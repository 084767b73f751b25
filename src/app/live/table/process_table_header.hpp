#pragma once

// The process table's column headers: one button per sortable column, its title in lower case with a
// chevron that shows the direction while the column sorts the rows; a click sorts by the column or reverses
// it. The buttons sit over the header's sections, so they follow the columns' widths, and carry their own
// accessibility texts and hover help. A one-pixel divider runs under them.

#include <QAbstractButton>
#include <QHeaderView>

#include <optional>
#include <vector>

namespace pv {

class ProcessTableModel;

class SortHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 28;

    // `leading`: the title sits at the column's leading edge (else its trailing edge); `leadingHelp`: the
    // hover bubble lines up with the header's leading edge (else it ends where the header ends).
    SortHeaderButton(const QString& title, bool leading, bool leadingHelp, QWidget* parent);
    // Follows the table's sort order: whether this column sorts, and in which direction.
    void setSortState(bool active, bool ascending);
    bool active() const { return active_; }
    bool ascending() const { return ascending_; }
    // The chevron's symbol name.
    QString chevron() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    bool leading_;
    bool leadingHelp_;
    bool active_ = false;
    bool ascending_ = false;
};

class ProcessTableHeader : public QHeaderView {
    Q_OBJECT
public:
    ProcessTableHeader(ProcessTableModel& model, QWidget* parent = nullptr);

    // The button over a section, or null over the icon and stop spacers.
    SortHeaderButton* sortButton(int section) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void changeEvent(QEvent* event) override;

private:
    void placeButtons();
    void showSortOrder();

    ProcessTableModel& model_;
    std::vector<SortHeaderButton*> buttons_;
    // The size hint as the titles give it: they never change, and the tree asks at every relayout.
    mutable std::optional<QSize> hint_;
};

} // namespace pv
