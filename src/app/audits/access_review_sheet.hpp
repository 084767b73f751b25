#pragma once

// The confirmation sheets of the two reviewed actions: what will happen to exactly which file or decision,
// "Cancel" (also Escape) and the coral confirm button, which is disabled while an action runs. Window-modal,
// 520 wide, dark. The sheet only asks; the controller acts and closes it.

#include <QDialog>

class QLabel;

namespace pv {

class AppAccessController;
struct LaunchFileTrashCandidate;
struct PermissionResetCandidate;
class VorixButton;

class AccessReviewSheet : public QDialog {
public:
    static constexpr int width = 520;

    AccessReviewSheet(AppAccessController& controller, const LaunchFileTrashCandidate& candidate, QWidget* parent);
    AccessReviewSheet(AppAccessController& controller, const PermissionResetCandidate& candidate, QWidget* parent);

    VorixButton* cancelButton() const { return cancel_; }
    VorixButton* confirmButton() const { return confirm_; }
    // The texts of the sheet's lines, in order.
    QStringList lines() const;

    void reject() override;

private:
    void build(const QString& title, const QString& subject, const QString& detail, bool detailIsCaption,
               const QString& body, const QString& confirm);

    AppAccessController& controller_;
    bool trash_;
    VorixButton* cancel_ = nullptr;
    VorixButton* confirm_ = nullptr;
};

} // namespace pv
