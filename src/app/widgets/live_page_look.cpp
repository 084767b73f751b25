#include "widgets/live_page_look.hpp"

#include "theme/pulse_theme.hpp"

#include <QPalette>
#include <QWidget>

namespace pv::live_look {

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
    return QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 7px; padding: 7px 11px; }"
                          "QToolButton::menu-indicator { image: none; width: 0; }")
        .arg(PulseTheme::mintInk.opacity(0.35).toQColor().name(QColor::HexArgb));
}

} // namespace pv::live_look
