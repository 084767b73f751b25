/*
 * Asks whether quitting may interrupt running work. With no work the answer is yes at once;
 * otherwise shouldQuit runs the alert from makeAlert in a nested event loop and turns the clicked
 * button into the answer.
 */
#include "application/quit_review.hpp"

#include "shell/shell_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/confirmation_keys.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace pv {

QMessageBox* VorixQuitReview::makeAlert(const QString& appName, const QString& activeWork, QWidget* parent) {
    auto* alert = new QMessageBox(parent);
    pulseTheme(alert);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(appName);
    alert->setText(shell_texts::quitQuestion(appName));
    alert->setInformativeText(activeWork + shell_texts::quitInterrupts);
    QPushButton* keep = alert->addButton(shell_texts::keepRunning, QMessageBox::RejectRole);
    alert->addButton(shell_texts::quitAnyway, QMessageBox::DestructiveRole);
    sendReturnToCancel(*alert, *keep);
    return alert;
}

bool VorixQuitReview::shouldQuit(const QString& appName, const std::optional<QString>& activeWork, QWidget* parent) {
    if (!activeWork) return true;
    QMessageBox* alert = makeAlert(appName, *activeWork, parent);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->exec();
    const QAbstractButton* clicked = alert->clickedButton();
    // Only the destructive button means quit; Escape counts as the reject button, and no clicked
    // button also keeps the program running.
    const bool quit = clicked && alert->buttonRole(const_cast<QAbstractButton*>(clicked)) == QMessageBox::DestructiveRole;
    // Deleted only after the role is read, because the alert owns its buttons.
    delete alert;
    return quit;
}

} // namespace pv
