/*
 * Keeps three dialogs in step with the diagnosis controller. Each show method is both the slot for
 * one of its signals and the first synchronisation: it reads the current state, closes a dialog
 * that no longer applies and opens one that is missing. Dismissal runs the other way: a dialog's
 * finished signal clears the controller's state, which calls the same show method again. The
 * handlers therefore null their pointer before they touch the controller, and a dialog closed from
 * here is disconnected first, so neither direction sets off the other twice.
 */
#include "diagnosis/diagnosis_sheets.hpp"

#include "diagnosis/diagnosis_page_texts.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis/follow_up_preparation_view.hpp"
#include "diagnosis/imported_profile_view.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/text_line.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace pv {

DiagnosisSheets::DiagnosisSheets(DiagnosisViewModel& diagnosis, QWidget* host)
    : QObject(host), diagnosis_(diagnosis), host_(host) {
    connect(&diagnosis_, &DiagnosisViewModel::importedProfileChanged, this, &DiagnosisSheets::showProfile);
    connect(&diagnosis_, &DiagnosisViewModel::preparingFollowUpChanged, this, &DiagnosisSheets::showFollowUp);
    connect(&diagnosis_, &DiagnosisViewModel::profileImportErrorChanged, this,
            &DiagnosisSheets::showImportError);
    // The signals tell only of later changes, so state already set at construction is picked up by
    // calling each method once.
    showProfile();
    showFollowUp();
    showImportError();
}

DiagnosisSheets::~DiagnosisSheets() {
    // The sheets belong to the window; they go with the host that shows them.
    delete profileSheet_.data();
    // A sheet that closed has deleted itself; its QPointer is then null and the delete does
    // nothing.
    delete followUpSheet_.data();
    delete importAlert_.data();
}

ImportedProfileView* DiagnosisSheets::profileSheet() const {
    return profileSheet_;
}

QDialog* DiagnosisSheets::followUpSheet() const {
    return followUpSheet_;
}

QMessageBox* DiagnosisSheets::importAlert() const {
    return importAlert_;
}

FollowUpPreparationView* DiagnosisSheets::followUpView() const {
    // Null in two cases: no sheet is open, or the open one is the plain empty dialog.
    return dynamic_cast<FollowUpPreparationView*>(followUpSheet_.data());
}

void DiagnosisSheets::showProfile() {
    const auto& profile = diagnosis_.importedProfile();
    if (profileSheet_ && (!profile || profile->id != profileSheet_->profileId())) {
        // A closing sheet would clear the profile that replaces it: it goes quietly.
        profileSheet_->disconnect(this);
        // Hiding does not trigger WA_DeleteOnClose, so deletion is asked for here. Being deferred,
        // it lets any handler of the sheet still on the stack return first.
        profileSheet_->deleteLater();
        profileSheet_->hide();
        profileSheet_ = nullptr;
    }
    // The same profile announced again keeps its sheet. With profile A up and B arriving, the
    // block above has dropped A's sheet, so the code goes on to build B's.
    if (!profile || profileSheet_) return;
    auto* sheet = new ImportedProfileView(*profile, host_->window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] {
        profileSheet_ = nullptr;
        diagnosis_.clearImportedProfile();
    });
    profileSheet_ = sheet;
    sheet->open();
}

void DiagnosisSheets::showFollowUp() {
    if (!diagnosis_.preparingFollowUp()) {
        if (followUpSheet_) {
            // Without this, close() would emit finished and the handler below would run for a
            // change the controller made itself.
            followUpSheet_->disconnect(this);
            followUpSheet_->close();
        }
        return;
    }
    // A repeated announcement leaves the open sheet, and what was entered in it, alone.
    if (followUpSheet_) return;
    QDialog* sheet = nullptr;
    if (const auto& report = diagnosis_.report()) {
        sheet = new FollowUpPreparationView(
            report->capture(),
            {.onCancel = [this] { diagnosis_.setPreparingFollowUp(false); },
             .onRecord =
                 [this](const std::string& task, ReportedChange change, const std::string& detail,
                        bool confirmed) { record(task, static_cast<int>(change), detail, confirmed); }},
            host_->window());
    } else {
        // Asked for without an open report: an empty sheet, which Escape or the window's close dismisses.
        sheet = new QDialog(host_->window());
        pulseTheme(sheet);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->setFixedSize(FollowUpPreparationView::width, 2 * FollowUpPreparationView::padding);
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Closed by the window manager: the controller stops preparing.
    connect(sheet, &QDialog::finished, this, [this] {
        followUpSheet_ = nullptr;
        // After Cancel the controller has already stopped preparing; the test avoids announcing it
        // a second time.
        if (diagnosis_.preparingFollowUp()) diagnosis_.setPreparingFollowUp(false);
    });
    followUpSheet_ = sheet;
    sheet->open();
}

void DiagnosisSheets::record(const std::string& task, int change, const std::string& detail,
                             bool sameTaskConfirmed) {
    // A refused start leaves the sheet up and the reason on the page behind it, out of sight: the sheet
    // says it too.
    bool refused = false;
    // The watch catches only messages set during this call, so an older error is not mistaken for
    // a refusal. A successful start also sets the message, to none, but by then preparing is false
    // and the test below fails. The connection must go before `refused` leaves scope.
    const auto watch =
        connect(&diagnosis_, &DiagnosisViewModel::errorMessageChanged, this, [&] { refused = true; });
    diagnosis_.recordFollowUp(task, static_cast<ReportedChange>(change), detail, sameTaskConfirmed);
    disconnect(watch);
    if (refused && diagnosis_.preparingFollowUp() && diagnosis_.errorMessage())
        if (FollowUpPreparationView* view = followUpView()) view->showRefusal(*diagnosis_.errorMessage());
}

void DiagnosisSheets::showImportError() {
    const auto& error = diagnosis_.profileImportError();
    if (!error) {
        if (importAlert_) {
            importAlert_->disconnect(this);
            importAlert_->close();
        }
        return;
    }
    if (importAlert_) {
        // A second failure rewrites the open alert instead of stacking another over it.
        importAlert_->setText(qText(*error));
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, qText(DiagnosisPageTexts::profileNeedsAttention),
                                  qText(*error), QMessageBox::NoButton, host_->window());
    alert->addButton(qText(DiagnosisPageTexts::ok), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // However it is dismissed, the error goes with it.
    connect(alert, &QDialog::finished, this, [this] {
        // Nulled first: clearing the error calls showImportError again, which must find no alert
        // to close.
        importAlert_ = nullptr;
        diagnosis_.setProfileImportError(std::nullopt);
    });
    importAlert_ = alert;
    alert->open();
}

} // namespace pv
