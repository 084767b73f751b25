/*
 * Runs the sign-up entry through its send states. Edits and the consent box lead to refresh(),
 * which decides whether the button is enabled, while submit() moves the card to sending and the
 * client's answer moves it to done, both through setState(). canSubscribe() gates the button and
 * the Return key alike, so no second request starts while one is under way. The entry row has no
 * layout: it measures its two children itself and places them on each resize.
 */
#include "footer/tw_subscribe_card.hpp"

#include "kit/tw_button.hpp"
#include "kit/tw_display.hpp"
#include "footer/tw_footer_texts.hpp"
#include "kit/tw_text.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tw {

namespace {

constexpr int entrySpacing = 10;

// Gives the row, which places its children by hand, the size rules a Qt layout would apply. An
// invalid hint falls back to the minimum size; the maximum is applied last and so wins over a
// larger minimum.
QSize layoutSize(const QWidget* w) {
    const QSize hint = w->sizeHint();
    return (hint.isValid() ? hint : w->minimumSize()).expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
}

} // namespace

TWEntryRow::TWEntryRow(QWidget* field, QWidget* button, int fieldMinimum, QWidget* parent)
    : QWidget(parent), field_(field), button_(button), fieldMinimum_(fieldMinimum) {
    // Reparenting makes the row the owner of both widgets and puts their geometry in its
    // coordinates.
    field_->setParent(this);
    button_->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// With a field minimum of 200 and a button 110 wide, a row of 320 still fits both and one of 319
// stacks them.
bool TWEntryRow::sideBySide(int width) const { return fieldMinimum_ + entrySpacing + layoutSize(button_).width() <= width; }

// Uses the same test as resizeEvent(); otherwise the parent would reserve height for one
// arrangement while the other is shown. A field 44 high and a button 40 high need 44 side by side
// and 94 stacked.
int TWEntryRow::heightForWidth(int width) const {
    const int field = layoutSize(field_).height(), button = layoutSize(button_).height();
    return sideBySide(width) ? std::max(field, button) : field + entrySpacing + button;
}

QSize TWEntryRow::sizeHint() const {
    // The narrowest width that still passes sideBySide(), so the hinted height is that of a single
    // row.
    const int w = fieldMinimum_ + entrySpacing + layoutSize(button_).width();
    return {w, heightForWidth(w)};
}

// A width of 0 fails sideBySide(), so this is the stacked height, and the row may shrink to the
// button's width.
QSize TWEntryRow::minimumSizeHint() const { return {layoutSize(button_).width(), heightForWidth(0)}; }

void TWEntryRow::resizeEvent(QResizeEvent*) {
    const QSize field = layoutSize(field_), button = layoutSize(button_);
    if (sideBySide(width())) {
        const int h = std::max(field.height(), button.height());
        // The button keeps its own width and the field takes the rest. The lower of the two is
        // centred: 40 high in a row of 44 starts at y = 2.
        const int fieldWidth = width() - entrySpacing - button.width();
        field_->setGeometry(0, (h - field.height()) / 2, fieldWidth, field.height());
        button_->setGeometry(fieldWidth + entrySpacing, (h - button.height()) / 2, button.width(), button.height());
    } else {
        field_->setGeometry(0, 0, width(), field.height());
        button_->setGeometry(0, field.height() + entrySpacing, width(), button.height());
    }
}

QString TWSubscribeCard::titleText(const QString& product, TWCapture kind) {
    // Any kind other than waitlist gets the newsletter wording, here and in ledeText().
    return kind == TWCapture::waitlist ? QStringLiteral("Get early access to ") + product
                                       : QStringLiteral("Get ") + product + QStringLiteral(" updates");
}

QString TWSubscribeCard::ledeText(TWCapture kind) {
    return kind == TWCapture::waitlist ? QStringLiteral("One email when it's ready for you. No spam, and you can leave with one click.")
                                       : QStringLiteral("A short note when something new ships. No spam, and you can leave with one click.");
}

TWSubscribeCard::TWSubscribeCard(QString product, TWCapture kind, TWFooterClient* client, QUrl privacy, QWidget* parent)
    : TWCard(24, parent), product_(std::move(product)), kind_(kind), client_(client) {
    QVBoxLayout* column = contentLayout();
    column->setSpacing(18);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    title_ = new TWDisplay(titleText(product_, kind_), std::nullopt, 26, this);
    lede_ = new TWText(ledeText(kind_), TWTextStyle(TWFace::text, 16).muted().withLineSpacing(3), this);
    texts->addWidget(title_);
    texts->addWidget(lede_);
    column->addLayout(texts);

    email_ = new QLineEdit;
    email_->setPlaceholderText(QStringLiteral("you@example.com"));
    email_->setAccessibleName(QStringLiteral("Email"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    auto* frame = new TWFieldFrame(email_, true);
    frame->setMinimumWidth(200);
    button_ = new TWButton(QStringLiteral("Subscribe"), TWButton::Kind::solid);
    // The same 200 as the frame's minimum width, so the row stacks before the field would be
    // squeezed below it.
    entry_ = new TWEntryRow(frame, button_, 200, this);
    column->addWidget(entry_);
    consent_ = new TWConsentCheck(consentCopy(kind_).value_or(QString()), privacy, this);
    column->addWidget(consent_);
    status_ = new TWStatusLine(this);
    status_->setState(state_);
    column->addWidget(status_);

    connect(email_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(email_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(consent_->box(), &QAbstractButton::toggled, this, [this] { refresh(); });
    connect(button_, &QAbstractButton::clicked, this, [this] { submit(); });
    // The signals above fire only on a change, so the button's first enabled state and opacity are
    // set here.
    refresh();
}

bool TWSubscribeCard::canSubscribe() const {
    return consent_->isOn() && state_.kind != TWSendState::Kind::sending &&
           TWFooterClient::isEmail(twTrimmedHorizontal(email_->text()));
}

void TWSubscribeCard::refresh() {
    button_->setEnabled(canSubscribe());
    // The fade says whether the entry is ready, whatever the send state.
    const bool ready = consent_->isOn() && TWFooterClient::isEmail(twTrimmedHorizontal(email_->text()));
    button_->setOpacity(ready ? 1.0 : 0.6);
}

// Changes of state go through here so that the status line and the button stay in step. state_ is
// stored before refresh(), because canSubscribe() reads it.
void TWSubscribeCard::setState(TWSendState state) {
    state_ = std::move(state);
    status_->setState(state_);
    refresh();
}

void TWSubscribeCard::submit() {
    // Return arrives here even while the button is disabled, hence the repeated test. client_ is a
    // guarded pointer, so a card that outlives its client does nothing.
    if (!canSubscribe() || !client_) return;
    // Set before the request, so an answer delivered during the subscribe() call is not
    // overwritten by the sending state.
    setState(TWSendState::sending());
    client_->subscribe(email_->text(), kind_, consent_->isOn(), this, [this](TWFooterClient::Outcome outcome) {
        if (!outcome) return setState(TWSendState::done(failureText(outcome.error())));
        // A preview is not a sign-up, so the address and the consent stay as entered.
        if (*outcome == TWFooterResult::preview) return setState(TWSendState::done(footer_texts::preview()));
        // Clearing the field triggers refresh() while the state is still sending. The setState()
        // below works the button out again, and it stays disabled because consent is now off.
        email_->clear();
        consent_->setOn(false);
        setState(TWSendState::done(footer_texts::subscribed()));
    });
}

} // namespace tw
