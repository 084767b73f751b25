#pragma once

// The palette in force for a widget is the one set on it or on its nearest ancestor (a dialog or popup
// looks through its parent too); a widget under no themed ancestor sees TWPalette::base(). Kit widgets
// read it each time they draw or measure, so they take no palette argument.

#include "kit/tw_palette.hpp"

#include <QMetaType>
#include <QPalette>

class QWidget;

namespace tw {

TWPalette paletteOf(const QWidget* widget);

// Themes a whole window or page: registers the kit's fonts first, then applies the palette (below).
void twTheme(QWidget* widget, const TWPalette& palette);

// The theme's steps after font registration: the palette for the subtree, Qt's palette (the brand as
// the highlight, the foreground as the text colour, dark or light by the palette), the default font
// (the sans family at 16 px) and the background painted under everything. The subtree re-measures and
// repaints.
void applyTheme(QWidget* widget, const TWPalette& palette);

// Qt's palette for a kit palette: what Fusion-drawn controls use under the theme.
QPalette qtPalette(const TWPalette& palette);

} // namespace tw

Q_DECLARE_METATYPE(tw::TWPalette)
