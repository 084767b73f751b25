#pragma once

// The report page's column: sections one under the other, a fixed gap apart, at most a given width and
// centred, inset from every edge. Kit cards keep room around themselves for their shadow; here that room
// overlaps the gap and the inset, so a card's visible edge lines up with the plain sections and the gap
// between any two sections is the same.

#include <QWidget>

#include <vector>

namespace pv {

class ReportColumn : public QWidget {
public:
    ReportColumn(int spacing, int inset, int maximumWidth, QWidget* parent = nullptr);

    void addSection(QWidget* section);
    // A kit card (or a widget made of one): placed with its shadow room outside the column's edges.
    void addCard(QWidget* card);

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
    };
    int arrange(int width, bool place) const;

    int spacing_;
    int inset_;
    int maximumWidth_;
    std::vector<Section> sections_;
};

} // namespace pv
