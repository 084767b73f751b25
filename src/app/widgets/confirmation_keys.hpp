#pragma once

// The keys of a confirmation that can destroy something: Return and Enter go to its cancel, as Escape does,
// whichever button has the focus; the destructive buttons answer a click, or Space once tabbed to, never
// Return.

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace pv {

// `cancel` may be hidden (a box that shows only its destructive choice): the keys still reach it.
void sendReturnToCancel(QMessageBox& box, QAbstractButton& cancel);

// The same keys for a sheet of the program's own (a dialog with its own buttons): Return and Enter anywhere
// in `sheet` press `cancel`.
void sendReturnToCancel(QWidget& sheet, QAbstractButton& cancel);

} // namespace pv
