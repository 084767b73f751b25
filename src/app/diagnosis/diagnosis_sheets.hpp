#pragma once

// What the main window shows over any page for the diagnosis controller: the sheet of an imported profile
// (closing it clears the profile), the follow-up preparation sheet while the controller prepares one (empty
// without an open report), and the alert of a failed import (dismissing it in any way clears the error).
// Each opens and closes with the controller's state.

#include <QObject>
#include <QPointer>

class QDialog;
class QMessageBox;
class QWidget;

namespace pv {

class DiagnosisViewModel;
class FollowUpPreparationView;
class ImportedProfileView;

class DiagnosisSheets : public QObject {
public:
    // The sheets open over the window of `host`.
    DiagnosisSheets(DiagnosisViewModel& diagnosis, QWidget* host);
    ~DiagnosisSheets() override;

    ImportedProfileView* profileSheet() const;
    // The follow-up sheet while it is open: the preparation view with an open report, else an empty sheet.
    QDialog* followUpSheet() const;
    FollowUpPreparationView* followUpView() const;
    QMessageBox* importAlert() const;

private:
    void showProfile();
    void showFollowUp();
    void showImportError();
    void record(const std::string& task, int change, const std::string& detail, bool sameTaskConfirmed);

    DiagnosisViewModel& diagnosis_;
    QWidget* host_;
    QPointer<ImportedProfileView> profileSheet_;
    QPointer<QDialog> followUpSheet_;
    QPointer<QMessageBox> importAlert_;
};

} // namespace pv
