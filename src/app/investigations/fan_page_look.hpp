#pragma once

// The pieces the Fans & heat page and its result are drawn with: lower-case buttons read out with capitalised
// words, a widget kept at its own width at the leading edge of a row, the kit's headers and display titles
// read out as their text, the observation note, label-and-value rows and the titled bands in cards.

#include <QFont>
#include <QString>

#include <string>
#include <string_view>

class QBoxLayout;
class QWidget;

namespace tw {
class TWCard;
class TWDisplay;
class TWSectionHeader;
} // namespace tw

namespace pv {

class TextLine;
class VorixButton;

namespace fan_look {

VorixButton* button(std::string_view title, std::string_view spoken, bool prominent);
QWidget* leading(QWidget* widget);
// A kit symbol of `side` px, not read out.
QWidget* symbol(const QString& name, int side);
tw::TWSectionHeader* header(std::string_view title);
tw::TWDisplay* display(std::string_view title, double size);
// "Fan noise is your observation. …" in its own column, added to `layout`.
TextLine* observationNote(QBoxLayout* layout);
// A label and its value on one row, the value's digits in equal widths at the trailing edge; read out as one.
QWidget* evidenceRow(std::string_view label, const std::string& value, const QFont& font);
// A card holding a titled band: the eyebrow in lower case (read out as the title), then `items`, 14 px apart.
tw::TWCard* band(std::string_view title, QBoxLayout*& items);

} // namespace fan_look
} // namespace pv
