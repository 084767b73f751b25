#pragma once

// Return and Enter press a focused button of the program's own, as Space does, the way buttons answer the
// keyboard elsewhere on the desktop. In a sheet they never do: there the keys belong to the sheet (its
// cancel, where it has one), so no key confirms what a sheet asks about.

class QAbstractButton;
class QKeyEvent;

namespace pv {

// Clicks `button` for a Return or Enter key press outside a sheet; true when the key was taken.
bool pressOnReturn(QAbstractButton& button, QKeyEvent& event);

} // namespace pv
