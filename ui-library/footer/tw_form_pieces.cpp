/*
 * Draws and drives the parts of the footer's forms. A frame paints the chrome and makes the editor
 * inside it transparent, so the two read as one field. The text area counts its wrapped lines
 * itself, caches that count by width, and turns it into a fixed height, which is worked out again
 * when text, font or width changes. The consent and status lines describe their content in
 * `build`, as a text document styled from a palette, and the consent check pairs such a line with
 * a tick box.
 */
#include "footer/tw_form_pieces.hpp"

#include "footer/tw_footer_texts.hpp"
#include "footer/tw_url_opener.hpp"
#include "kit/tw_accessibility.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_symbols.hpp"
#include "kit/tw_theme.hpp"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace tw {

// Takes the editor as a child and turns off its own frame and background, since both would cover
// the chrome painted here. A scroll area also has a viewport that fills itself, so that is
// switched off separately.
TWFieldFrame::TWFieldFrame(QWidget* editor, bool capsule, QWidget* parent)
    : QWidget(parent), editor_(editor), capsule_(capsule) {
    auto* layout = new QVBoxLayout(this);
    const int side = capsule ? 18 : 12;
    layout->setContentsMargins(side, 11, side, 11);
    editor->setParent(this);
    layout->addWidget(editor);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setFrame(false);
    if (auto* text = qobject_cast<QAbstractScrollArea*>(editor)) {
        text->setFrameShape(QFrame::NoFrame);
        text->viewport()->setAutoFillBackground(false);
    }
    editor->setAutoFillBackground(false);
    restyle();
}

// Changes the palette and font of the editor, not of the frame, so the palette change that `event`
// listens for is not raised again by this call.
void TWFieldFrame::restyle() {
    const TWPalette palette = paletteOf(this);
    editor_->setFont(kitFont(palette.sansFont, 15));
    QPalette q = editor_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        q.setColor(group, QPalette::Base, Qt::transparent);
        q.setColor(group, QPalette::Text, palette.foreground.toQColor());
        q.setColor(group, QPalette::PlaceholderText, palette.mutedForeground.toQColor());
    }
    editor_->setPalette(q);
    update();
}

bool TWFieldFrame::event(QEvent* event) {
    // A theme switch above the field reaches it as a palette change: the editor follows it.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish ||
        event->type() == QEvent::PaletteChange)
        restyle();
    return QWidget::event(event);
}

void TWFieldFrame::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole edge inside the
    // widget: at 40 px high the rectangle is 39 high, and a capsule's radius is 19.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule_ ? r.height() / 2 : 0.6 * palette.radius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(palette.background.toQColor());
    painter.setPen(QPen(palette.input.toQColor(), 1));
    painter.drawRoundedRect(r, radius, radius);
}

// Returns the editor, but what belongs in a layout is the frame around it, handed out through
// `frame` when that is not null. The frame owns the editor, and without a `parent` the caller must
// own the frame.
QLineEdit* twLineField(const QString& placeholder, const QString& accessibleName, QWidget* parent, TWFieldFrame** frame) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    auto* made = new TWFieldFrame(field, false, parent);
    if (frame) *frame = made;
    return field;
}

TWTextArea::TWTextArea(int minimumLines, int maximumLines, QWidget* parent)
    : QPlainTextEdit(parent), minimumLines_(minimumLines), maximumLines_(maximumLines) {
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    // The text wraps at the viewport's width, so nothing lies beside it. When the bar turns on, the cursor
    // is brought into view before the lines wrap again at the narrower width, which scrolls every line
    // sideways; there is no horizontal bar to scroll back with, so the offset is dropped as it comes.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int offset) {
        // Setting 0 raises this signal once more, and the test for a non-zero offset ends it
        // there.
        if (offset != 0 && lineWrapMode() != QPlainTextEdit::NoWrap) horizontalScrollBar()->setValue(0);
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        countedWidth_ = -1;
        fit();
    });
    fit();
}

int TWTextArea::wrappedLines(int viewportWidth) const {
    // The same measure the plain-text layout applies to each block.
    const QTextDocument* text = document();
    const qreal width = std::max<qreal>(1, viewportWidth - 2 * text->documentMargin());
    QTextOption option = text->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    int lines = 0;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), text->defaultFont());
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++count;
        }
        layout.endLayout();
        // Each paragraph takes at least one line, even an empty one: "a", a blank line and "b"
        // count as 3.
        lines += std::max(1, count);
    }
    return lines;
}

int TWTextArea::shownLines() const {
    // The width the text has without a scroll bar: the bar only ever shows beyond the maximum, where the
    // height no longer depends on the count, so the count never depends on the bar.
    const int width = contentsRect().width();
    if (width != countedWidth_) {
        countedWidth_ = width;
        countedLines_ = wrappedLines(width);
    }
    // The clamp applies only to the answer: with limits 3 and 8, 12 lines give 8 while
    // `countedLines_` stays 12, which is how `fit` knows that a bar is needed.
    return std::clamp(countedLines_, minimumLines_, maximumLines_);
}

void TWTextArea::fit() {
    // Setting the height resizes this area, which brings it back here: the count for this width is kept,
    // and nothing below may start another round.
    if (fitting_) return;
    fitting_ = true;
    // Called to refresh `countedLines_`; the clamped result is not needed here.
    shownLines();
    const Qt::ScrollBarPolicy bar = countedLines_ > maximumLines_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != bar) setVerticalScrollBarPolicy(bar);
    const int h = sizeHint().height();
    if (h != height() || minimumHeight() != h || maximumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
    }
    fitting_ = false;
}

bool TWTextArea::event(QEvent* event) {
    // The base class goes first, so that the count is made with the new font in place. A font
    // change leaves the width as it was, so the cached count has to be dropped by hand.
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::FontChange) countedWidth_ = -1;
    if (event->type() == QEvent::FontChange || event->type() == QEvent::Show) fit();
    return handled;
}

void TWTextArea::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Only a new width can change the count; a new height is this area's own doing.
    if (event->size().width() != event->oldSize().width()) fit();
}

// Rounded up, so fractional spacing does not cut the last line: 17.2 becomes 18.
int TWTextArea::lineHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing())); }

QSize TWTextArea::sizeHint() const {
    const QMargins m = contentsMargins();
    // With 3 lines of 18 px, no margins and no frame, the height is 3 x 18 + 2 = 56.
    return {200, shownLines() * lineHeight() + m.top() + m.bottom() + 2 * frameWidth() + 2};
}

QSize TWTextArea::minimumSizeHint() const { return {60, sizeHint().height()}; }

TWConsentLine::TWConsentLine(QString copy, QUrl privacy, QWidget* parent)
    : TWTextView(parent), copy_(std::move(copy)), privacy_(std::move(privacy)) {
    setAccessibleName(copy_);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
}

void TWConsentLine::build(QTextDocument& document, const TWPalette& palette) const {
    QTextCharFormat text;
    text.setFont(kitFont(palette.sansFont, 12));
    text.setForeground(palette.mutedForeground.toQColor());
    QTextBlockFormat block;
    block.setLineHeight(2, QTextBlockFormat::LineDistanceHeight);
    QTextCursor cursor(&document);
    cursor.setBlockFormat(block);
    cursor.insertText(copy_ + QLatin1Char(' '), text);
    // Copied from the sentence's format, so the link keeps its font and colour and differs by the
    // underline.
    QTextCharFormat link = text;
    link.setAnchor(true);
    link.setAnchorHref(privacy_.toString());
    link.setFontUnderline(true);
    cursor.insertText(QStringLiteral("Privacy"), link);
}

void TWConsentLine::mouseMoveEvent(QMouseEvent* event) {
    // The event's position is used as a document position, which holds as long as the document is
    // drawn from the widget's top left corner.
    const QString href = document().documentLayout()->anchorAt(event->position());
    setCursor(href.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TWConsentLine::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (!document().documentLayout()->anchorAt(event->position()).isEmpty()) twOpenURL(privacy_);
}

TWConsentBox::TWConsentBox(const QString& copy, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(copy);
    setFixedSize(18, 18);
    twAccessibleRole(this, QAccessible::CheckBox);
}

void TWConsentBox::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TWSymbols::paint(painter, QRectF(rect()), isChecked() ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                     (isChecked() ? palette.brand : palette.mutedForeground).toQColor());
}

TWConsentCheck::TWConsentCheck(const QString& copy, const QUrl& privacy, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    box_ = new TWConsentBox(copy, this);
    line_ = new TWConsentLine(copy, privacy, this);
    // Top alignment keeps the box beside the first line when the sentence wraps.
    row->addWidget(box_, 0, Qt::AlignTop);
    row->addWidget(line_, 1);
}

bool TWConsentCheck::isOn() const { return box_->isChecked(); }

void TWConsentCheck::setOn(bool on) { box_->setChecked(on); }

TWStatusLine::TWStatusLine(QWidget* parent) : TWTextView(parent) {}

QString TWStatusLine::shownText() const {
    switch (state_.kind) {
    case TWSendState::Kind::idle: return {};
    case TWSendState::Kind::sending: return footer_texts::sending();
    case TWSendState::Kind::done: return state_.message;
    }
    return {};
}

void TWStatusLine::setState(const TWSendState& state) {
    // Compared before `state_` is overwritten. The same message twice in a row is announced once,
    // but a sending state in between makes it count as new.
    const bool announce = state.kind == TWSendState::Kind::done && state != state_;
    state_ = state;
    // Name and visibility are brought up to date before the alert, so that a screen reader asking
    // the line for its text gets the new outcome.
    setAccessibleName(shownText());
    setVisible(state_.kind != TWSendState::Kind::idle);
    invalidate();
    if (announce) {
        // Qt has no announcement event; an alert from the line makes screen readers speak its text.
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        ++announcements_;
    }
}

void TWStatusLine::build(QTextDocument& document, const TWPalette& palette) const {
    QTextCharFormat format;
    format.setFont(kitFont(palette.sansFont, 13));
    format.setForeground(palette.foreground.toQColor());
    QTextCursor(&document).insertText(shownText(), format);
}

} // namespace tw
