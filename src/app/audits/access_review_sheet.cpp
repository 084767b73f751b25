/*
 * Builds a modal sheet that shows one candidate and passes the user's decision to the controller.
 * Each constructor gives its own texts to the shared build(), then ties the confirm button to its
 * action; cancelling goes through reject(), which picks the matching controller call. The
 * controller's changed signal keeps the confirm button in step with whether an action runs. The
 * controller is held by reference, so it must outlive the sheet.
 */
#include "audits/access_review_sheet.hpp"

#include "audits/app_access_controller.hpp"
#include "audits/audits_look.hpp"
#include "audits/audits_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/confirmation_keys.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pv {

namespace texts = audits_texts;
namespace look = audits_look;

AccessReviewSheet::AccessReviewSheet(AppAccessController& controller, const LaunchFileTrashCandidate& candidate,
                                     QWidget* parent)
    : QDialog(parent), controller_(controller), trash_(true) {
    build(texts::trashTitle, QString::fromStdString(candidate.item.label), QString::fromStdString(candidate.item.source),
          true, texts::trashBody, texts::moveToTrash);
    // Connected after build(), which creates confirm_. The sheet keeps only the displayed texts,
    // and the click carries no candidate to the controller.
    connect(confirm_, &VorixButton::clicked, &controller_, &AppAccessController::moveToTrash);
}

AccessReviewSheet::AccessReviewSheet(AppAccessController& controller, const PermissionResetCandidate& candidate,
                                     QWidget* parent)
    : QDialog(parent), controller_(controller), trash_(false) {
    build(texts::resetTitle, QString::fromStdString(candidate.appName),
          texts::areaName(candidate.area) + QStringLiteral(" · ") + QString::fromStdString(candidate.bundleID), false,
          texts::resetBody, texts::resetDecision);
    connect(confirm_, &VorixButton::clicked, &controller_, &AppAccessController::resetPermission);
}

void AccessReviewSheet::build(const QString& title, const QString& subject, const QString& detail, bool detailIsCaption,
                              const QString& body, const QString& confirm) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setFixedWidth(width);
    pulseTheme(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(look::label(title, TextStyles::title2(QFont::Bold), PulseTheme::ink, this, true));
    column->addWidget(look::label(subject, TextStyles::body(QFont::Medium), PulseTheme::ink, this, true));
    column->addWidget(look::label(detail, detailIsCaption ? TextStyles::caption() : TextStyles::callout(), PulseTheme::ink,
                                  this, true, true));
    column->addWidget(look::label(body, TextStyles::body(), PulseTheme::secondaryInk, this, true));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new VorixButton(texts::cancel, false, this);
    buttons->addWidget(cancel_);
    confirm_ = new look::CoralButton(confirm, this);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    connect(cancel_, &VorixButton::clicked, this, &AccessReviewSheet::reject);
    sendReturnToCancel(*this, *cancel_);
    const auto follow = [this] { confirm_->setEnabled(!controller_.acting()); };
    connect(&controller_, &AppAccessController::changed, this, follow);
    // The signal tells of later changes only; this call sets the state for a sheet opened while an
    // action already runs.
    follow();
}

// Labels come back in child order, which is the order build() made them: title, subject, detail,
// body.
QStringList AccessReviewSheet::lines() const {
    QStringList out;
    for (QLabel* label : findChildren<QLabel*>())
        out << label->text();
    return out;
}

// QDialog::reject() is not called, so the sheet stays open until the controller closes it. Closing
// the window also arrives here, through QDialog's own close handling.
void AccessReviewSheet::reject() {
    // Escape and "Cancel" leave the candidate; the controller closes the sheet.
    if (trash_)
        controller_.cancelTrash();
    else
        controller_.cancelPermission();
}

} // namespace pv
