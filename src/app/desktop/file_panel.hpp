#pragma once

// The open and save panels: Qt's own file dialog (not the desktop's), so it can carry a sentence on what
// the file holds and wears the application's dark look. It starts in the user's home folder, never in the
// folder the program happened to be started from.

#include <QFileDialog>
#include <QString>

namespace pv {

// A panel that deletes itself when closed; `filter` limits the files shown, `message` is the sentence below
// the panel's fields, `fileName` the name proposed (save panels).
QFileDialog* filePanel(QFileDialog::AcceptMode mode, const QString& filter, const QString& message,
                       const QString& fileName = {});

} // namespace pv
