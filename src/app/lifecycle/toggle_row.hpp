#pragma once

// A toggle with its note directly under it, as the tray panel shows its options.

#include <QCheckBox>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <utility>

namespace pv {

// Lays out `owner` as a column: the toggle labelled `title`, then a hidden, wrapping note.
std::pair<QCheckBox*, QLabel*> buildToggleRow(QWidget& owner, const QString& title);

} // namespace pv
