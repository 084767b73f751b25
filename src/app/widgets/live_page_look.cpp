/*
 * Supplies text colours, symbol names and style sheets to the live pages' controls. The sheet
 * functions return plain strings with the colours already filled in, and applying them is up to
 * the caller.
 */
#include "widgets/live_page_look.hpp"

#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace pv::live_look {

// Three roles are set because labels draw with WindowText, buttons with ButtonText and text fields
// with Text.
void tint(QWidget* widget, const tw::TWColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color.toQColor());
    palette.setColor(QPalette::ButtonText, color.toQColor());
    palette.setColor(QPalette::Text, color.toQColor());
    widget->setPalette(palette);
}

QString pageSymbol(LivePage page) {
    switch (page) {
    case LivePage::workloads: return QStringLiteral("list.bullet.indent");
    case LivePage::ports: return QStringLiteral("network");
    case LivePage::agents: return QStringLiteral("terminal");
    case LivePage::memory: return QStringLiteral("memorychip");
    }
    return {};
}

QString outlinedButton() {
    // A style sheet's border replaces the style's focus frame, so the keyboard's place is drawn here: the
    // outline turns solid and one pixel wider, inset by one less so nothing moves.
    return QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 7px; padding: 7px 11px; }"
                          "QToolButton:focus { %2 padding: 6px 10px; }"
                          "QToolButton::menu-indicator { image: none; width: 0; }")
        .arg(PulseTheme::mintInk.opacity(0.35).toQColor().name(QColor::HexArgb), focus_ring::border());
}

QString ringedToolButton(int vertical, int horizontal) {
    const int ring = focus_ring::width;
    return QStringLiteral("QToolButton { border: %1px solid transparent; border-radius: 4px; padding: %2px %3px; }"
                          "QToolButton:focus { border-color: %4; }")
        .arg(ring)
        .arg(std::max(0, vertical - ring))
        .arg(std::max(0, horizontal - ring))
        .arg(focus_ring::color().toQColor().name(QColor::HexArgb));
}

} // namespace pv::live_look
