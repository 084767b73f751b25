/*
 * Builds a window-modal sheet of input fields and passes what was entered to callbacks supplied by
 * the owner. The constructor creates the widgets and ties their signals to two helpers: limit cuts
 * an entry that is too long, and refreshStart decides from the task and the checkbox whether the
 * start button is enabled. A click on start reads the fields at that moment and hands them over,
 * leaving the sheet open. The owner can answer with showRefusal, which reveals a hidden line and
 * makes room for it.
 */
#include "diagnosis/follow_up_preparation_view.hpp"

#include "investigations/follow_up_preparation.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"
#include "widgets/tinted_display.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pv {

FollowUpPreparationView::FollowUpPreparationView(const DiagnosticCapture& capture, Actions actions,
                                                 QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
    pulseTheme(this);
    setWindowTitle(qText(FollowUpPreparation::title));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    layout->addWidget(new TintedDisplay(qText(FollowUpPreparation::title), 24, PulseTheme::ink));
    auto* intro = new TextLine(TextStyles::body(), PulseTheme::secondaryInk);
    intro->display(FollowUpPreparation::intro);
    layout->addWidget(intro);

    task_ = new QLineEdit;
    task_->setPlaceholderText(qText(FollowUpPreparation::taskField));
    task_->setAccessibleName(qText(FollowUpPreparation::taskField));
    layout->addWidget(task_);

    change_ = new QComboBox;
    change_->setAccessibleName(qText(FollowUpPreparation::changeTitle));
    // Each item carries its enum value as an int, so the start handler reads the choice from the
    // data and does not depend on row order or wording.
    for (ReportedChange change : enumCases<ReportedChange>())
        change_->addItem(qText(displayText(change)), static_cast<int>(change));
    auto* changeRow = new QHBoxLayout;
    auto* changeTitle = new TextLine(TextStyles::body(), PulseTheme::ink);
    changeTitle->display(FollowUpPreparation::changeTitle);
    changeTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    changeRow->addWidget(changeTitle);
    changeRow->addWidget(change_, 1);
    layout->addLayout(changeRow);

    detail_ = new QLineEdit;
    detail_->setPlaceholderText(qText(FollowUpPreparation::detailField));
    detail_->setAccessibleName(qText(FollowUpPreparation::detailField));
    layout->addWidget(detail_);

    sameTask_ = new QCheckBox(qText(FollowUpPreparation::sameTaskToggle));
    layout->addWidget(sameTask_);

    note_ = new TextLine(TextStyles::caption(), PulseTheme::secondaryInk);
    note_->display(FollowUpPreparation::windowNote(capture));
    layout->addWidget(note_);

    refusal_ = new TextLine(TextStyles::callout(QFont::Medium), PulseTheme::coral);
    // A hidden widget takes no room in the layout, so there is no gap here until a refusal is
    // shown.
    refusal_->hide();
    layout->addWidget(refusal_);

    auto* buttons = new QHBoxLayout;
    cancel_ = new VorixButton(qText(FollowUpPreparation::cancel), false);
    start_ = VorixButton::primaryAction(qText(FollowUpPreparation::start));
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(start_);
    layout->addLayout(buttons);

    // A faint fill shows each field for what it is before it has the focus.
    for (QLineEdit* field : {task_, detail_}) {
        QPalette colours = field->palette();
        colours.setColor(QPalette::Base, PulseTheme::helpFill.toQColor());
        field->setPalette(colours);
    }

    // limit runs first so that the button is judged on the text that stays. When it cuts, its
    // setText emits textChanged again and this handler runs nested inside itself.
    connect(task_, &QLineEdit::textChanged, this, [this] {
        limit(task_);
        refreshStart();
    });
    connect(detail_, &QLineEdit::textChanged, this, [this] { limit(detail_); });
    connect(sameTask_, &QCheckBox::toggled, this, &FollowUpPreparationView::refreshStart);
    connect(cancel_, &VorixButton::clicked, this, [this] {
        if (actions_.onCancel) actions_.onCancel();
    });
    connect(start_, &VorixButton::clicked, this, [this] {
        if (!actions_.onRecord) return;
        actions_.onRecord(task_->text().toStdString(),
                          static_cast<ReportedChange>(change_->currentData().toInt()),
                          detail_->text().toStdString(), sameTask_->isChecked());
    });
    // No signal has fired yet, so the button's first state is set by hand.
    refreshStart();
    resize(width, sizeHint().height());
}

void FollowUpPreparationView::limit(QLineEdit* field) {
    // Counted in user-perceived characters, not in the UTF-16 units a line edit's own limit counts.
    const std::string text = field->text().toStdString();
    const std::string_view kept = FollowUpPreparation::limited(text);
    // Both sizes are bytes of UTF-8; equal sizes mean nothing was cut. Returning here also ends
    // the recursion that setText below starts through textChanged.
    if (kept.size() == text.size()) return;
    // Read before setText, which moves the cursor to the end. If the text is cut to 80 units, a
    // cursor at 85 lands at 80 and one at 12 stays at 12.
    const int cursor = field->cursorPosition();
    const QString cut = qText(kept);
    field->setText(cut);
    field->setCursorPosition(std::min<int>(cursor, static_cast<int>(cut.size())));
}

void FollowUpPreparationView::refreshStart() {
    start_->setEnabled(FollowUpPreparation::canStart(task_->text().toStdString(), sameTask_->isChecked()));
}

void FollowUpPreparationView::showRefusal(const std::string& message) {
    refusal_->display(message);
    // Shown before measuring, since the layout leaves hidden widgets out of its height.
    // heightForWidth is -1 when nothing in the layout depends on the width; sizeHint then gives
    // the height.
    refusal_->show();
    // The sheet grows by the message's height; its width stays.
    resize(width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
}

// These keys are caught before QDialog sees them: its own handler would click a default button on
// Return and hide the dialog on Escape without asking the owner.
void FollowUpPreparationView::keyPressEvent(QKeyEvent* event) {
    // No button answers Return; Escape asks the owner to close, as "cancel" does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    if (event->key() == Qt::Key_Escape) {
        if (actions_.onCancel) actions_.onCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace pv
