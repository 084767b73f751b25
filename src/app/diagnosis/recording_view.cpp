/*
 * Shows progress as a painted ring with a text in its middle, on a page with a heading, a note and
 * a cancel button. RecordingView passes each progress value unchanged to the ring, which stores
 * it, renews its text and asks for a repaint. Painting uses just that stored state, and a click on
 * the button does nothing but call the given callback.
 */
#include "diagnosis/recording_view.hpp"

#include "common/display_format.hpp"
#include "diagnosis/diagnosis_page_texts.hpp"
#include "diagnosis/report_look.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_section_header.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pv {

ProgressRing::ProgressRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAccessibleName(qText(DiagnosisPageTexts::recordingProgress));
    // progress_ starts at -1, so this 0 counts as a change and fills in the text; had it started
    // at 0, setProgress would return early and leave the text empty.
    setProgress(0);
}

// Values that are not finite count as 0 before any comparison, because NaN would upset max and
// clamp. So 0.01 and NaN both give 0.02, 0.5 stays 0.5 and 1.3 gives 1.
double ProgressRing::arcFraction(double progress) {
    if (!std::isfinite(progress)) progress = 0;
    return std::clamp(std::max(progress, smallestArc), 0.0, 1.0);
}

void ProgressRing::setProgress(double progress) {
    if (progress == progress_) return;
    progress_ = progress;
    text_ = qText(
        DiagnosisPageTexts::progress(std::isfinite(progress) ? progress : 0, display::currentNumberLocale()));
    // The value a screen reader reads with the ring's name.
    setAccessibleDescription(text_);
    update();
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half of its 12 pixels falls outside. Insetting the 150
    // pixel square by 6 on each side gives a circle 138 wide whose stroke just reaches the
    // widget's edge.
    const double inset = lineWidth / 2;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(PulseTheme::coral.opacity(0.15).toQColor(), lineWidth));
    painter.drawEllipse(circle);
    QPen arc(PulseTheme::coral.toQColor(), lineWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree: start at twelve and
    // sweep clockwise.
    const int span = -static_cast<int>(std::lround(arcFraction(progress_) * 360 * 16));
    // At a progress of 0.25 the span is -1440, a quarter turn from twelve to three o'clock; a full
    // ring is -5760.
    painter.drawArc(circle, 90 * 16, span);
    painter.setFont(TextStyles::system(TextStyles::titlePixels, QFont::Bold));
    painter.setPen(PulseTheme::ink.toQColor());
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

RecordingView::RecordingView(std::function<void()> onCancel, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    // This stretch and the equal one at the end keep the content in the middle of the page's
    // height.
    layout->addStretch(1);
    ring_ = new ProgressRing;
    layout->addWidget(ring_, 0, Qt::AlignHCenter);
    auto* header = new tw::TWSectionHeader(std::nullopt, qText(DiagnosisPageTexts::watching), std::nullopt,
                                           std::nullopt, Qt::AlignHCenter, 34);
    header->title()->setAccessibleName(qText(DiagnosisPageTexts::watching));
    layout->addWidget(header, 0, Qt::AlignHCenter);
    auto* note = new TextLine(TextStyles::body(), PulseTheme::secondaryInk);
    note->setAlignment(Qt::AlignHCenter);
    note->display(DiagnosisPageTexts::samplingNote);
    layout->addWidget(report_look::centred(note, noteWidth, true));
    cancel_ = new VorixButton(qText(DiagnosisPageTexts::cancelRecording), false);
    cancel_->setAccessibleName(qText(DiagnosisPageTexts::cancelRecordingLabel));
    // The callback moves into the connection, which keeps it for as long as the button is
    // connected. It may be empty.
    connect(cancel_, &VorixButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void RecordingView::setProgress(double progress) {
    ring_->setProgress(progress);
}

} // namespace pv
