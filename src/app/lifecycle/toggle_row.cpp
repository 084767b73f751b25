/*
 * Fills a widget with a checkbox and a small, initially hidden note, both owned by that widget,
 * and returns them for the caller to connect and fill.
 */
#include "lifecycle/toggle_row.hpp"

#include <QFontDatabase>
#include <QPalette>
#include <QVBoxLayout>

namespace pv {

std::pair<QCheckBox*, QLabel*> buildToggleRow(QWidget& owner, const QString& title) {
    auto* column = new QVBoxLayout(&owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* toggle = new QCheckBox(title, &owner);
    auto* note = new QLabel(&owner);
    note->setWordWrap(true);
    // Markup characters in a note are shown as written.
    note->setTextFormat(Qt::PlainText);
    QFont small = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    small.setPixelSize(11);
    note->setFont(small);
    note->setForegroundRole(QPalette::PlaceholderText);
    // Lined up with the toggle's text, not its box.
    note->setContentsMargins(22, 0, 0, 0);
    // Hidden explicitly, the note stays hidden when the owner is shown and takes no room in the
    // column.
    note->hide();
    column->addWidget(toggle);
    column->addWidget(note);
    return {toggle, note};
}

} // namespace pv
