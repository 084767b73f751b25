#pragma once

// Qt gives every widget an accessibility element of its own. A few kit views need otherwise: decoration
// that assistive technology should skip (a trend line, a legend), a group of texts read as one element,
// a navigation row that says it is the selected one, a title that is a heading. These helpers mark a
// widget; the kit's accessibility factory then answers for it (an element Qt made for it before is
// dropped).

#include <QAccessible>
#include <QString>

class QWidget;

namespace tw {

// The widget and everything inside it are not exposed.
void twAccessibleHidden(QWidget* widget);
// The widget is one element named `name` with `role`; nothing inside it is reachable on its own.
void twAccessibleElement(QWidget* widget, const QString& name, QAccessible::Role role = QAccessible::StaticText);
// The widget's own element takes `role` (its children stay reachable).
void twAccessibleRole(QWidget* widget, QAccessible::Role role);
// The widget's element carries the selected state while `selected` holds.
void twAccessibleSelected(QWidget* widget, bool selected);

} // namespace tw
