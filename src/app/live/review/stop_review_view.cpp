#include "live/review/stop_review_view.hpp"

#include "live/live_page_texts.hpp"
#include "live/process_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/confirmation_keys.hpp"
#include "widgets/scroll_stop.hpp"
#include "widgets/text_line.hpp"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pv {

namespace {

QLabel* label(const QString& text, const QFont& font, const tw::TWColor& colour, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(font);
    shown->setWordWrap(true);
    shown->setTextFormat(Qt::PlainText);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, colour.toQColor());
    shown->setPalette(palette);
    return shown;
}

QLabel* secondaryLine(const QString& text, QWidget* parent) {
    return label(text, TextStyles::caption(), PulseTheme::secondaryInk, parent);
}

void paintBlack(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, PulseTheme::fog.toQColor());
    palette.setColor(QPalette::Base, PulseTheme::fog.toQColor());
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

StopReviewView::StopReviewView(LiveViewModel& model, LiveReview review, QWidget* parent)
    : QDialog(parent), model_(model), review_(std::move(review)) {
    pulseTheme(this);
    {
        QPalette palette = this->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::Highlight, PulseTheme::mintInk.toQColor());
        setPalette(palette);
    }
    paintBlack(this);
    setWindowModality(Qt::WindowModal);
    const auto count = static_cast<qsizetype>(review_.targets.size());
    setWindowTitle(live_texts::stopReviewTitle(count));
    setFont(TextStyles::body());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(rowSpacing);

    title_ = label(live_texts::stopReviewTitle(count), TextStyles::title2(QFont::Bold), PulseTheme::ink, this);
    column->addWidget(title_);
    column->addWidget(label(live_texts::stopReviewWarning, TextStyles::body(), PulseTheme::ink, this));

    // The targets, in the order the model listed them (they are signalled in the reverse order).
    list_ = new QScrollArea(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFixedHeight(listHeight);
    paintBlack(list_);
    paintBlack(list_->viewport());
    // The targets are read, not pressed.
    stopWhileScrolling(list_);
    lines_ = new QWidget;
    paintBlack(lines_);
    auto* linesColumn = new QVBoxLayout(lines_);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(0);
    for (std::size_t i = 0; i < review_.targets.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(lines_);
            divider->setFixedHeight(1);
            divider->setAutoFillBackground(true);
            QPalette palette = divider->palette();
            palette.setColor(QPalette::Window, PulseTheme::divider.toQColor());
            divider->setPalette(palette);
            linesColumn->addWidget(divider);
        }
        linesColumn->addWidget(makeTargetLine(review_.targets[i], lines_));
    }
    linesColumn->addStretch(1);
    list_->setWidget(lines_);
    column->addWidget(list_);

    force_ = new QCheckBox(live_texts::forceStopToggle, this);
    {
        // The desktop's own check-box colours would win over the inherited ones: the dark scheme is set in
        // full. The box is black with a mint check; its outline is drawn from the window colour.
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, PulseTheme::ink.toQColor());
        palette.setColor(QPalette::Base, PulseTheme::fog.toQColor());
        palette.setColor(QPalette::Text, PulseTheme::mintInk.toQColor());
        palette.setColor(QPalette::Window, PulseTheme::mintInk.toQColor());
        force_->setPalette(palette);
    }
    effect_ = label(live_texts::stopEffect, TextStyles::callout(), PulseTheme::secondaryInk, this);
    // Room for the longer of the two effect lines, so the sheet keeps its height when the toggle changes.
    {
        const QFontMetrics metrics(effect_->font());
        const QRect room(0, 0, sheetWidth - 2 * inset, 1000);
        effect_->setMinimumHeight(
            std::max(metrics.boundingRect(room, Qt::TextWordWrap, live_texts::stopEffect).height(),
                     metrics.boundingRect(room, Qt::TextWordWrap, live_texts::forceStopEffect).height()));
    }
    effect_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(force_);
    column->addWidget(effect_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    cancel_ = new VorixButton(live_texts::cancel, false, this);
    buttons->addWidget(cancel_);
    // A destructive action drawn like every other plain button; no key confirms it.
    stop_ = new VorixButton(live_texts::stopReviewButton(false, count), false, this);
    buttons->addWidget(stop_);
    column->addLayout(buttons);

    connect(force_, &QCheckBox::toggled, this, &StopReviewView::showForce);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    sendReturnToCancel(*this, *cancel_);
    connect(stop_, &QAbstractButton::clicked, this, &StopReviewView::confirm);
    connect(this, &QDialog::finished, this, &StopReviewView::closed);

    // Keyboard focus starts on cancel: the space bar then closes the sheet, never stops anything.
    cancel_->setFocus();
    setFixedWidth(sheetWidth);
    const int height = heightForWidth(sheetWidth);
    setFixedHeight(height > 0 ? height : sizeHint().height());
}

bool StopReviewView::force() const {
    return force_->isChecked();
}

QWidget* StopReviewView::targetLine(int index) const {
    const auto lines = lines_->findChildren<QWidget*>(QStringLiteral("target"), Qt::FindDirectChildrenOnly);
    return index >= 0 && index < lines.size() ? lines[index] : nullptr;
}

QWidget* StopReviewView::makeTargetLine(const LiveProcess& target, QWidget* parent) const {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("target"));
    paintBlack(line);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);

    auto* facts = new QVBoxLayout;
    facts->setSpacing(2);
    facts->addWidget(label(QString::fromStdString(target.name()), TextStyles::body(QFont::Medium),
                           PulseTheme::ink, line));
    facts->addWidget(secondaryLine(model_.processContext(target), line));
    facts->addWidget(secondaryLine(model_.reviewStartLine(target), line));
    const bool knownExecutable = !target.executable().empty();
    QLabel* executable = secondaryLine(QString::fromStdString(ProcessTexts::executableLine(target)), line);
    if (knownExecutable) executable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addWidget(executable);
    // Another user's process has no readable working folder; its line is left out.
    if (!target.directory().empty())
        facts->addWidget(secondaryLine(QString::fromStdString(ProcessTexts::directoryLine(target)), line));
    row->addLayout(facts, 1);

    QLabel* pid = label(qText(ProcessTexts::pidPrefix) + QString::number(target.id().pid),
                        TextStyles::body(), PulseTheme::ink, line);
    pid->setWordWrap(false);
    row->addWidget(pid, 0, Qt::AlignVCenter);
    return line;
}

void StopReviewView::showForce() {
    const bool force = this->force();
    effect_->setText(force ? live_texts::forceStopEffect : live_texts::stopEffect);
    stop_->setText(live_texts::stopReviewButton(force, static_cast<qsizetype>(review_.targets.size())));
    stop_->updateGeometry();
}

void StopReviewView::confirm() {
    // The choice is read when the call runs, on the next turn of the event loop. The model empties its
    // review first, which closes this sheet; a second click then finds nothing to confirm. The call goes
    // only to the review this sheet shows, never to one that replaced it in the meantime.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (showsOpenReview()) model_.confirmStop(force());
        },
        Qt::QueuedConnection);
}

void StopReviewView::closed() {
    // Cancel, Escape and the window's close button all end here; a sheet whose review the model has
    // already closed or replaced leaves the model alone.
    if (showsOpenReview()) model_.dismissReview();
}

bool StopReviewView::showsOpenReview() const {
    const auto& open = model_.state().review;
    return open && open->id == review_.id;
}

} // namespace pv
