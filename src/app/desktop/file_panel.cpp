/*
 * Builds the open or save dialog and adds a sentence below its fields by extending the dialog's
 * own grid layout.
 */
#include "desktop/file_panel.hpp"

#include <QDir>
#include <QGridLayout>
#include <QLabel>

namespace pv {

QFileDialog* filePanel(QFileDialog::AcceptMode mode, const QString& filter, const QString& message,
                       const QString& fileName) {
    auto* panel = new QFileDialog(nullptr, QString(), QDir::homePath(), filter);
    // Must come before layout() is read below: Qt's own dialog is what supplies the grid.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(mode);
    panel->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    if (mode == QFileDialog::AcceptSave) panel->setDefaultSuffix(QStringLiteral("json"));
    // A bare name is proposed inside the home folder, where the panel starts.
    if (!fileName.isEmpty()) panel->selectFile(QDir::home().filePath(fileName));
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
        auto* label = new QLabel(message, panel);
        label->setWordWrap(true);
        // rowCount() is the first row past the existing ones, so the label covers no field; it
        // spans every column.
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return panel;
}

} // namespace pv
