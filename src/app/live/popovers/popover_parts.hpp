#pragma once

// Pieces the live pages' popovers share: the title row with its closing button, a scroll area on the
// popover's black that wraps its content to its width, and a wrapping text line in a style and colour.

#include "kit/tw_color.hpp"
#include "theme/text_styles.hpp"

#include <QString>

#include <QWidget>

#include <vector>

class QHBoxLayout;
class QScrollArea;
class QWidget;

namespace pv {

class TextLine;
class VorixButton;

// Kit cards stacked `spacing` apart edge to edge. A card keeps room around itself for its shadow; here that
// room overlaps the neighbours and the sides, so the cards' edges line up with the popover's other rows and
// the gaps between them are the given spacing, not spacing plus shadow room.
class CardColumn : public QWidget {
public:
    CardColumn(int spacing, QWidget* parent = nullptr);
    void addCard(QWidget* card);
    void clear();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int arrange(int width, bool place) const;

    int spacing_;
    std::vector<QWidget*> cards_;
};

// One line that never wraps and takes the width of its text: a title, or a reading in a row.
TextLine* singleLine(const QString& text, const QFont& font, const tw::TWColor& color, QWidget* parent);

// A vertical scroll area showing `content` at the area's width (no horizontal scrolling), its scroll bar
// shown when the content is taller than the area.
QScrollArea* verticalScrollArea(QWidget* content, QWidget* parent);

// The popover's first row: `title` (a widget), a flexible space and a plain button `done` that closes
// `popover`; the button's accessible name is `doneLabel`.
QHBoxLayout* popoverHeader(QWidget* title, VorixButton* done, const QString& doneLabel, QWidget* popover);

} // namespace pv
