#include "widgets/confirmation_keys.hpp"

#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

namespace pv {

void sendReturnToCancel(QMessageBox& box, QAbstractButton& cancel) {
    // A push button in a dialog takes Return whenever it has the focus (auto-default), and the box gives the
    // focus to its first button: the destructive one, when the cancel is hidden or comes later.
    for (QAbstractButton* button : box.buttons())
        if (auto* push = qobject_cast<QPushButton*>(button); push && box.buttonRole(button) == QMessageBox::DestructiveRole) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    box.setEscapeButton(&cancel);
    if (auto* push = qobject_cast<QPushButton*>(&cancel); push && !push->isHidden()) box.setDefaultButton(push);
    sendReturnToCancel(static_cast<QWidget&>(box), cancel);
}

void sendReturnToCancel(QWidget& sheet, QAbstractButton& cancel) {
    // Shortcuts come before the focused button's own key handling, so no button can take these first.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        QObject::connect(new QShortcut(QKeySequence(key), &sheet), &QShortcut::activated, &cancel, &QAbstractButton::click);
}

} // namespace pv
