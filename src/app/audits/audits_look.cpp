/*
 * Builds and paints the small shared widgets of the audit pages, taking colours from PulseTheme
 * and most fonts from TextStyles. The free functions return widgets or layouts that belong to the
 * parent passed in, so callers place them but do not delete them. EmptyState is assembled once
 * from such labels and then refilled by its show(). The button and the sort header paint
 * themselves from their current state, so a state change has to reach a repaint to be seen.
 */
#include "audits/audits_look.hpp"

#include "kit/tw_symbols.hpp"
#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pv::audits_look {

namespace {

// Both the header's size hint and its painting use these sizes; changing them in only one of the
// two would clip or misplace the chevron.
constexpr int headerPixels = 10;
constexpr int chevronPixels = 8;
constexpr int chevronGap = 4;

// Sets three text roles on a copy of the palette, so the colour holds whichever of them the widget
// draws with.
void setTextColor(QWidget* widget, const tw::TWColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color.toQColor());
    palette.setColor(QPalette::Text, color.toQColor());
    palette.setColor(QPalette::ButtonText, color.toQColor());
    widget->setPalette(palette);
}

} // namespace

QLabel* label(const QString& text, const QFont& font, const tw::TWColor& color, QWidget* parent, bool wrap,
              bool selectable) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(wrap);
    // Text containing markup is shown literally instead of being detected as rich text.
    l->setTextFormat(Qt::PlainText);
    setTextColor(l, color);
    if (selectable) {
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setCursor(Qt::IBeamCursor);
    }
    return l;
}

void CoralButton::paintEvent(QPaintEvent*) {
    const State s = state();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled wins over pressed, and the opacity applies to all that follows, the focus ring
    // included.
    painter.setOpacity(!s.enabled ? 0.4 : s.pressed ? 0.7 : 1);
    // A 1-px pen straddles its path, so the half-pixel inset keeps the outline inside: at width
    // 100 it runs from 0.5 to 99.5.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(PulseTheme::coral.opacity(0.35).toQColor(), 1));
    painter.setBrush((s.hovering && s.enabled ? PulseTheme::coral.opacity(0.18) : PulseTheme::fog).toQColor());
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(labelPixels);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(PulseTheme::coral.toQColor());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    if (hasFocus()) focus_ring::paint(painter, QRectF(rect()), cornerRadius);
}

QFrame* divider(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    // With no frame shape, the line is visible only through this background fill.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, PulseTheme::divider.toQColor());
    line->setPalette(palette);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

EmptyState::EmptyState(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addStretch(1);
    symbol_ = new QLabel(this);
    symbol_->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol_);
    titleLabel_ = label({}, TextStyles::system(TextStyles::title3Pixels, QFont::DemiBold), PulseTheme::ink, this, true);
    titleLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel_);
    descriptionLabel_ = label({}, TextStyles::callout(), PulseTheme::secondaryInk, this, true);
    descriptionLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(descriptionLabel_);
    column->addStretch(1);
    // Clicks pass through to whatever lies beneath the overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Restyles the title on each call, so switching between a progress text and a full state leaves no
// font or colour behind.
void EmptyState::show(const QString& symbol, const QString& title, const QString& description) {
    title_ = title;
    description_ = description;
    symbol_->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        symbol_->setPixmap(tw::TWSymbols::icon(symbol, PulseTheme::secondaryInk.toQColor()).pixmap(34, 34));
    titleLabel_->setText(title);
    titleLabel_->setFont(symbol.isEmpty() ? TextStyles::callout() : TextStyles::system(TextStyles::title3Pixels, QFont::DemiBold));
    setTextColor(titleLabel_, symbol.isEmpty() ? PulseTheme::secondaryInk : PulseTheme::ink);
    descriptionLabel_->setText(description);
    descriptionLabel_->setVisible(!description.isEmpty());
    // Qualified because the three-argument overload hides the base show().
    QWidget::show();
}

// The band must not have a layout yet. Its height is the content plus twice the inset plus 2 px of
// rules: inset 12 adds 26.
QVBoxLayout* ruledBand(QWidget* band, int inset, int spacing) {
    auto* outer = new QVBoxLayout(band);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(divider(band));
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, inset, 0, inset);
    inner->setSpacing(spacing);
    outer->addLayout(inner);
    outer->addWidget(divider(band));
    return inner;
}

SortHeader::SortHeader(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setFont(TextStyles::monospaced(headerPixels, QFont::DemiBold));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(minimumHeight);
}

void SortHeader::setSortState(bool active, bool ascending) {
    if (active == active_ && ascending == ascending_) return;
    active_ = active;
    ascending_ = ascending;
    update();
}

QString SortHeader::chevron() const {
    return ascending_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

// Reserves room for the chevron even while inactive, so sorting does not change the width: a title
// 41.3 px wide gives 42 + 4 + 8 = 54.
QSize SortHeader::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + chevronGap + chevronPixels, minimumHeight};
}

void SortHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = (active_ ? PulseTheme::mintInk : PulseTheme::secondaryInk).toQColor();
    const QFontMetricsF metrics(font());
    const double titleWidth = metrics.horizontalAdvance(text());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // Mirrored layouts start from the right edge: at width 100 and title width 40, the title
    // begins at 60 and the chevron at 48; left to right they begin at 0 and 44.
    const double x = rightToLeft ? width() - titleWidth : 0;
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!active_) return;
    const double chevronX = rightToLeft ? x - chevronGap - chevronPixels : x + titleWidth + chevronGap;
    tw::TWSymbols::paint(painter, QRectF(chevronX, (height() - chevronPixels) / 2.0, chevronPixels, chevronPixels),
                         chevron(), color);
}

} // namespace pv::audits_look
