/*
 * Stores an item's face as a dynamic property on its QAction and puts it into the style option
 * from which the menu draws the item, so the action's own text stays as it was added.
 */
#include "live/page/face_menu.hpp"

#include <QStyleOptionMenuItem>
#include <QVariant>

namespace pv {

namespace {
constexpr const char* faceProperty = "pvFace";
} // namespace

QAction* FaceMenu::addItem(const QString& label, const QString& face) {
    QAction* item = addAction(label);
    item->setProperty(faceProperty, face);
    return item;
}

QString FaceMenu::face(const QAction* action) {
    const QVariant face = action->property(faceProperty);
    return face.isValid() ? face.toString() : action->text();
}

void FaceMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    const QVariant face = action->property(faceProperty);
    if (!face.isValid()) return;
    // The shortcut, if any, follows a tab in the option's text; keep it.
    const qsizetype tab = option->text.indexOf(QLatin1Char('\t'));
    // mid(tab) starts at the tab itself: "Kind\tCtrl+K" with the face "kind" becomes
    // "kind\tCtrl+K".
    option->text = face.toString() + (tab >= 0 ? option->text.mid(tab) : QString());
}

} // namespace pv
