#pragma once

// Two views side by side when both fit at their ideal widths; otherwise the second goes below the first,
// at the leading edge. The choice is made again at every resize.

#include <QWidget>

class QBoxLayout;

namespace pv {

class FittingRow : public QWidget {
public:
    // `rowAlignment`: how the two line up side by side (top or vertically centred).
    FittingRow(QWidget* first, int firstStretch, QWidget* second, int rowSpacing, int columnSpacing,
               Qt::Alignment rowAlignment, QWidget* parent = nullptr);

    bool sideBySide() const;
    // Narrow enough for the stacked arrangement; side by side is chosen only where it fits.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static int idealWidth(const QWidget* widget);
    void arrange();

    QWidget* first_;
    QWidget* second_;
    QBoxLayout* layout_;
    const int rowSpacing_;
    const int columnSpacing_;
    const Qt::Alignment rowAlignment_;
};

} // namespace pv
