/*
 * Stores a kit palette on a widget as a dynamic property and finds it again by climbing the parent
 * chain. Theming also derives Qt's own palette and the default font from the same kit palette, so
 * Fusion controls and kit widgets share one set of colours. The nearest stored palette wins and
 * the property is not copied down to children, so a widget without its own that moves to another
 * parent finds that parent's palette at its next lookup.
 */
#include "kit/tw_theme.hpp"

#include "kit/tw_fonts.hpp"

#include <QVariant>
#include <QWidget>

namespace tw {

namespace {

constexpr const char* paletteProperty = "twPalette";

// Mixes two colours for the bevel roles Fusion draws its frames with.
QColor mix(const TWColor& a, const TWColor& b, double t) {
    return QColor::fromRgbF(float(a.red + (b.red - a.red) * t), float(a.green + (b.green - a.green) * t),
                            float(a.blue + (b.blue - a.blue) * t));
}

} // namespace

TWPalette paletteOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(paletteProperty);
        if (value.isValid()) return value.value<TWPalette>();
    }
    return TWPalette::base();
}

void twTheme(QWidget* widget, const TWPalette& palette) {
    TWFonts::registerOnce();
    applyTheme(widget, palette);
}

void applyTheme(QWidget* widget, const TWPalette& palette) {
    // Goes first: setPalette and setFont send change events at once, and a handler that calls
    // paletteOf must already find the new palette.
    widget->setProperty(paletteProperty, QVariant::fromValue(palette));
    widget->setPalette(qtPalette(palette));
    widget->setFont(kitFont(palette.sansFont, 16));
    widget->setAutoFillBackground(true);
    widget->updateGeometry();
    widget->update();
    // findChildren searches recursively, so deeper descendants are reached too; they may need a
    // new size as well as a repaint.
    for (auto* child : widget->findChildren<QWidget*>()) {
        child->updateGeometry();
        child->update();
    }
}

QPalette qtPalette(const TWPalette& p) {
    QPalette q;
    const QColor background = p.background.toQColor();
    const QColor foreground = p.foreground.toQColor();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // Disabled controls differ only here: the muted colour replaces the foreground for
        // WindowText, Text and ButtonText.
        const QColor text = disabled ? p.mutedForeground.toQColor() : foreground;
        q.setColor(group, QPalette::Window, background);
        q.setColor(group, QPalette::WindowText, text);
        q.setColor(group, QPalette::Base, p.card.toQColor());
        q.setColor(group, QPalette::AlternateBase, p.surface.toQColor());
        q.setColor(group, QPalette::Text, text);
        q.setColor(group, QPalette::Button, p.secondary.toQColor());
        q.setColor(group, QPalette::ButtonText, text);
        q.setColor(group, QPalette::BrightText, p.destructive.toQColor());
        q.setColor(group, QPalette::Highlight, p.brand.toQColor());
        q.setColor(group, QPalette::HighlightedText, p.brandForeground.toQColor());
        q.setColor(group, QPalette::Link, p.brand.toQColor());
        q.setColor(group, QPalette::LinkVisited, p.accentInk.toQColor());
        q.setColor(group, QPalette::ToolTipBase, p.card.toQColor());
        q.setColor(group, QPalette::ToolTipText, foreground);
        q.setColor(group, QPalette::PlaceholderText, p.mutedForeground.toQColor());
        // Bevels run from the background towards the foreground: lighter on light palettes, darker
        // on dark ones, as Fusion expects of each scheme.
        q.setColor(group, QPalette::Light, mix(p.background, p.foreground, p.isDark ? 0.30 : 0.0));
        q.setColor(group, QPalette::Midlight, mix(p.background, p.foreground, p.isDark ? 0.20 : 0.05));
        // A quarter of the way on either scheme: a channel at 0.2 in the background and 1.0 in the
        // foreground gives 0.4.
        q.setColor(group, QPalette::Mid, mix(p.background, p.foreground, 0.25));
        q.setColor(group, QPalette::Dark, mix(p.background, p.foreground, p.isDark ? 0.10 : 0.45));
        q.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return q;
}

} // namespace tw
