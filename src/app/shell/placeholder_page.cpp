/*
 * Shows the destination's text above a fixed sentence, both centred, with equal stretches above
 * and below holding them in the middle of the column.
 */
#include "shell/placeholder_page.hpp"

#include "shell/shell_texts.hpp"
#include "theme/pulse_theme.hpp"

#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

namespace pv {

PlaceholderPage::PlaceholderPage(const QString& destination, QWidget* parent)
    : QWidget(parent), destination_(destination) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->addStretch(1);
    // Adds one label below the previous one, so the order of the calls is the order on screen.
    auto line = [this, column](const QString& text, int pixels, QFont::Weight weight, const tw::TWColor& color) {
        auto* label = new QLabel(text, this);
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(pixels);
        font.setWeight(weight);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        // A long text wraps onto more lines instead of widening the page.
        label->setWordWrap(true);
        // Changes a copy of the label's palette, so its other colours stay as inherited.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color.toQColor());
        label->setPalette(palette);
        column->addWidget(label);
    };
    line(destination, 22, QFont::DemiBold, PulseTheme::ink);
    line(shell_texts::pageNotBuilt, 13, QFont::Normal, PulseTheme::secondaryInk);
    column->addStretch(1);
}

} // namespace pv
