/*
 * Lays a magnifier, a frameless line edit and an optional clear button in a row and paints the
 * rounded field around them. The line edit holds the text and the focus: its textChanged shows or
 * hides the button, and its focus events, seen through an event filter, make the frame repaint its
 * ring.
 */
#include "widgets/search_field.hpp"

#include "kit/tw_symbols.hpp"
#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace pv {

namespace {
constexpr int symbolPixels = 13;
} // namespace

SearchField::SearchField(const QString& placeholder, const QString& accessibleName, const QString& clearName,
                         const QFont& font, QWidget* parent)
    : QFrame(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto* magnifier = new QLabel(this);
    magnifier->setPixmap(tw::TWSymbols::icon(QStringLiteral("magnifyingglass"), PulseTheme::secondaryInk.toQColor())
                             .pixmap(symbolPixels, symbolPixels));
    row->addWidget(magnifier);
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    edit_->setPlaceholderText(placeholder);
    edit_->setAccessibleName(accessibleName);
    edit_->setFont(font);
    // This frame draws the field; a style sheet above the page would otherwise paint a light box.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, PulseTheme::ink.toQColor());
    palette.setColor(QPalette::PlaceholderText, PulseTheme::secondaryInk.opacity(0.6).toQColor());
    edit_->setPalette(palette);
    row->addWidget(edit_, 1);
    edit_->installEventFilter(this);
    // Everything below concerns the clear button, so edit_ has to be complete by this line. clear_
    // stays null here, and callers of clearButton() must expect that.
    if (clearName.isEmpty()) return;
    clear_ = new QToolButton(this);
    clear_->setIcon(tw::TWSymbols::icon(QStringLiteral("xmark.circle.fill"), PulseTheme::secondaryInk.toQColor()));
    clear_->setIconSize(QSize(symbolPixels, symbolPixels));
    clear_->setAutoRaise(true);
    clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    clear_->setCursor(Qt::ArrowCursor);
    // Clearing leaves the keyboard focus where it is.
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setAccessibleName(clearName);
    clear_->setToolTip(clearName);
    // The field starts empty and textChanged comes only with a change, so the button has to start
    // hidden.
    clear_->hide();
    row->addWidget(clear_);
    // Emptying the edit emits textChanged, which in turn hides the button.
    QObject::connect(clear_, &QToolButton::clicked, edit_, &QLineEdit::clear);
    QObject::connect(edit_, &QLineEdit::textChanged, clear_,
                     [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A 1 px pen is centred on its path. Half a pixel in, the outline covers whole pixels and is
    // not cut off at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(shape, Qt::black);
    painter.setPen(QPen(PulseTheme::mintInk.opacity(0.35).toQColor(), 1));
    painter.drawPath(shape);
    // The field is what a person sees of the line edit: it shows the line edit's focus.
    if (edit_->hasFocus()) focus_ring::paint(painter, QRectF(rect()), 7);
}

bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    // The ring is painted by this frame, not by the line edit, so the frame has to be repainted
    // when the edit's focus changes.
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    // The event is only watched: the base class's answer is passed on, so the line edit still
    // handles its own focus.
    return QFrame::eventFilter(watched, event);
}

} // namespace pv
