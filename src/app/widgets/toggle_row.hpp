#pragma once

// A toggle with its note directly under it, as the tray panel shows its options.

#include <QCheckBox>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <utility>

namespace pv {

// A check box drawn as a small switch in the theme's colours, with the body text beside it.
QCheckBox* newSwitch(const QString& title, QWidget* parent);

// Lays out `owner` as a column: the toggle labelled `title`, then a hidden, wrapping note.
std::pair<QCheckBox*, QLabel*> buildToggleRow(QWidget& owner, const QString& title);

} // namespace pv
