#pragma once

// The kit's wrapping layout: children left to right at their ideal sizes, a new row when the next one
// would not fit, each row aligned to the leading edge and its children centred in the row's height.
// The rows are worked out again on every pass; nothing is cached.

#include <QLayout>
#include <QList>
#include <QSizeF>
#include <optional>
#include <span>
#include <vector>

namespace tw {

struct TWFlowRow {
    std::vector<int> items;
    double width = 0;
    double height = 0;
    bool operator==(const TWFlowRow&) const = default;
};

// The rows of children of `sizes` in `width` (infinite: one row); a child wider than the width takes a
// row to itself.
std::vector<TWFlowRow> flowRows(std::span<const QSizeF> sizes, double spacing, double width);
// The size the flow needs: the given width (else the widest row), and the rows' heights with their gaps.
QSizeF flowSize(std::span<const QSizeF> sizes, double spacing, double lineSpacing, std::optional<double> width);
// Each child's top-leading corner for a flow `width` wide starting at (0, 0).
std::vector<QPointF> flowPlaces(std::span<const QSizeF> sizes, double spacing, double lineSpacing, double width);

class TWFlowLayout : public QLayout {
public:
    TWFlowLayout(double spacing, double lineSpacing, QWidget* parent = nullptr);
    ~TWFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> sizes() const;

    QList<QLayoutItem*> items_;
    double spacing_;
    double lineSpacing_;
};

} // namespace tw
