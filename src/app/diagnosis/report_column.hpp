#pragma once

// The report page's column: sections one under the other, a fixed gap apart (or a gap of their own), at most a
// given width and centred (or at the leading edge), inset from every edge. Kit cards keep room around
// themselves for their shadow; here that room overlaps the gap and the inset, so a card's visible edge lines
// up with the plain sections and the gap between any two sections is the same.

#include <QWidget>

#include <optional>
#include <vector>

namespace pv {

class ReportColumn : public QWidget {
public:
    ReportColumn(int spacing, int inset, int maximumWidth, QWidget* parent = nullptr);

    // `spacingBefore`: the gap above this section instead of the column's own (none above the first).
    void addSection(QWidget* section, std::optional<int> spacingBefore = std::nullopt);
    // A kit card (or a widget made of one): placed with its shadow room outside the column's edges.
    void addCard(QWidget* card, std::optional<int> spacingBefore = std::nullopt);
    // The column keeps to the leading edge of a wider widget instead of its middle.
    void setLeading(bool leading);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Section {
        QWidget* widget;
        bool card;
        std::optional<int> spacingBefore;
    };
    int arrange(int width, bool place) const;

    int spacing_;
    int inset_;
    int maximumWidth_;
    bool leading_ = false;
    std::vector<Section> sections_;
};

} // namespace pv
