/*
 * Turns a plain Return or Enter into a click, and leaves the event untouched where the key is not
 * the button's.
 */
#include "widgets/return_press.hpp"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>

namespace pv {

bool pressOnReturn(QAbstractButton& button, QKeyEvent& event) {
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
    // The keypad's Enter carries KeypadModifier, which must not count as a held modifier.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (qobject_cast<const QDialog*>(button.window()) || !button.isEnabled()) return false;
    // Held down, the key presses once.
    if (!event.isAutoRepeat()) button.click();
    event.accept();
    return true;
}

} // namespace pv
