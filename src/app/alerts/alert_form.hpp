#pragma once

// The pieces the Settings window's grouped forms are made of: a scrolling form, sections (a header over a
// framed group of rows, a footer under it), secondary text, menu buttons and row buttons.

#include "kit/tw_color.hpp"

#include <QString>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace pv::alert_form {

// A form that scrolls when its sections are taller than the tab; its sections go into `form`.
QScrollArea* scrollingForm(QWidget* parent, QVBoxLayout*& form);

// Appends a section to `form`: the header (none when empty), a framed group whose rows go into the returned
// layout, and the footer under it (none when empty).
QVBoxLayout* addSection(QVBoxLayout& form, const QString& header, const QString& footer);

// Wrapping plain text in the secondary colour.
QLabel* secondaryText(const QString& text, QWidget* parent);

// Sets `color` as a control's text colour, faded when the control is disabled.
void tintControl(QWidget* control, const tw::TWColor& color);

// A button that opens its menu when pressed.
QToolButton* menuButton(const QString& text, QWidget* parent);

} // namespace pv::alert_form
