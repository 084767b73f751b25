/*
 * Checks the footer's client from the bytes of its requests up to the outcomes it hands to
 * callers. The plain tests call static builders, validation rules and text functions directly,
 * with no network. The FooterClientRoad tests drive a whole client through LoopbackTransport to a
 * local recorder: consent and input are checked first, then the project key is taken or looked up,
 * and only then is the POST sent. Outcomes arrive through callbacks, so these tests must keep the
 * event loop running until an answer is there.
 */
#include "footer/tw_assistant.hpp"
#include "footer/tw_footer_client.hpp"
#include "footer/tw_footer_texts.hpp"
#include "footer/tw_studio_link.hpp"
#include "loopback_recorder.hpp"
#include "offscreen_application.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

namespace tw {
namespace {

using pv::test::LoopbackRecorder;
using Kind = TWFooterError::Kind;

TEST(FooterRequests, CaptureConfigAndSubscriptionAreByteExact) {
    // The id has to stay a single path segment, so its slash becomes %2F; the space and the UTF-8
    // bytes of é are escaped too, while ~ is left as it is.
    const auto config = TWFooterClient::captureConfigRequest("cat 7/é~x");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->method, "GET");
    EXPECT_EQ(config->url.toString(QUrl::FullyEncoded), "https://api.tidewell.example/v1/capture-config/cat%207%2F%C3%A9~x");
    EXPECT_TRUE(config->headers.empty());
    EXPECT_EQ(config->timeoutMs, 60000);

    const TWHTTPRequest subscribe = TWFooterClient::subscriptionRequest("key-1", "a/b@example.com", TWCapture::waitlist);
    EXPECT_EQ(subscribe.method, "POST");
    EXPECT_EQ(subscribe.url.toString(), "https://api.tidewell.example/v1/subscriptions");
    EXPECT_EQ(subscribe.headers, (std::vector<std::pair<QByteArray, QByteArray>>{{"Content-Type", "application/json"},
                                                                                  {"X-Project-Key", "key-1"}}));
    // The body is compared as bytes, which fixes the alphabetical key order and the slash written
    // as \/ as well as the values.
    EXPECT_EQ(subscribe.body, R"({"consent":true,"email":"a\/b@example.com","kind":"waitlist","source":"app"})");
}

TEST(FooterRequests, FeedbackIsAMultipartBodyByteForByte) {
    // The spaces and line breaks around title and description must be gone from the JSON below,
    // and the empty e-mail must leave no submitter_email key at all. The screenshot starts with
    // JPEG's marker bytes, which decide its file name and content type.
    TWFeedbackDraft draft{TWFeedbackType::bug, "  Crash on open ", "\nIt crashed twice.\n", "", QByteArray("\xFF\xD8\xFF\x01", 4)};
    const TWHTTPRequest request =
        TWFooterClient::feedbackRequest("k", draft, "app://notes/settings", "Notes", "1.4 (120)", "tw-ABC");
    EXPECT_EQ(request.url.toString(), "https://api.tidewell.example/v1/feedback");
    EXPECT_EQ(request.headers, (std::vector<std::pair<QByteArray, QByteArray>>{
                                   {"Content-Type", "multipart/form-data; boundary=tw-ABC"}, {"X-Project-Key", "k"}}));
    const QByteArray json = R"J({"client_version":"1.4 (120)","description":"It crashed twice.","page":{"title":"Notes",)J"
                            R"J("url":"app:\/\/notes\/settings"},"source":"app","title":"Crash on open","type":"bug"})J";
    // Each delimiter is the boundary with two dashes in front, and the last one has two more
    // behind it. The line break after the image bytes belongs to the delimiter that follows, not
    // to the image.
    const QByteArray expected = "--tw-ABC\r\n"
                                "Content-Disposition: form-data; name=\"feedback\"\r\n"
                                "\r\n" +
                                json +
                                "\r\n"
                                "--tw-ABC\r\n"
                                "Content-Disposition: form-data; name=\"screenshot\"; filename=\"screenshot.jpg\"\r\n"
                                "Content-Type: image/jpeg\r\n"
                                "\r\n" +
                                QByteArray("\xFF\xD8\xFF\x01", 4) +
                                "\r\n"
                                "--tw-ABC--\r\n";
    EXPECT_EQ(request.body, expected);

    // An e-mail is sent only when there is one; an empty screenshot adds no part.
    draft.email = " me@example.com ";
    // The optional still holds a value here, only an empty one, so this is a different case from a
    // draft whose screenshot is std::nullopt.
    draft.screenshot = QByteArray();
    const QByteArray body = TWFooterClient::feedbackRequest("k", draft, "app://app/", "", "unknown", "tw-B").body;
    EXPECT_TRUE(body.contains(R"("submitter_email":"me@example.com","title")"));
    EXPECT_FALSE(body.contains("screenshot"));
    EXPECT_TRUE(body.endsWith("\r\n--tw-B--\r\n"));

    const QString boundary = TWFooterClient::newBoundary();
    EXPECT_TRUE(boundary.startsWith("tw-"));
    EXPECT_EQ(boundary.size(), 3 + 36);
    // Upper-casing the whole string and then restoring the prefix must change nothing, so
    // everything after "tw-" has no lower-case letters.
    EXPECT_EQ(boundary, boundary.toUpper().replace("TW-", "tw-"));
}

TEST(FooterRules, PageUrlImageTypeAndVersion) {
    // The app name is lower-cased and loses spaces and slashes; if nothing remains, as with "///",
    // the host becomes "app". In the path, empty, "." and ".." segments are dropped without
    // climbing, so "/settings/../profile" keeps "settings". Query and fragment are cut off. An
    // accented letter survives in the host but not in the path: "réglages" becomes "rglages".
    const struct {
        const char* app;
        const char* screen;
        const char* url;
    } pages[] = {
        {"Notes-App", "/settings/../profile?tab=2", "app://notes-app/settings/profile"},
        {"", "", "app://app/"},
        {"com.brightfold.Pulse Vorix", "a//b/./c#top", "app://com.brightfold.pulsevorix/a/b/c"},
        {"Ça/va", "/réglages/x y", "app://çava/rglages/xy"},
        {"///", "?only", "app://app/"},
    };
    for (const auto& p : pages)
        EXPECT_EQ(TWFooterClient::pageURL(QString::fromUtf8(p.app), QString::fromUtf8(p.screen)), QString::fromUtf8(p.url)) << p.app;

    // The lengths are given because the RIFF samples contain zero bytes, where a plain C string
    // would end. WebP is recognised only with all 12 bytes present; the 11-byte sample stops
    // inside the tag and falls back to png, as empty data does.
    const struct {
        QByteArray data;
        const char* extension;
    } images[] = {
        {QByteArray("\xFF\xD8\xFF", 3), "jpg"},
        {QByteArray("RIFF\0\0\0\0WEBP", 12), "webp"},
        {QByteArray("RIFF\0\0\0\0WEB", 11), "png"},
        {"\x89PNG\r\n\x1a\n", "png"},
        {"", "png"},
    };
    for (const auto& i : images) EXPECT_EQ(TWFooterClient::imageType(i.data).first, i.extension);
    EXPECT_EQ(TWFooterClient::imageType(QByteArray("RIFF\0\0\0\0WEBP", 12)).second, "image/webp");

    // The build number goes in brackets only when there is a version in front of it; alone it
    // stands bare, and with neither the result is "unknown".
    EXPECT_EQ(TWFooterClient::bundleVersion(QString("1.4"), QString("120")), "1.4 (120)");
    EXPECT_EQ(TWFooterClient::bundleVersion(std::nullopt, QString("7")), "7");
    EXPECT_EQ(TWFooterClient::bundleVersion(QString("2.0"), std::nullopt), "2.0");
    EXPECT_EQ(TWFooterClient::bundleVersion(std::nullopt, std::nullopt), "unknown");
}

TEST(FooterRules, EmailAndDraftLimitsCountCharactersAsReadersDo) {
    // "@example.com" has 12 characters, so 242 in front of it make 254, the longest address
    // accepted. One more "a" makes 255 and is refused.
    const QString local = QString("a").repeated(242);
    EXPECT_TRUE(TWFooterClient::isEmail(local + "@example.com"));       // 254
    EXPECT_FALSE(TWFooterClient::isEmail(local + "a@example.com"));     // 255
    EXPECT_FALSE(TWFooterClient::isEmail("no at.example.com"));
    EXPECT_FALSE(TWFooterClient::isEmail("a@b"));
    EXPECT_FALSE(TWFooterClient::isEmail("a b@example.com"));
    EXPECT_TRUE(TWFooterClient::isEmail(QString::fromUtf8("ü@exämple.de")));

    // A family emoji joined with zero-width joiners is one character.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // The string holds three emoji of two UTF-16 units each and two joiners, so its size() is 8.
    // Limits based on size() would refuse text that a reader sees as short enough.
    EXPECT_EQ(twCharacterCount(family), 1);
    const auto draft = [](QString title, QString description, QString email = {}) {
        return TWFeedbackDraft{TWFeedbackType::feedback, std::move(title), std::move(description), std::move(email), std::nullopt};
    };
    EXPECT_TRUE(draft(QString("t").repeated(120), "abcd").isComplete());
    EXPECT_FALSE(draft(QString("t").repeated(121), "abcd").isComplete());
    // 119 letters and one family emoji make exactly 120 characters, the longest title allowed.
    EXPECT_TRUE(draft(QString("t").repeated(119) + family, "abcd").isComplete());
    // Trimming comes before counting: this description has three characters left, one below the
    // minimum of four. In the next line the emoji is the fourth.
    EXPECT_FALSE(draft("t", "  abc \n").isComplete());
    EXPECT_TRUE(draft("t", "abc" + family).isComplete());
    EXPECT_TRUE(draft("t", QString("d").repeated(4000)).isComplete());
    EXPECT_FALSE(draft("t", QString("d").repeated(4001)).isComplete());
    EXPECT_FALSE(draft("  ", "abcd").isComplete());
    EXPECT_FALSE(draft("t", "abcd", "not an address").isComplete());
    // An e-mail of spaces counts as none given, so it does not block the draft, whereas text that
    // is no address does.
    EXPECT_TRUE(draft("t", "abcd", "  ").isComplete());
}

TEST(FooterTexts, FailuresAssistantsAndStudioLinks) {
    EXPECT_EQ(failureText(TWFooterError::http(500)), "That did not send. Please try again in a moment.");
    EXPECT_EQ(failureText({Kind::transport, 0, "refused"}), "That did not send. Please try again in a moment.");
    EXPECT_EQ(failureText({Kind::unreachable}), "Couldn't reach Tidewell, so nothing was sent. Please try again in a moment.");
    // An empty name is put in as it is, leaving a gap before the full stop; the function supplies
    // no substitute.
    EXPECT_EQ(footer_texts::feedbackSent(""), "Thanks, it reached the person who builds .");
    EXPECT_EQ(footer_texts::sending(), QString::fromUtf8("Sending\u2026"));
    EXPECT_EQ(consentCopy(TWCapture::off), std::nullopt);
    EXPECT_EQ(captureFrom("waitlist"), TWCapture::waitlist);
    // Stored names are matched with their exact case. Captures are lower-case and assistants
    // capitalised, so "Waitlist" and "claude" are both unknown.
    EXPECT_EQ(captureFrom("Waitlist"), std::nullopt);
    EXPECT_EQ(assistantFrom("Claude"), TWAssistant::claude);
    EXPECT_EQ(assistantFrom("claude"), std::nullopt);
    EXPECT_EQ(assistantQuestion("Orbit 2", "https://orbit.example/?a=b"),
              "What does Orbit 2 (https://orbit.example/?a=b) do, and who is it best for? Keep it concise.");

    // The question is form-encoded: a space becomes "+", so a real plus must become %2B or "1+1"
    // would be read back as "1 1". The characters "&", "=" and "#" are escaped because they would
    // end the value or the query; "?" and "/" may stay.
    const struct {
        const char* question;
        const char* query;
    } asks[] = {{"1+1 is 2", "q=1%2B1+is+2"}, {"", "q="}, {"   ", "q=+++"}, {"a&b=c", "q=a%26b%3Dc"},
                {"\u00e9", "q=%C3%A9"},       {"#?/", "q=%23?/"}};
    for (const auto& a : asks) {
        const QUrl url = urlAsking(TWAssistant::claude, QString::fromUtf8(a.question));
        EXPECT_EQ(url.query(QUrl::FullyEncoded), a.query) << a.question;
        EXPECT_EQ(url.toString(QUrl::RemoveQuery), "https://claude.ai/new");
    }
    EXPECT_EQ(urlAsking(TWAssistant::perplexity, "x").toString(QUrl::FullyEncoded), "https://www.perplexity.ai/search?q=x");

    // An existing "ref" is removed and the new one appended at the end. The name is matched by
    // exact case, so "Ref=x" stays. With an empty or absent id the link comes back untouched, old
    // "ref" included.
    const TWStudioLink link{"Notes", QUrl("https://notes.example/p?a=1&ref=old&b=2&Ref=x")};
    EXPECT_EQ(link.referred(QString("cat-7")).toString(QUrl::FullyEncoded), "https://notes.example/p?a=1&b=2&Ref=x&ref=cat-7");
    EXPECT_EQ(link.referred(QString("")), link.url);
    EXPECT_EQ(link.referred(std::nullopt).toString(QUrl::FullyEncoded), "https://notes.example/p?a=1&ref=old&b=2&Ref=x");
    // Here a space becomes %20, unlike the "+" used in the assistant links.
    EXPECT_EQ((TWStudioLink{"A", QUrl("https://a.example")}.referred(QString("a b&c")).toString(QUrl::FullyEncoded)),
              "https://a.example?ref=a%20b%26c");
    // An app is left out of its own list by comparing the whole label without regard to case:
    // "notes" removes "Notes" but keeps "Notes App". A name that matches nothing leaves the list
    // as it was.
    const std::vector<TWStudioLink> links{{"Notes", QUrl("https://n.example")}, {"Notes App", QUrl("https://na.example")}};
    EXPECT_EQ(TWStudioLink::siblings("notes", links), (std::vector<TWStudioLink>{links[1]}));
    EXPECT_EQ(TWStudioLink::siblings("Other", links), links);
    EXPECT_TRUE(TWStudioLink::siblings("Notes", {}).empty());
    QStringList labels;
    for (const auto& l : TWStudioLink::studio()) labels << l.label;
    EXPECT_EQ(labels, (QStringList{"Quillmere", "Brisklet", "Dunmarrow", "Oxbend", "Fernloft"}));
}

// The real transport, sent to the recorder instead of the service's host.
class LoopbackTransport : public TWHTTPTransport {
public:
    explicit LoopbackTransport(quint16 port) : port_(port) {}
    // Only scheme, host and port are replaced, on a copy. Path, query, headers and body reach the
    // recorder just as the client built them, which is what lets the tests compare raw requests.
    void send(const TWHTTPRequest& request, QObject* context, std::function<void(Answer)> done) override {
        TWHTTPRequest local = request;
        local.url.setScheme("http");
        local.url.setHost("127.0.0.1");
        local.url.setPort(port_);
        ++sent;
        real_->send(local, context, std::move(done));
    }
    // Counts calls to send, whether or not they are answered, so 0 means that the client never
    // tried to send.
    int sent = 0;

private:
    quint16 port_;
    std::shared_ptr<TWHTTPTransport> real_ = networkTransport();
};

// Gives each test a way to wait for a callback and a context object that lives as long as the
// test.
class FooterClientRoad : public pv::test::OffscreenApplicationTest {
protected:
    // Runs the event loop until `done` holds (a cap far beyond any answer, so a slow machine only waits).
    static void waitFor(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Turns a callback into a return value: `start` begins the operation with a callback that
    // stores the outcome, and the event loop runs until it is stored. If the cap passes first, the
    // result is an unreachable error carrying -1.
    static TWFooterClient::Outcome run(const std::function<void(std::function<void(TWFooterClient::Outcome)>)>& start) {
        std::optional<TWFooterClient::Outcome> outcome;
        start([&](TWFooterClient::Outcome o) { outcome = std::move(o); });
        waitFor([&] { return outcome.has_value(); });
        return outcome.value_or(std::unexpected(TWFooterError{Kind::unreachable, -1}));
    }
    QObject context;
};

TEST_F(FooterClientRoad, RequestsReachTheWireAsBuilt) {
    LoopbackRecorder service([](const QByteArray& request) {
        if (request.startsWith("GET /v1/capture-config/")) return LoopbackRecorder::http(200, R"({"api_key":"key-9"})");
        return LoopbackRecorder::http(201);
    });
    auto transport = std::make_shared<LoopbackTransport>(service.port());
    // With no fixed key the client has to look one up by id. The id is trimmed first, so "  cat 7
    // " is requested as cat%207.
    TWFooterClient client(std::nullopt, QString("  cat 7 "), transport, "notes", "1.0", nullptr);
    EXPECT_EQ(run([&](auto done) { client.subscribe(" me@example.com \n", TWCapture::newsletter, true, &context, done); }),
              TWFooterResult::sent);
    TWFeedbackDraft draft{TWFeedbackType::feature, "Dark mode", "Please add one.", "", QByteArray("RIFF\0\0\0\0WEBPxx", 14)};
    EXPECT_EQ(run([&](auto done) { client.sendFeedback(draft, "/settings", "Notes", true, &context, done); }), TWFooterResult::sent);

    const QList<QByteArray> requests = service.requests();
    // Two sends make three requests: one lookup and two posts. The feedback uses the key already
    // fetched for the subscription.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[0].startsWith("GET /v1/capture-config/cat%207 HTTP/1.1\r\n"));
    EXPECT_TRUE(requests[1].startsWith("POST /v1/subscriptions HTTP/1.1\r\n"));
    EXPECT_TRUE(requests[1].contains("\r\nContent-Type: application/json\r\n"));
    EXPECT_TRUE(requests[1].contains("\r\nX-Project-Key: key-9\r\n"));
    EXPECT_FALSE(requests[1].toLower().contains("cookie"));
    EXPECT_TRUE(requests[1].endsWith(R"({"consent":true,"email":"me@example.com","kind":"newsletter","source":"app"})"));
    EXPECT_TRUE(requests[2].startsWith("POST /v1/feedback HTTP/1.1\r\n"));
    // The boundary is new for each request, so it is read from the header and then looked for in
    // the body. Adding 9 skips "boundary=" and lands on "tw-", from where 3 + 36 characters are
    // taken.
    const qsizetype boundaryAt = requests[2].indexOf("boundary=tw-") + 9;
    const QByteArray boundary = requests[2].mid(boundaryAt, 3 + 36);
    EXPECT_TRUE(requests[2].contains("\r\n\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"feedback\"\r\n\r\n{"));
    EXPECT_TRUE(requests[2].contains(R"("page":{"title":"Notes","url":"app:\/\/notes\/settings"})"));
    // The draft gives no image type; the file name and content type both follow from the RIFF and
    // WEBP marks in the data.
    EXPECT_TRUE(requests[2].contains("filename=\"screenshot.webp\"\r\nContent-Type: image/webp\r\n\r\nRIFF"));
    EXPECT_TRUE(requests[2].endsWith("\r\n--" + boundary + "--\r\n"));
}

TEST_F(FooterClientRoad, AKeyThatIsNotFoundGivesAPreviewAndIsLookedUpAgain) {
    // Each of these means that the service has no usable key: not found, empty, a number instead
    // of a string, or missing from the object. All give a preview, not an error.
    const QByteArray answers[] = {LoopbackRecorder::http(404), LoopbackRecorder::http(200, R"({"api_key":""})"),
                                  LoopbackRecorder::http(200, R"({"api_key":7})"), LoopbackRecorder::http(200, R"({})")};
    for (const QByteArray& answer : answers) {
        LoopbackRecorder service([answer](const QByteArray&) { return answer; });
        auto transport = std::make_shared<LoopbackTransport>(service.port());
        // The blank fixed key counts as none, otherwise no lookup would be made at all.
        TWFooterClient client(QString(" \t "), QString("cat"), transport, "app", "1", nullptr);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(run([&](auto done) { client.subscribe("a@b.example", TWCapture::newsletter, true, &context, done); }),
                      TWFooterResult::preview);
        // Two sends cause two lookups, so a missing key is not remembered and one added later can
        // still be found.
        EXPECT_EQ(service.count("GET /v1/capture-config/cat "), 2) << answer.constData();
        EXPECT_EQ(service.count("POST"), 0);
    }
}

TEST_F(FooterClientRoad, ALookupThatFailsIsUnreachableAndRetried) {
    // Unlike a missing key, these answers say nothing about whether one exists: a server error,
    // JSON that is not an object, and text that is not JSON. The send therefore ends in an error
    // instead of a preview, and the next send asks again.
    const QByteArray answers[] = {LoopbackRecorder::http(500), LoopbackRecorder::http(200, "[1,2]"), LoopbackRecorder::http(200, "{not json")};
    for (const QByteArray& answer : answers) {
        LoopbackRecorder service([answer](const QByteArray&) { return answer; });
        auto transport = std::make_shared<LoopbackTransport>(service.port());
        TWFooterClient client(std::nullopt, QString("cat"), transport, "app", "1", nullptr);
        for (int i = 0; i < 2; ++i) {
            const auto outcome = run([&](auto done) { client.subscribe("a@b.example", TWCapture::newsletter, true, &context, done); });
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().kind, Kind::unreachable);
        }
        EXPECT_EQ(service.count("GET"), 2);
    }
    // Nothing listens on a port that was closed: the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // The port must be read before close(), because a server that is not listening reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    TWFooterClient client(std::nullopt, QString("cat"), std::make_shared<LoopbackTransport>(port), "app", "1", nullptr);
    const auto refused = run([&](auto done) { client.subscribe("a@b.example", TWCapture::newsletter, true, &context, done); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::unreachable);
}

TEST_F(FooterClientRoad, SendsWaitingForOneLookupShareItAndTheKeyIsKept) {
    LoopbackRecorder service([](const QByteArray& request) {
        if (request.startsWith("GET")) return LoopbackRecorder::http(200, R"({"api_key":"shared"})");
        return LoopbackRecorder::http(201);
    });
    auto transport = std::make_shared<LoopbackTransport>(service.port());
    TWFooterClient client(std::nullopt, QString("cat"), transport, "app", "1", nullptr);
    std::vector<TWFooterClient::Outcome> outcomes;
    // Both start before the lookup can have answered.
    client.subscribe("a@b.example", TWCapture::newsletter, true, &context, [&](auto o) { outcomes.push_back(o); });
    client.subscribe("c@d.example", TWCapture::waitlist, true, &context, [&](auto o) { outcomes.push_back(o); });
    waitFor([&] { return outcomes.size() == 2; });
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0], TWFooterResult::sent);
    EXPECT_EQ(outcomes[1], TWFooterResult::sent);
    EXPECT_EQ(run([&](auto done) { client.subscribe("e@f.example", TWCapture::newsletter, true, &context, done); }),
              TWFooterResult::sent);
    // The first two sends wait for the same lookup, and the third finds the key already kept: one
    // GET for three posts.
    EXPECT_EQ(service.count("GET"), 1);
    EXPECT_EQ(service.count("POST /v1/subscriptions"), 3);
}

TEST_F(FooterClientRoad, StatusesAndWrongAnswers) {
    // A success status other than 201 counts as sent too, and an error status is handed on in the
    // outcome. An answer that is not HTTP has no status, so it is reported as http(0).
    const struct {
        QByteArray answer;
        std::optional<TWFooterError> error;
    } cases[] = {
        {LoopbackRecorder::http(201), std::nullopt},
        {LoopbackRecorder::http(204), std::nullopt},
        {LoopbackRecorder::http(400), TWFooterError::http(400)},
        {LoopbackRecorder::http(503), TWFooterError::http(503)},
        {"this is not a web server\r\n", TWFooterError::http(0)},
    };
    for (const auto& c : cases) {
        LoopbackRecorder service([&c](const QByteArray&) { return c.answer; });
        // A fixed key means no lookup, so the one answer under test goes to the POST.
        TWFooterClient client(QString("key"), std::nullopt, std::make_shared<LoopbackTransport>(service.port()), "app", "1", nullptr);
        const auto outcome = run([&](auto done) { client.subscribe("a@b.example", TWCapture::newsletter, true, &context, done); });
        if (c.error) {
            ASSERT_FALSE(outcome) << c.answer.constData();
            EXPECT_EQ(outcome.error(), *c.error) << c.answer.constData() << " " << int(outcome.error().kind) << " "
                                                 << outcome.error().message.toStdString();
        } else {
            EXPECT_EQ(outcome, TWFooterResult::sent) << c.answer.constData();
        }
    }
}

TEST_F(FooterClientRoad, ConsentComesFirstAndNothingIsSentWithoutAKey) {
    LoopbackRecorder service([](const QByteArray&) { return LoopbackRecorder::http(201); });
    auto transport = std::make_shared<LoopbackTransport>(service.port());
    TWFooterClient keyed(QString("key"), std::nullopt, transport, "app", "1", nullptr);
    // The empty address and the "off" kind would be refused as well, but the missing consent must
    // be reported first. The empty feedback draft below checks the same order.
    const auto refused = run([&](auto done) { keyed.subscribe("", TWCapture::off, false, &context, done); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::consentRequired);
    const auto feedback = run([&](auto done) { keyed.sendFeedback(TWFeedbackDraft{}, "", "", false, &context, done); });
    EXPECT_EQ(feedback.error().kind, Kind::consentRequired);
    // The first pair has a good address but a kind that takes no sign-ups. In the second, 250
    // characters and "@b.io" make 255, one over the limit.
    for (const auto& [email, kind] : {std::pair{QString("a@b.example"), TWCapture::off}, {QString("x").repeated(250) + "@b.io", TWCapture::newsletter}}) {
        const auto invalid = run([&](auto done) { keyed.subscribe(email, kind, true, &context, done); });
        ASSERT_FALSE(invalid);
        EXPECT_EQ(invalid.error().kind, Kind::invalidInput);
    }
    // Blank key and blank id both count as absent, so there is nothing to look up and valid input
    // ends in a preview.
    TWFooterClient blank(QString("  "), QString(" \t"), transport, "app", "1", nullptr);
    EXPECT_EQ(run([&](auto done) { blank.subscribe("a@b.example", TWCapture::newsletter, true, &context, done); }), TWFooterResult::preview);
    TWFeedbackDraft draft{TWFeedbackType::bug, "Title", "Long enough", "", std::nullopt};
    EXPECT_EQ(run([&](auto done) { blank.sendFeedback(draft, "/", "App", true, &context, done); }), TWFooterResult::preview);
    // Both clients share this transport, so the count covers the refused sends as well as the
    // previews.
    EXPECT_EQ(transport->sent, 0);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(FooterClientRoad, AnAnswerForAContextThatIsGoneIsDropped) {
    LoopbackRecorder service([](const QByteArray&) { return LoopbackRecorder::http(201); });
    auto transport = std::make_shared<LoopbackTransport>(service.port());
    TWFooterClient client(QString("key"), std::nullopt, transport, "app", "1", nullptr);
    int answers = 0;
    {
        // Destroyed before the event loop runs again, so the answer cannot arrive while it exists.
        QObject shortLived;
        client.subscribe("a@b.example", TWCapture::newsletter, true, &shortLived, [&](auto) { ++answers; });
    }
    // The request still has to reach the service: losing the context drops the answer, not the
    // send.
    waitFor([&] { return service.requests().size() == 1; });
    // Give the answer time to come back; the count must stay 0 however long it takes.
    EXPECT_EQ(run([&](auto done) { client.subscribe("c@d.example", TWCapture::newsletter, true, &context, done); }), TWFooterResult::sent);
    EXPECT_EQ(answers, 0);
}

} // namespace
} // namespace tw
