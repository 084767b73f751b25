/*
 * Builds a scrolling feedback form and keeps what the user enters in a draft. Edits flow from the
 * controls into the draft, and refresh() then decides whether the send button is enabled. submit()
 * hands a copy of the draft to the client, and the answer comes back through a callback that sets
 * the status line. After a successful send the draft is cleared field by field, and showDraft()
 * writes it back into the controls. Consent is not part of the draft; it is read from its check
 * box whenever it is needed.
 */
#include "footer/tw_feedback_form.hpp"

#include "footer/tw_footer_texts.hpp"
#include "kit/tw_accessibility.hpp"
#include "kit/tw_button.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_symbols.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

// The caption above a control.
TWLabel* caption(const QString& text, QWidget* parent) {
    return new TWLabel(text, TWTextStyle(TWFace::sans, 12).withWeight(QFont::Medium).muted(), parent);
}

QVBoxLayout* stack(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A plain symbol button with a round hit area.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Close"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TWSymbols::paint(painter, QRectF(9.5, 9.5, 13, 13), QStringLiteral("xmark"), paletteOf(this).mutedForeground.toQColor());
    }
    // Only the circle of radius 16 takes clicks, not the corners of the 32 px square.
    bool hitButton(const QPoint& p) const override { return QLineF(QPointF(p), QRectF(rect()).center()).length() <= 16; }
};

// "Remove": a small underlined text button.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 2, static_cast<int>(std::ceil(m.height()))};
    }

protected:
    // It hides the widget's own font, so sizeHint() and paintEvent() use the same underlined one
    // and the text fits the size asked for.
    QFont font() const {
        QFont f = kitFont(paletteOf(this).sansFont, 12);
        f.setUnderline(true);
        return f;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(paletteOf(this).mutedForeground.toQColor());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// A cancelled dialog returns an empty path, which becomes no value here so that callers need not
// know that convention.
std::optional<QString> pickImage(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

} // namespace

TWScreenshotChip::TWScreenshotChip(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(34);
    // Without a name the chip shows its invitation; going through setName() also sets the
    // accessible name from the start.
    setName(std::nullopt);
}

void TWScreenshotChip::setName(std::optional<QString> name) {
    name_ = std::move(name);
    setAccessibleName(shownText());
    // The width in sizeHint() depends on the shown text, so the layout must be told as well as the
    // chip repainted.
    updateGeometry();
    update();
}

QString TWScreenshotChip::shownText() const { return name_.value_or(QStringLiteral("Add a screenshot")); }

QFont TWScreenshotChip::font() const { return kitFont(paletteOf(this).sansFont, 13, QFont::Medium); }

QSize TWScreenshotChip::sizeHint() const {
    // Margin, symbol, gap, text and margin: a text 110 px wide gives 14 + 12 + 6 + 110 + 14 = 156.
    // paintEvent() uses the same numbers, so a change here has to be made there too.
    return {static_cast<int>(std::ceil(14 + 12 + 6 + QFontMetricsF(font()).horizontalAdvance(shownText()) + 14)), 34};
}

// The hit area is the drawn capsule, so clicks in the corners outside its round ends are ignored.
bool TWScreenshotChip::hitButton(const QPoint& position) const {
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(QPointF(position));
}

void TWScreenshotChip::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(palette.background.toQColor());
    painter.setPen(QPen(palette.border.toQColor(), 1));
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor ink = palette.foreground.toQColor();
    TWSymbols::paint(painter, QRectF(14, height() / 2.0 - 6, 12, 12), QStringLiteral("photo"), ink);
    painter.setFont(font());
    painter.setPen(ink);
    const double left = 14 + 12 + 6;
    const double room = std::max(0.0, width() - left - 14);
    // A long file name is shortened in the middle, which keeps its beginning and its extension
    // readable.
    painter.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(shownText(), Qt::ElideMiddle, room));
}

TWSegmented::TWSegmented(QStringList labels, int selected, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), selected_(selected) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(32);
}

// Choosing the current segment again or an index out of range does nothing, so the callback runs
// only for a real change. It runs for changes made by code as well as by a press, and after the
// new index is stored, so it may read the control.
void TWSegmented::setSelected(int index) {
    if (index == selected_ || index < 0 || index >= labels_.size()) return;
    selected_ = index;
    update();
    if (changed) changed(index);
}

QSize TWSegmented::sizeHint() const {
    const QFontMetricsF m(kitFont(paletteOf(this).sansFont, 13, QFont::Medium));
    double w = 0;
    for (const QString& l : labels_) w = std::max(w, m.horizontalAdvance(l) + 24);
    // All segments are as wide as the widest label needs. With three labels, the widest 60 px,
    // each gets 60 + 24 = 84, and the 2 px margins make 3 x 84 + 4 = 256.
    return {static_cast<int>(std::ceil(w * labels_.size())) + 4, 32};
}

QRectF TWSegmented::segment(int index) const {
    // In a control 256 px wide with three labels each segment is 84 px, and the second starts at 2
    // + 84 = 86. Counting at least one label avoids a division by zero when the list is empty.
    const double w = (width() - 4.0) / std::max<qsizetype>(1, labels_.size());
    return QRectF(2 + index * w, 2, w, height() - 4);
}

void TWSegmented::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.muted.toQColor());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setFont(kitFont(palette.sansFont, 13, QFont::Medium));
    for (int i = 0; i < labels_.size(); ++i) {
        const QRectF r = segment(i);
        if (i == selected_) {
            painter.setPen(QPen(palette.border.toQColor(), 1));
            painter.setBrush(palette.card.toQColor());
            painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        // The selected segment has just set the border's pen, so the text colour must be set after
        // it, for each label.
        painter.setPen((i == selected_ ? palette.foreground : palette.mutedForeground).toQColor());
        painter.drawText(r, Qt::AlignCenter, labels_[i]);
    }
}

// Painting and pressing share segment(), so what is seen is what is hit. A press in the 2 px
// margin around the segments changes nothing.
void TWSegmented::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < labels_.size(); ++i)
        if (segment(i).contains(event->position())) setSelected(i);
}

// The controls are all built before any handler is connected, because the handlers end in
// refresh(), which uses the send button and the consent box. The image dialog is the default
// chooser_; pickFile() calls whatever is stored there.
TWFeedbackForm::TWFeedbackForm(QString product, QString screen, TWFooterClient* client, QUrl privacy, std::function<void()> close,
                               QWidget* parent)
    : QWidget(parent), product_(std::move(product)), screen_(std::move(screen)), client_(client), close_(std::move(close)),
      chooser_(pickImage) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes on the width of the view, so the form only ever needs to scroll
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    auto* titles = stack(6);
    titles->addWidget(new TWDisplay(QStringLiteral("Send feedback"), std::nullopt, 26, content));
    titles->addWidget(new TWText(QStringLiteral("Read by the person who builds ") + product_ + QLatin1Char('.'),
                                 TWTextStyle(TWFace::sans, 14).muted(), content));
    header->addLayout(titles, 1);
    closeButton_ = new CloseButton(content);
    header->addWidget(closeButton_, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* about = stack(8);
    about->addWidget(caption(QStringLiteral("What is it about?"), content));
    QStringList labels;
    for (const TWFeedbackType t : allFeedbackTypes()) labels << label(t);
    // The enum's value serves as the index of the segment, and the changed handler below turns an
    // index back through allFeedbackTypes(). That list must therefore keep the enum's order.
    type_ = new TWSegmented(labels, int(TWFeedbackType::feedback), content);
    type_->setAccessibleName(QStringLiteral("What is it about?"));
    about->addWidget(type_);
    column->addLayout(about);

    auto* summary = stack(6);
    summary->addWidget(caption(QStringLiteral("Summary"), content));
    // twLineField() returns the editor and hands back its frame through this pointer, and the
    // frame is what goes into the layout. The email field reuses the variable.
    TWFieldFrame* frame = nullptr;
    summary_ = twLineField(QStringLiteral("One line"), QStringLiteral("Summary"), content, &frame);
    summary->addWidget(frame);
    column->addLayout(summary);

    auto* details = stack(6);
    details->addWidget(caption(QStringLiteral("Details"), content));
    details_ = new TWTextArea(4, 10);
    details_->setPlaceholderText(QStringLiteral("What happened, or what would make it better?"));
    details_->setAccessibleName(QStringLiteral("Details"));
    details->addWidget(new TWFieldFrame(details_, false, content));
    column->addLayout(details);

    auto* attachment = new QHBoxLayout;
    attachment->setSpacing(10);
    chip_ = new TWScreenshotChip(content);
    remove_ = new TextButton(QStringLiteral("Remove"), content);
    remove_->hide();
    attachment->addWidget(chip_);
    attachment->addWidget(remove_);
    attachment->addStretch(1);
    column->addLayout(attachment);

    consent_ = new TWConsentCheck(footer_texts::feedbackConsent(), privacy, content);
    column->addWidget(consent_);

    auto* mail = stack(6);
    mail->addWidget(caption(QStringLiteral("Email, if you want a reply"), content));
    email_ = twLineField(QStringLiteral("you@example.com"), QStringLiteral("Email, if you want a reply"), content, &frame);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    mail->addWidget(frame);
    column->addLayout(mail);

    auto* sendRow = new QHBoxLayout;
    status_ = new TWStatusLine(content);
    // Set directly and not through setState(), which would call refresh() before the send button
    // exists.
    status_->setState(state_);
    send_ = new TWButton(QStringLiteral("Send"), TWButton::Kind::solid, content);
    send_->setSymbol(QStringLiteral("paperplane"));
    sendRow->addWidget(status_, 1, Qt::AlignVCenter);
    // At the trailing edge also while the status line is hidden and nothing else takes the row's room.
    sendRow->addWidget(send_, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    column->addLayout(sendRow);
    column->addWidget(new TWText(footer_texts::feedbackNote(), TWTextStyle(TWFace::sans, 11).muted(), content));
    column->addStretch(1);
    scroll->setWidget(content);

    type_->changed = [this](int index) {
        draft_.type = allFeedbackTypes()[std::size_t(index)];
        refresh();
    };
    connect(summary_, &QLineEdit::textChanged, this, [this](const QString& text) {
        draft_.title = text;
        refresh();
    });
    connect(details_, &QPlainTextEdit::textChanged, this, [this] {
        // While showDraft() fills the box the draft is the source, so the text is not read back
        // into it.
        if (showing_) return;
        draft_.description = details_->toPlainText();
        refresh();
    });
    connect(email_, &QLineEdit::textChanged, this, [this](const QString& text) {
        draft_.email = text;
        refresh();
    });
    // The box itself holds the consent, so the handler has nothing to store and only updates the
    // button.
    connect(consent_->box(), &QAbstractButton::toggled, this, [this] { refresh(); });
    connect(chip_, &QAbstractButton::clicked, this, [this] { pickFile(); });
    connect(remove_, &QAbstractButton::clicked, this, [this] { clearAttachment(); });
    connect(send_, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(closeButton_, &QAbstractButton::clicked, this, [this] {
        if (close_) close_();
    });
    // Escape closes, also while a send is in flight; Return sends when the draft is ready.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] {
        if (close_) close_();
    });
    // The shortcut works only while the focus is in the form or one of its children, so it does
    // not take Escape from the rest of the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Qt reports the main key as Return and the keypad's as Enter, so both are bound. submit()
    // checks canSend() itself, so pressing either with an incomplete draft does nothing.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(key), this, [this] { submit(); });
        enter->setContext(Qt::WidgetWithChildrenShortcut);
    }
    refresh();
}

void TWFeedbackForm::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), paletteOf(this).card.toQColor()); }

// Requiring that no send is under way keeps a second click or key press from sending the same
// draft twice.
bool TWFeedbackForm::canSend() const {
    return consent_->isOn() && draft_.isComplete() && state_.kind != TWSendState::Kind::sending;
}

// Has to run after every change to the draft, the consent or the state, since the button does not
// watch them itself.
void TWFeedbackForm::refresh() {
    send_->setEnabled(canSend());
    send_->setOpacity(canSend() ? 1.0 : 0.6);
}

// The state is stored first because refresh() reads it through canSend(). Changing state_ alone
// would leave the status line and the button behind.
void TWFeedbackForm::setState(TWSendState state) {
    state_ = std::move(state);
    status_->setState(state_);
    refresh();
}

void TWFeedbackForm::pickFile() {
    if (!chooser_) return;
    // Cancelling the dialog leaves an earlier attachment in place.
    if (const auto path = chooser_(window())) attachFile(*path);
}

namespace {

// The bytes of the regular file at `path`, when it holds at most `largest` of them. The user picks the name, but
// whatever sits there is opened as it is: a fifo would hold the window until somebody writes into it, and a
// device such as /dev/urandom never ends. So the open never blocks, never takes a terminal and never follows a
// link at the name itself; only a regular file is read, and its size is checked before the first byte.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 largest) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    // From here on the descriptor is closed on every way out, including the early returns below.
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    // The check asks the open descriptor and not the path, so it describes the very file that is
    // read even if the name is given to another file meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > largest) return std::nullopt;
    // One byte more than allowed is asked for, so a file that grew after the size check is refused too.
    QByteArray bytes(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // A file of 1000 bytes gets a buffer of 1001: one read fills 1000, the next finds the end
        // and the loop stops without growing. Only a file that has grown fills the buffer. It then
        // gets up to 65,536 bytes more, but never more than largest + 1 in total, and filling that
        // last byte proves the file too large.
        if (filled == bytes.size()) {
            if (bytes.size() > largest) return std::nullopt;
            bytes.resize(std::min<qsizetype>(bytes.size() + 65'536, largest + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        // A signal that interrupts the read is no failure; the read is simply tried again at the
        // same place.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        // The buffer has at least one free byte at each read, so a result of 0 can only mean the
        // end of the file.
        if (n == 0) break;
        filled += n;
    }
    if (filled > largest) return std::nullopt;
    // Drops the tail that was never filled, whose bytes are uninitialized.
    bytes.truncate(filled);
    return bytes;
}

} // namespace

bool TWFeedbackForm::attachFile(const QString& path) {
    // A file too large to send is refused like one that cannot be read: the attachment stays as it was.
    std::optional<QByteArray> bytes = readRegularFile(path, largestScreenshot);
    if (!bytes) return false;
    // Nothing is changed before the bytes are complete. From here the draft's screenshot, its
    // name, the chip and the Remove button change together, as they do in clearAttachment().
    draft_.screenshot = std::move(*bytes);
    screenshotName_ = QFileInfo(path).fileName();
    chip_->setName(screenshotName_);
    remove_->show();
    refresh();
    return true;
}

void TWFeedbackForm::clearAttachment() {
    draft_.screenshot.reset();
    screenshotName_.reset();
    chip_->setName(std::nullopt);
    remove_->hide();
    refresh();
}

// Writes the draft into the controls, the reverse of the change handlers. The flag must be lowered
// again at the end, or later typing in the details box would no longer reach the draft.
void TWFeedbackForm::showDraft() {
    showing_ = true;
    type_->setSelected(int(draft_.type));
    summary_->setText(draft_.title);
    details_->setPlainText(draft_.description);
    email_->setText(draft_.email);
    chip_->setName(screenshotName_);
    // An attachment can be removed exactly when a name is stored for it.
    remove_->setVisible(screenshotName_.has_value());
    showing_ = false;
}

// Does nothing without a client or while canSend() is false. The fields stay editable during the
// send, so the answer is handled against copies of what was sent and not against the draft as it
// is by then.
void TWFeedbackForm::submit() {
    if (!canSend() || !client_) return;
    // Comes before the call so that a second press is refused at once and an answer that arrives
    // during the call is not overwritten by the sending state.
    setState(TWSendState::sending());
    const TWFeedbackDraft sent = draft_;
    const std::optional<QString> sentName = screenshotName_;
    client_->sendFeedback(sent, screen_, product_, consent_->isOn(), this, [this, sent, sentName](TWFooterClient::Outcome outcome) {
        // After a failure or a preview the draft, the attachment and the consent stay, so the user
        // can send again without retyping.
        if (!outcome) return setState(TWSendState::done(failureText(outcome.error())));
        if (*outcome == TWFooterResult::preview) return setState(TWSendState::done(footer_texts::preview()));
        // What was sent is cleared; whatever was typed or attached while it was on its way stays.
        const TWFeedbackDraft empty;
        if (draft_.type == sent.type) draft_.type = empty.type;
        // If the title "Crash" was sent and has since become "Crash on save", the new title stays,
        // while an email left untouched is cleared.
        if (draft_.title == sent.title) draft_.title.clear();
        if (draft_.description == sent.description) draft_.description.clear();
        if (draft_.email == sent.email) draft_.email.clear();
        // Bytes and name must both match: the same picture attached again under another name
        // counts as new and is kept.
        if (draft_.screenshot == sent.screenshot && screenshotName_ == sentName) {
            draft_.screenshot.reset();
            screenshotName_.reset();
        }
        showDraft();
        // Consent covered the message just sent, so the box has to be ticked again for the next
        // one. The state is still sending here, and the button stays disabled until the line
        // below.
        consent_->setOn(false);
        setState(TWSendState::done(footer_texts::feedbackSent(product_)));
    });
}

} // namespace tw
