/*
 * Builds small styled widgets from given texts. Most are returned without a parent, for the caller
 * to put into a layout that then takes them over; the observation note is added to the caller's
 * layout directly. Where an accessible name is set, it is separate from the visible text, so a
 * screen reader can be given other wording or capitals. Nothing is kept between calls.
 */
#include "investigations/fan_page_look.hpp"

#include "diagnosis/report_look.hpp"
#include "investigations/fan_page_texts.hpp"
#include "kit/tw_card.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_section_header.hpp"
#include "kit/tw_symbols.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/fixed_digits_label.hpp"
#include "widgets/text_line.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pv::fan_look {

VorixButton* button(std::string_view title, std::string_view spoken, bool prominent) {
    auto* shown = prominent ? VorixButton::primaryAction(qText(title)) : new VorixButton(qText(title), false);
    shown->setAccessibleName(qText(spoken));
    return shown;
}

QWidget* leading(QWidget* widget) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    // The stretch takes the leftover width, which the layout could otherwise give to the widget.
    layout->addStretch(1);
    return row;
}

QWidget* symbol(const QString& name, int side) {
    // Drawn at twice the side and then marked as ratio 2: a side of 18 gives 36 by 36 pixels shown
    // in 18 by 18.
    QPixmap glyph(side * 2, side * 2);
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        tw::TWSymbols::paint(painter, QRectF(0, 0, side * 2, side * 2), name, PulseTheme::mintInk.toQColor());
    }
    // Set after painting: the rectangle above is in raw pixels, and a painter opened on a pixmap
    // already at ratio 2 would scale it to twice the pixmap's size.
    glyph.setDevicePixelRatio(2);
    auto* label = new QLabel;
    label->setPixmap(glyph);
    label->setFixedSize(side, side);
    return label;
}

tw::TWSectionHeader* header(std::string_view title) {
    auto* shown = new tw::TWSectionHeader(std::nullopt, qText(title), std::nullopt, std::nullopt, Qt::AlignLeading, 34);
    shown->setAccessibleName(qText(title));
    return shown;
}

tw::TWDisplay* display(std::string_view title, double size) {
    auto* shown = new tw::TWDisplay(qText(title), std::nullopt, size);
    shown->setAccessibleName(qText(title));
    return shown;
}

TextLine* observationNote(QBoxLayout* layout) {
    QBoxLayout* note = nullptr;
    layout->addWidget(report_look::column(note, 8));
    return report_look::line(note, FanPageTexts::observationNote, TextStyles::caption(), PulseTheme::secondaryInk);
}

QWidget* evidenceRow(std::string_view label, const std::string& value, const QFont& font) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* name = new TextLine(font, PulseTheme::secondaryInk);
    name->display(label);
    // Only the label has a stretch factor, so it takes the spare width and pushes the value to the
    // trailing edge.
    layout->addWidget(name, 1, Qt::AlignTop);
    layout->addWidget(new FixedDigitsLabel(qText(value), font, PulseTheme::ink, Qt::AlignTrailing), 0, Qt::AlignTop);
    row->setAccessibleName(qText(label) + QStringLiteral(", ") + qText(value));
    return row;
}

// `items` is an output: it is set to the content's layout with the eyebrow already in it, so
// whatever the caller adds, even after the card is returned, lands below the title.
tw::TWCard* band(std::string_view title, QBoxLayout*& items) {
    auto* card = new tw::TWCard(18);
    QWidget* content = report_look::column(items, 14);
    auto* eyebrow = new tw::TWEyebrow(qText(title).toLower());
    eyebrow->setAccessibleName(qText(title));
    items->addWidget(eyebrow);
    // The band takes the card's whole width: wrapping lines alone ask for none.
    card->contentLayout()->setAlignment(Qt::AlignTop);
    card->contentLayout()->addWidget(content);
    return card;
}

} // namespace pv::fan_look
