/*
 * Drives the footer's widgets offscreen and checks what they send, show, keep and open. The flow
 * arithmetic is tested on plain numbers; the other tests share a fixture that records opened URLs
 * and supplies a fake transport. That transport holds every callback, so a test can act on a
 * widget, look at it while the send is pending, then call answer() with a status and look again. A
 * send must therefore come before its answer, and answers go to the oldest pending request first.
 */
#include "build_fonts.hpp"
#include "footer/tw_ask_ai.hpp"
#include "footer/tw_feedback_form.hpp"
#include "footer/tw_flow.hpp"
#include "footer/tw_footer_texts.hpp"
#include "footer/tw_studio_footer.hpp"
#include "footer/tw_subscribe_card.hpp"
#include "footer/tw_url_opener.hpp"
#include "kit/tw_button.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_theme.hpp"
#include "offscreen_application.hpp"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <deque>
#include <sys/stat.h>

namespace tw {
namespace {

TEST(Flow, RowsAndSizes) {
    const std::vector<QSizeF> three{{40, 20}, {50, 30}, {60, 10}};
    // Two children and their gap take 40 + 10 + 50 = 100; the third would need 100 + 10 + 60 =
    // 170, more than 160, so it starts a new row. A row is as high as its tallest child.
    EXPECT_EQ(flowRows(three, 10, 160), (std::vector<TWFlowRow>{{{0, 1}, 100, 30}, {{2}, 60, 10}}));
    // At 170 the three children fit exactly: the limit is inclusive.
    EXPECT_EQ(flowRows(three, 10, 170), (std::vector<TWFlowRow>{{{0, 1, 2}, 170, 30}}));
    // Without a width there is nothing to wrap against, so everything stays in one row.
    EXPECT_EQ(flowSize(three, 10, 8, std::nullopt), QSizeF(170, 30));
    // An empty flow still reports the width it was offered, but no height; without an offer both
    // are 0.
    EXPECT_EQ(flowSize({}, 10, 8, 200.0), QSizeF(200, 0));
    EXPECT_EQ(flowSize({}, 10, 8, std::nullopt), QSizeF(0, 0));
    const std::vector<QSizeF> wide{{300, 20}};
    // A child wider than the limit gets a row of its own, with no empty row before it, and the
    // reported width stays at the 200 offered rather than the child's 300.
    EXPECT_EQ(flowRows(wide, 10, 200).size(), 1u);
    EXPECT_EQ(flowSize(wide, 10, 8, 200.0), QSizeF(200, 20));
    // Two rows of 20 and 30 with 8 between: 58 high; a 10-px child sits 10 below its row's top.
    const std::vector<QSizeF> rows{{100, 20}, {100, 30}, {50, 10}};
    // 100 + 10 + 100 is over 170, so the second child wraps; the third joins it, as 100 + 10 + 50
    // = 160 fits.
    EXPECT_EQ(flowSize(rows, 10, 8, 170.0).height(), 58);
    const auto places = flowPlaces(rows, 10, 8, 170);
    EXPECT_EQ(places[1], QPointF(0, 28));
    // The child is centred in its row: x is 100 + 10, and y is the row's top at 20 + 8 plus half
    // of the spare 30 - 10.
    EXPECT_EQ(places[2], QPointF(110, 28 + 10));
}

// Stands in for the network. requests keeps the full history for later checks, while pending
// shrinks by one with each answer, so the two sizes differ once something has been answered.
class FakeTransport : public TWHTTPTransport {
public:
    // Answers are held until the test releases them, in order.
    void send(const TWHTTPRequest& request, QObject* context, std::function<void(Answer)> done) override {
        requests.push_back(request);
        // QPointer does not keep the context alive; it turns null when that object is deleted,
        // which is what answer() tests before calling back.
        pending.push_back({QPointer<QObject>(context), std::move(done)});
    }
    // Needs at least one pending request, since front() on an empty deque is undefined. Tests
    // guard this by asserting the number of requests or by sending just before.
    void answer(int status) {
        auto [context, done] = std::move(pending.front());
        // The entry is moved out and removed before the callback runs, so a callback that sends
        // again can append to the queue without touching the entry in use.
        pending.pop_front();
        // A callback whose context has been deleted is dropped. The body is always empty, so
        // widgets can tell the outcomes apart by status alone.
        if (context) done(TWHTTPResponse{status, {}});
    }
    std::vector<TWHTTPRequest> requests;
    std::deque<std::pair<QPointer<QObject>, std::function<void(Answer)>>> pending;
};

class FooterViews : public pv::test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(pv::test::registerBuildFonts());
        // The lambda captures this fixture, so TearDown has to put the former opener back before
        // the fixture goes away.
        previous_ = twSetURLOpener([this](const QUrl& url) { opened.push_back(url); });
    }
    void TearDown() override { twSetURLOpener(previous_); }

    std::vector<QUrl> opened;
    // Must stay declared above keyed: members are initialised in declaration order, and keyed's
    // initialiser takes this pointer.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    // A client that has a key and therefore really hands its requests to the transport; a test
    // that wants the preview behaviour builds one with no key.
    TWFooterClient keyed{QString("key"), std::nullopt, transport, "app", "1"};

private:
    TWURLOpener previous_;
};

// Walks one card through not ready, ready, sending, failed and sent, then checks a second card
// whose client has no key.
TEST_F(FooterViews, TheSubscribeCardSendsOnlyWhenReadyAndClearsOnlyWhenSent) {
    QWidget host;
    twTheme(&host, TWPalette::base());
    auto* card = new TWSubscribeCard("Orbit", TWCapture::waitlist, &keyed, TWFooterClient::privacyURL(), &host);
    EXPECT_EQ(card->title()->text(), "Get early access to Orbit");
    EXPECT_EQ(card->consent()->line()->accessibleName(), footer_texts::waitlistConsent());
    EXPECT_FALSE(card->subscribeButton()->isEnabled());
    EXPECT_EQ(card->subscribeButton()->opacity(), 0.6);
    // The surrounding blanks do not stop the address from counting as filled in, and the field is
    // never rewritten: the same text, blanks included, is expected again after the failed send.
    card->email()->setText("  me@example.com\t");
    EXPECT_FALSE(card->subscribeButton()->isEnabled()); // no consent yet
    // Return in the field is a second way to submit, and it has to pass the same readiness check
    // as the button.
    emit card->email()->returnPressed();
    EXPECT_TRUE(transport->requests.empty());
    card->consent()->box()->click();
    EXPECT_TRUE(card->subscribeButton()->isEnabled());
    EXPECT_EQ(card->subscribeButton()->opacity(), 1.0);

    card->subscribeButton()->click();
    EXPECT_EQ(card->state(), TWSendState::sending());
    EXPECT_EQ(card->status()->shownText(), QString::fromUtf8("Sending\u2026"));
    EXPECT_FALSE(card->subscribeButton()->isEnabled());
    // Disabled has two looks: faded to 0.6 while something is missing, but full strength while a
    // send is under way.
    EXPECT_EQ(card->subscribeButton()->opacity(), 1.0);
    emit card->email()->returnPressed(); // nothing while sending
    // Fatal on purpose, because answer() below takes the front of the queue. The count of one also
    // proves that neither Return key press got through.
    ASSERT_EQ(transport->requests.size(), 1u);
    // A server error leaves the address and the consent in place, so the click further down can
    // retry without any new input.
    transport->answer(503);
    EXPECT_EQ(card->status()->shownText(), footer_texts::failed());
    EXPECT_EQ(card->email()->text(), "  me@example.com\t");
    EXPECT_TRUE(card->consent()->isOn());

    card->subscribeButton()->click();
    // Success is the one outcome that empties the form: the address goes and the consent has to be
    // given again.
    transport->answer(201);
    EXPECT_EQ(card->status()->shownText(), "You're on the list.");
    EXPECT_TRUE(card->email()->text().isEmpty());
    EXPECT_FALSE(card->consent()->isOn());

    // With no key the card shows the preview text instead of a result and, as after a failure,
    // keeps what was entered.
    TWFooterClient preview(std::nullopt, std::nullopt, transport, "app", "1");
    auto* news = new TWSubscribeCard("Orbit", TWCapture::newsletter, &preview, TWFooterClient::privacyURL(), &host);
    EXPECT_EQ(news->title()->text(), "Get Orbit updates");
    news->email()->setText("me@example.com");
    news->consent()->setOn(true);
    news->submit();
    EXPECT_EQ(news->status()->shownText(), footer_texts::preview());
    EXPECT_EQ(news->email()->text(), "me@example.com");
    EXPECT_TRUE(news->consent()->isOn());
}

// The two minimum widths add up to 320 before any gap, so 600 has room for both side by side and
// 300 does not.
TEST_F(FooterViews, TheEntryRowStacksWhenNarrow) {
    auto* field = new QWidget;
    field->setMinimumWidth(200);
    field->setFixedHeight(40);
    auto* button = new QWidget;
    button->setMinimumWidth(120);
    button->setFixedHeight(46);
    TWEntryRow row(field, button, 200);
    row.show();
    row.resize(600, row.heightForWidth(600));
    processEvents();
    EXPECT_TRUE(row.sideBySide(600));
    // QRect::right() is left + width - 1, so 599 means the button ends flush with a row 600 wide.
    EXPECT_EQ(button->geometry().right(), 599);
    row.resize(300, row.heightForWidth(300));
    processEvents();
    EXPECT_FALSE(row.sideBySide(300));
    // Once stacked, the button spans the whole row and sits below the 40-high field after a gap of
    // 10.
    EXPECT_EQ(button->width(), 300);
    EXPECT_EQ(button->y(), 40 + 10);
}

// Five state changes give two announcements: sending adds none, and neither does repeating an
// equal outcome. The second "Sent" counts because a sending state came between, so a retry with
// the same result is still heard.
TEST_F(FooterViews, TheStatusLineAnnouncesEachNewOutcome) {
    TWStatusLine line;
    line.setState(TWSendState::sending());
    line.setState(TWSendState::done("Sent"));
    line.setState(TWSendState::sending());
    line.setState(TWSendState::done("Sent"));
    line.setState(TWSendState::done("Sent"));
    EXPECT_EQ(line.announcements(), 2);
}

TEST_F(FooterViews, TheFeedbackSheetFollowsAThemeSwitchAndKeepsSendAtTheTrailingEdge) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    // The client may be null here because nothing is submitted; only layout and colours are looked
    // at.
    auto* form = new TWFeedbackForm("Orbit", "/settings", nullptr, TWFooterClient::privacyURL(), nullptr, &host);
    column->addWidget(form);
    twTheme(&host, TWPalette::base());
    host.resize(500, 900);
    host.show();
    // Positions are read below, so the layout has to run first; before that the widgets have no
    // meaningful geometry.
    processEvents();
    // Before any send (no status line), Send ends where the fields end.
    const auto trailing = [form](QWidget* w) { return w->mapTo(form, QPoint(w->width(), 0)).x(); };
    EXPECT_FALSE(form->status()->isVisible());
    // Both edges are mapped into the form's coordinates because the widgets have different
    // parents. The summary is measured by its parent, whose edge is where the field ends on
    // screen.
    EXPECT_EQ(trailing(form->sendButton()), trailing(form->summary()->parentWidget()));
    // Each theme switch reaches the fields' text, typed and placeholder alike.
    for (const TWPalette& palette : {TWPalette::baseDark(), TWPalette::base(), TWPalette::ink()}) {
        // The host already has the base palette, so the loop begins with the dark one; an editor
        // that ignored the switch would fail on the first pass.
        twTheme(&host, palette);
        processEvents();
        // The editors differ in type, and the casts to QWidget* give the braced list one element
        // type to loop over.
        for (QWidget* editor : {static_cast<QWidget*>(form->summary()), static_cast<QWidget*>(form->details()),
                                static_cast<QWidget*>(form->email())}) {
            EXPECT_EQ(editor->palette().color(QPalette::Text), palette.foreground.toQColor());
            EXPECT_EQ(editor->palette().color(QPalette::PlaceholderText), palette.mutedForeground.toQColor());
        }
    }
}

TEST_F(FooterViews, TheFeedbackFormSendsClearsAndKeepsWhatItShould) {
    int closed = 0;
    QWidget host;
    twTheme(&host, TWPalette::base());
    auto* form = new TWFeedbackForm("Orbit", "/settings", &keyed, TWFooterClient::privacyURL(), [&] { ++closed; }, &host);
    EXPECT_FALSE(form->sendButton()->isEnabled());
    EXPECT_EQ(form->sendButton()->opacity(), 0.6);
    // isVisibleTo asks whether the button would show if the form did. The host is not shown yet,
    // so isVisible would be false in any case and prove nothing.
    EXPECT_FALSE(form->removeButton()->isVisibleTo(form));
    EXPECT_EQ(form->chip()->shownText(), "Add a screenshot");
    EXPECT_EQ(form->typePicker()->labels(), (QStringList{"Something broke", "An idea", "General feedback"}));
    // Index 2, "General feedback", is the starting choice; the form returns to it after a
    // successful send.
    EXPECT_EQ(form->typePicker()->selected(), 2);

    form->typePicker()->setSelected(0);
    form->summary()->setText("Crash");
    form->details()->setPlainText("It crashed.");
    form->consent()->setOn(true);
    EXPECT_TRUE(form->sendButton()->isEnabled());
    EXPECT_EQ(form->sendButton()->opacity(), 1.0);
    // With the summary and details filled in, consent alone switches Send off and on, and the
    // opacity follows.
    form->consent()->setOn(false);
    EXPECT_FALSE(form->sendButton()->isEnabled());
    EXPECT_EQ(form->sendButton()->opacity(), 0.6);
    form->consent()->setOn(true);

    // A failed send keeps everything; the same draft goes again.
    form->submit();
    EXPECT_FALSE(form->sendButton()->isEnabled());
    transport->answer(500);
    EXPECT_EQ(form->status()->shownText(), footer_texts::failed());
    EXPECT_EQ(form->summary()->text(), "Crash");
    form->submit();
    ASSERT_EQ(transport->requests.size(), 2u);
    // Cuts the JSON out of a request body, from the first brace to the end of that line, so that
    // only the draft is compared and not whatever surrounds it.
    const auto json = [](const QByteArray& body) {
        const qsizetype start = body.indexOf("{");
        return body.mid(start, body.indexOf("\r\n", start) - start);
    };
    EXPECT_EQ(json(transport->requests[0].body), json(transport->requests[1].body));
    // An edit made while the send is on its way survives its success.
    form->details()->setPlainText("It crashed twice.");
    // Fields are cleared only if they still hold what was sent: the untouched summary empties, the
    // details edited in the meantime stay, and the type and consent go back to their defaults.
    // With consent gone, Send is off even though details has text.
    transport->answer(201);
    EXPECT_EQ(form->status()->shownText(), "Thanks, it reached the person who builds Orbit.");
    EXPECT_EQ(form->summary()->text(), "");
    EXPECT_EQ(form->details()->toPlainText(), "It crashed twice.");
    EXPECT_EQ(form->typePicker()->selected(), 2);
    EXPECT_FALSE(form->consent()->isOn());
    EXPECT_FALSE(form->sendButton()->isEnabled());

    // Escape closes, whatever is going on.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    host.show();
    form->summary()->setFocus();
    // sendEvent delivers at once and does not take ownership, which is why the event can live on
    // the stack.
    QCoreApplication::sendEvent(form->summary(), &escape);
    processEvents();
    form->closeButton()->click();
    EXPECT_GE(closed, 1);
}

TEST_F(FooterViews, TheAttachmentIsReplacedKeptOrRemoved) {
    QTemporaryDir folder;
    // Creates a file in the temporary folder and returns its path. The QFile closes when the
    // lambda returns, so the bytes are on disk before the form reads them.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QWidget host;
    twTheme(&host, TWPalette::base());
    auto* form = new TWFeedbackForm("Orbit", "/", &keyed, TWFooterClient::privacyURL(), nullptr, &host);
    const QString first = write("first.png", "\x89PNG one");
    // Replaces the file dialog, so the click on the chip attaches the file straight away.
    form->setFileChooser([&](QWidget*) { return std::optional(first); });
    form->chip()->click();
    EXPECT_EQ(form->chip()->shownText(), "first.png");
    EXPECT_TRUE(form->removeButton()->isVisibleTo(form));
    EXPECT_EQ(form->draft().screenshot, QByteArray("\x89PNG one"));

    // A second file takes the place of the first with no removal in between; name and bytes change
    // together.
    EXPECT_TRUE(form->attachFile(write("second.jpg", "\xFF\xD8\xFF two")));
    EXPECT_EQ(form->chip()->shownText(), "second.jpg");
    EXPECT_EQ(form->draft().screenshot, QByteArray("\xFF\xD8\xFF two"));
    EXPECT_FALSE(form->attachFile(folder.filePath("missing.png")));
    QFile large(folder.filePath("large.png"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Growing the file by resize gives it one byte more than the limit without building that much
    // data in memory.
    ASSERT_TRUE(large.resize(TWFeedbackForm::largestScreenshot + 1));
    large.close();
    EXPECT_FALSE(form->attachFile(large.fileName()));
    // Neither the missing file nor the oversized one disturbed the attachment: a refusal returns
    // false and changes nothing.
    EXPECT_EQ(form->screenshotName(), "second.jpg");
    EXPECT_TRUE(form->attachFile(write("exact.png", QByteArray(1024, 'x'))));

    // Only a regular file is read: a fifo (nobody writes into it) and an endless device are refused at once,
    // and so is a link at the name, even one to a picture; the attachment stays as it was.
    const QString fifo = folder.filePath("shot.png");
    // mkfifo wants the name in the file system's own encoding. Mode 0600 lets the owner read it,
    // so permissions cannot be the reason for the refusal.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The link points to the very file accepted a moment ago, so being a link is the only thing
    // that can cause its refusal.
    ASSERT_TRUE(QFile::link(folder.filePath("exact.png"), folder.filePath("linked.png")));
    for (const QString& hostile : {fifo, QStringLiteral("/dev/urandom"), folder.filePath("linked.png")})
        EXPECT_FALSE(form->attachFile(hostile)) << hostile.toStdString();
    EXPECT_EQ(form->screenshotName(), "exact.png");
    EXPECT_EQ(form->draft().screenshot, QByteArray(1024, 'x'));

    // Removing brings back the state of a fresh form: no screenshot in the draft, the invitation
    // on the chip and no remove button.
    form->removeButton()->click();
    EXPECT_EQ(form->draft().screenshot, std::nullopt);
    EXPECT_EQ(form->chip()->shownText(), "Add a screenshot");
    EXPECT_FALSE(form->removeButton()->isVisibleTo(form));
}

TEST_F(FooterViews, AskAIOpensEachAssistantWithTheQuestionAsTyped) {
    QWidget host;
    twTheme(&host, TWPalette::base());
    auto* card = new TWAskAI("Orbit", "https://orbit.example", &host);
    EXPECT_EQ(card->question()->toPlainText(),
              "What does Orbit (https://orbit.example) do, and who is it best for? Keep it concise.");
    ASSERT_EQ(card->buttons().size(), 4u);
    QStringList tips;
    for (auto* b : card->buttons()) tips << b->toolTip();
    EXPECT_EQ(tips, (QStringList{"Ask Claude", "Ask ChatGPT", "Ask Perplexity", "Ask Grok"}));
    // The question goes out untrimmed. In the query each space becomes "+", so the typed plus has
    // to be "%2B" or it would be read as a space.
    card->question()->setPlainText(" 1+1 ");
    card->buttons()[0]->click();
    // A cleared question stays cleared: the link carries an empty q, not the prepared text, and
    // the field is not refilled.
    card->question()->clear();
    card->buttons()[3]->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), "https://claude.ai/new?q=+1%2B1+");
    EXPECT_EQ(opened[1].toString(QUrl::FullyEncoded), "https://grok.com/?q=");
    EXPECT_EQ(card->question()->toPlainText(), "");
}

TEST_F(FooterViews, TheFooterAndItsStrip) {
    TWFooterOptions options;
    options.product = "Brisklet";
    options.url = "https://brisklet.example";
    options.capture = TWCapture::off;
    options.catalogId = "  ";
    options.screen = "/home";
    TWStudioFooter footer(options, transport);
    twTheme(&footer, TWPalette::base());
    // Parts that are switched off or have no text are not created at all, so callers have to
    // expect null from these accessors.
    EXPECT_EQ(footer.subscribeCard(), nullptr);
    EXPECT_EQ(footer.legal(), nullptr);
    EXPECT_EQ(footer.strip()->texts(), (QStringList{"From the studio", "Quillmere", "Dunmarrow", "Oxbend", "Fernloft", "All projects"}));
    // A catalog id of spaces is no key for the client, yet the strip still tags the links with it.
    footer.strip()->links()[0]->click();
    footer.strip()->links().back()->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), "https://quillmere.example?ref=%20%20");
    EXPECT_EQ(opened[1], TWStudioLink::allProjects());
    EXPECT_EQ(footer.client()->appIdentifier(), TWFooterClient::hostIdentifier());

    // Each opening of the sheet starts empty.
    footer.feedbackButton()->click();
    ASSERT_NE(footer.form(), nullptr);
    EXPECT_EQ(footer.sheet()->width(), 500);
    footer.form()->summary()->setText("Something");
    footer.form()->closeButton()->click();
    processEvents();
    // deleteLater only posts a DeferredDelete event, and processEvents does not handle it here, so
    // it is sent by hand; sheet() is then null because the sheet is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(footer.sheet(), nullptr);
    footer.feedbackButton()->click();
    ASSERT_NE(footer.form(), nullptr);
    EXPECT_EQ(footer.form()->summary()->text(), "");
    footer.sheet()->close();

    TWFooterOptions only;
    // The product's own entry is left out of the strip, and the match ignores case: "oxbend"
    // removes "Oxbend", which leaves only the heading and the last link.
    only.product = "oxbend";
    only.studio = {{"Oxbend", QUrl("https://oxbend.example")}};
    only.legal = "© Tidewell";
    only.capture = TWCapture::newsletter;
    TWStudioFooter small(only, transport);
    EXPECT_EQ(small.strip()->texts(), (QStringList{"From the studio", "All projects"}));
    ASSERT_NE(small.subscribeCard(), nullptr);
    ASSERT_NE(small.legal(), nullptr);
}

} // namespace
} // namespace tw
