/*
 * Builds the application's one kit palette and applies it at two levels: the style and Qt palette
 * of the whole application, and the kit's theme on a single window. Both start from the same
 * palette by default, so stock widgets and themed windows agree.
 */
#include "theme/pulse_theme.hpp"

#include "kit/tw_theme.hpp"
#include "theme/pulse_style.hpp"
#include "theme/pulse_ui_resources.hpp"

#include <QApplication>
#include <QToolTip>

namespace pv {

const tw::TWPalette& PulseTheme::palette() {
    static const tw::TWPalette palette = [] {
        // The brand goes in first, so the fields assigned below win over whatever it set.
        tw::TWPalette p = tw::brand(tw::TWPalette::ink(), brand, VorixPalette::canvas);
        p.background = fog;
        p.foreground = ink;
        p.surface = surface;
        p.card = surface;
        p.mutedForeground = secondaryInk;
        p.accent = mintInk.opacity(0.11);
        p.border = divider;
        p.hairline = divider;
        p.destructive = coral;
        p.success = mintInk;
        p.warning = amber;
        p.radius = 8;
        p.displayWeight = 600;
        p.displayTracking = -0.025;
        return p;
    }();
    return palette;
}

void pulseTheme(QWidget* widget, const tw::TWPalette& palette) {
    // Only so the fonts are there before anything is drawn; a window opens all the same without them.
    (void)PulseUIResources::loaded();
    tw::applyTheme(widget, palette);
}

void fillWithFog(QWidget* widget) {
    // Changes a copy, so the widget's other colour roles stay as they were.
    QPalette fog = widget->palette();
    fog.setColor(QPalette::Window, PulseTheme::fog.toQColor());
    widget->setPalette(fog);
    // A plain QWidget does not paint its Window colour without this.
    widget->setAutoFillBackground(true);
}

void applyApplicationTheme() {
    // QApplication takes ownership of the style.
    QApplication::setStyle(new PulseStyle);
    QPalette colours = tw::qtPalette(PulseTheme::palette());
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::ToolTipBase, PulseTheme::helpFill.toQColor());
        colours.setColor(group, QPalette::ToolTipText, PulseTheme::secondaryInk.toQColor());
    }
    QApplication::setPalette(colours);
    // QToolTip holds a palette of its own, so it is set separately.
    QToolTip::setPalette(colours);
}

} // namespace pv
