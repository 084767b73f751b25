#pragma once

// Every text a piece of a page shows, top to bottom as its children were made: labels, the kit's display
// titles, eyebrows and pills, buttons, a drop-down's choice, and any widget that publishes its shown text
// as a "text" property (or its choices as "segments"). Hidden parts are left out. For tests and the screens
// tools: it reads what a person would see.

#include <QStringList>

class QWidget;

namespace pv {

QStringList shownTexts(const QWidget* root);

} // namespace pv
