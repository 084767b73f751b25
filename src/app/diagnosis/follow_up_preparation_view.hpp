#pragma once

// The sheet in which the user prepares a follow-up of a marked slow moment: the action to repeat, what
// changed, optional details, and the promise to repeat the same action. It hands the four answers to its
// record action and records nothing itself; neither button closes it, its owner does. When the owner
// refuses a start, the sheet shows why.

#ifndef Q_MOC_RUN
#include "records/diagnostic_capture.hpp"
#include "records/follow_up.hpp"
#endif

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace pv {

class TextLine;
class VorixButton;

class FollowUpPreparationView : public QDialog {
public:
    static constexpr int width = 570;
    static constexpr int padding = 28;
    static constexpr int spacing = 18;

    struct Actions {
        std::function<void()> onCancel;
        // The task exactly as typed (not trimmed), the change, the detail and the confirmation.
        std::function<void(const std::string& task, ReportedChange change, const std::string& detail,
                           bool sameTaskConfirmed)>
            onRecord;
    };

    // Every showing starts blank: no task, no change, no detail, not confirmed.
    FollowUpPreparationView(const DiagnosticCapture& capture, Actions actions, QWidget* parent = nullptr);

    QLineEdit* taskField() const { return task_; }
    QComboBox* changePicker() const { return change_; }
    QLineEdit* detailField() const { return detail_; }
    QCheckBox* sameTaskToggle() const { return sameTask_; }
    TextLine* windowNote() const { return note_; }
    VorixButton* cancelButton() const { return cancel_; }
    VorixButton* startButton() const { return start_; }
    // Why the last start was refused; hidden until then.
    TextLine* refusal() const { return refusal_; }
    void showRefusal(const std::string& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void limit(QLineEdit* field);
    void refreshStart();

    Actions actions_;
    QLineEdit* task_ = nullptr;
    QComboBox* change_ = nullptr;
    QLineEdit* detail_ = nullptr;
    QCheckBox* sameTask_ = nullptr;
    TextLine* note_ = nullptr;
    TextLine* refusal_ = nullptr;
    VorixButton* cancel_ = nullptr;
    VorixButton* start_ = nullptr;
};

} // namespace pv
