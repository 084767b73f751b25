/*
 * Builds the footer as one column of widgets and wires them to a single client. The client is made
 * first, because the sign-up card and each feedback sheet are handed the same pointer; the column
 * is then filled from top to bottom in display order. Links paint themselves and pass their
 * address on when clicked. The feedback sheet is a separate dialog made on demand, and a guarded
 * pointer to it decides whether another may open and lets form() find the live form.
 */
#include "footer/tw_studio_footer.hpp"

#include "footer/tw_ask_ai.hpp"
#include "footer/tw_feedback_form.hpp"
#include "footer/tw_flow.hpp"
#include "footer/tw_subscribe_card.hpp"
#include "footer/tw_url_opener.hpp"
#include "kit/tw_accessibility.hpp"
#include "kit/tw_button.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_rule.hpp"
#include "kit/tw_symbols.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tw {

namespace {

// Side of the square arrow. sizeHint() and paintEvent() both put a gap of 2 before it, so a change
// to that gap has to be made in both.
constexpr double arrowSize = 10;

// The layout starts without a parent; a later addLayout() call hands it to the column, which then
// owns it. Zero margins keep nested stacks from adding anything but their own spacing.
QVBoxLayout* stack(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

TWLinkButton::TWLinkButton(QString text, QUrl url, bool arrow, QWidget* parent)
    : QAbstractButton(parent), url_(std::move(url)), arrow_(arrow) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    twAccessibleRole(this, QAccessible::Link);
    // The opener is looked up at click time, so one installed after this button was built is still
    // used.
    connect(this, &QAbstractButton::clicked, this, [this] { twOpenURL(url_); });
}

// Hides QWidget::font(), so measuring and painting in this class both use the palette's sans face.
// It is built anew on each call, which leaves no stored copy to refresh after a palette change.
QFont TWLinkButton::font() const { return kitFont(paletteOf(this).sansFont, 14, QFont::Medium); }

QSize TWLinkButton::sizeHint() const {
    const QFontMetricsF m(font());
    // Rounded up so that a fractional width is not cut off: text 61.3 wide with an arrow needs
    // 73.3 and asks for 74.
    return {static_cast<int>(std::ceil(m.horizontalAdvance(text()) + (arrow_ ? 2 + arrowSize : 0))), static_cast<int>(std::ceil(m.height()))};
}

void TWLinkButton::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    painter.setPen(palette.foreground.toQColor());
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (arrow_) {
        // Placed after the text's own advance, not at the right edge, so the arrow stays beside
        // the words when the widget is wider than its hint.
        const double x = QFontMetricsF(font()).horizontalAdvance(text()) + 2;
        TWSymbols::paint(painter, QRectF(x, height() / 2.0 - arrowSize / 2, arrowSize, arrowSize), QStringLiteral("arrow.up.right"),
                         palette.foreground.toQColor());
    }
}

TWStudioStrip::TWStudioStrip(const QString& product, const std::vector<TWStudioLink>& studio, const std::optional<QString>& ref,
                             QWidget* parent)
    : QWidget(parent) {
    auto* flow = new TWFlowLayout(18, 8, this);
    auto* caption = new TWLabel(QStringLiteral("From the studio"), TWTextStyle(TWFace::sans, 14).withWeight(QFont::Medium).muted(), this);
    flow->addWidget(caption);
    // The caption takes index 0, so the text of links_[i] is found at texts_[i + 1].
    texts_ << caption->text();
    for (const TWStudioLink& link : TWStudioLink::siblings(product, studio)) {
        auto* button = new TWLinkButton(link.label, link.referred(ref), false, this);
        flow->addWidget(button);
        links_.push_back(button);
        texts_ << link.label;
    }
    // Added outside the loop, so it is there even when no sibling is left, and its address goes
    // out without the referrer tag.
    auto* all = new TWLinkButton(QStringLiteral("All projects"), TWStudioLink::allProjects(), true, this);
    flow->addWidget(all);
    links_.push_back(all);
    texts_ << all->text();
    twAccessibleRole(this, QAccessible::Grouping);
    setAccessibleName(QStringLiteral("From the studio"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList TWStudioStrip::texts() const { return texts_; }

TWStudioFooter::TWStudioFooter(TWFooterOptions options, std::shared_ptr<TWHTTPTransport> transport, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    // A null transport selects the network one. The `options` parameter has been moved from by
    // now, so the whole body reads options_ instead.
    client_ = new TWFooterClient(options_.projectKey, options_.catalogId, transport ? std::move(transport) : networkTransport(),
                                 TWFooterClient::hostIdentifier(), TWFooterClient::hostVersion(), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(36);
    // With capture off, card_ stays null and the column begins with the product name; callers of
    // subscribeCard() must allow for that.
    if (options_.capture != TWCapture::off) {
        card_ = new TWSubscribeCard(options_.product, options_.capture, client_, options_.privacyUrl, this);
        column->addWidget(card_);
    }

    auto* about = stack(18);
    auto* name = stack(8);
    name->addWidget(new TWText(options_.product, TWTextStyle(TWFace::display, 18).withWeight(QFont::Bold).withTracking(-0.5), this));
    if (options_.summary)
        name->addWidget(new TWText(*options_.summary, TWTextStyle(TWFace::text, 16).muted().withLineSpacing(3), this));
    about->addLayout(name);
    feedbackButton_ = new TWButton(QStringLiteral("Send feedback"), TWButton::Kind::outline, this);
    feedbackButton_->setSymbol(QStringLiteral("bubble.left"));
    connect(feedbackButton_, &QAbstractButton::clicked, this, [this] { openFeedback(); });
    // The alignment keeps the button at its hinted width instead of stretching it across the
    // column.
    about->addWidget(feedbackButton_, 0, Qt::AlignLeft);
    column->addLayout(about);

    askAI_ = new TWAskAI(options_.product, options_.url, this);
    column->addWidget(askAI_);

    auto* studio = stack(14);
    studio->addWidget(new TWRule(this, TWRule::Ink::hairline));
    // The catalog id given to the client is also the `ref` value on the sibling links.
    strip_ = new TWStudioStrip(options_.product, options_.studio, options_.catalogId, this);
    studio->addWidget(strip_);
    if (options_.legal) {
        legal_ = new TWLabel(*options_.legal, TWTextStyle(TWFace::display, 13).muted(), this);
        studio->addWidget(legal_);
    }
    column->addLayout(studio);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Searches the sheet's children instead of keeping a second pointer, so there is nothing to reset
// when the sheet is destroyed.
TWFeedbackForm* TWStudioFooter::form() const { return sheet_ ? sheet_->findChild<TWFeedbackForm*>() : nullptr; }

void TWStudioFooter::openFeedback() {
    // A request made while a sheet exists does nothing. Closing the sheet deletes it, the QPointer
    // then becomes null by itself, and the next call gets past this check.
    if (sheet_) return;
    // Each opening starts from an empty form.
    auto* sheet = new QDialog(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QStringLiteral("Send feedback"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback holds a plain pointer to the sheet. The form is a child of that sheet and is
    // destroyed with it, so the parent argument must stay the same dialog.
    auto* form = new TWFeedbackForm(options_.product, options_.screen, client_, options_.privacyUrl, [sheet] { sheet->close(); }, sheet);
    layout->addWidget(form);
    twTheme(sheet, paletteOf(this));
    sheet->setFixedWidth(500);
    // Only the width is fixed; 760 is a starting height that can still be changed.
    sheet->resize(500, 760);
    sheet_ = sheet;
    sheet->show();
}

} // namespace tw
