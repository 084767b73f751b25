/*
 * Checks newsletter and waitlist sign-ups and feedback locally, then posts them to an HTTP
 * service. Both subscribe and sendFeedback test consent first and input second, then ask
 * projectKeyForSend for a key; with a key, judge sends the request and turns the HTTP status into
 * an outcome, and without one the outcome is a preview and nothing is posted. Sends that need a
 * key at the same time share one lookup through resolved_. The request builders are separate from
 * this flow and work from their arguments alone. Callbacks may run before the call returns, and an
 * outcome is dropped once its context object is gone.
 */
#include "footer/tw_footer_client.hpp"

#include "footer/tw_footer_texts.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>
#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>

namespace tw {

namespace {

icu::UnicodeString unicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

// The service's JSON: compact, keys in ascending order (QJsonObject keeps them so), "/" written as "\/".
// A "/" can only stand inside a string, so escaping every one is safe.
QByteArray serviceJson(const QJsonObject& object) {
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    json.replace("/", "\\/");
    return json;
}

QUrl under(const QString& path) {
    QUrl url = TWFooterClient::api();
    QString base = url.path();
    // The service address has no path of its own, so the base becomes "/" and "v1/feedback" ends
    // up as "/v1/feedback".
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    url.setPath(base + path);
    return url;
}

void deliver(const QPointer<QObject>& context, const std::function<void(TWFooterClient::Outcome)>& done,
             TWFooterClient::Outcome outcome) {
    // The QPointer turns null when the context is destroyed, so the callback cannot touch a
    // deleted object. A context that was null from the start gets no answer at all.
    if (context) done(std::move(outcome));
}

} // namespace

QString rawValue(TWCapture capture) {
    switch (capture) {
    case TWCapture::newsletter: return QStringLiteral("newsletter");
    case TWCapture::waitlist: return QStringLiteral("waitlist");
    case TWCapture::off: return QStringLiteral("off");
    }
    // Reached only by a value outside the enum; the empty string matches no real capture in
    // captureFrom.
    return {};
}

// The match is exact and case-sensitive: "waitlist" is found, "Waitlist" gives nullopt.
std::optional<TWCapture> captureFrom(const QString& raw) {
    for (const TWCapture c : allCaptures())
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

const std::vector<TWCapture>& allCaptures() {
    static const std::vector<TWCapture> all{TWCapture::newsletter, TWCapture::waitlist, TWCapture::off};
    return all;
}

std::optional<QString> consentCopy(TWCapture capture) {
    switch (capture) {
    case TWCapture::newsletter: return footer_texts::newsletterConsent();
    case TWCapture::waitlist: return footer_texts::waitlistConsent();
    case TWCapture::off: return std::nullopt;
    }
    return std::nullopt;
}

QString rawValue(TWFeedbackType type) {
    switch (type) {
    case TWFeedbackType::bug: return QStringLiteral("bug");
    case TWFeedbackType::feature: return QStringLiteral("feature");
    case TWFeedbackType::feedback: return QStringLiteral("feedback");
    }
    return {};
}

QString label(TWFeedbackType type) {
    switch (type) {
    case TWFeedbackType::bug: return footer_texts::bugLabel();
    case TWFeedbackType::feature: return footer_texts::featureLabel();
    case TWFeedbackType::feedback: return footer_texts::feedbackLabel();
    }
    return {};
}

const std::vector<TWFeedbackType>& allFeedbackTypes() {
    static const std::vector<TWFeedbackType> all{TWFeedbackType::bug, TWFeedbackType::feature, TWFeedbackType::feedback};
    return all;
}

QString twTrimmed(const QString& text) {
    qsizetype start = 0, end = text.size();
    // Testing single UTF-16 units is enough, because no white space character lies outside the
    // Basic Multilingual Plane and a surrogate half is never white space.
    const auto space = [&](qsizetype i) { return u_isUWhiteSpace(text.at(i).unicode()); };
    while (start < end && space(start)) ++start;
    while (end > start && space(end - 1)) --end;
    return text.mid(start, end - start);
}

QString twTrimmedHorizontal(const QString& text) {
    qsizetype start = 0, end = text.size();
    // Unlike twTrimmed, this strips only tabs and space separators, so a line break at either end
    // stays and also shields any spaces behind it.
    const auto space = [&](qsizetype i) { return text.at(i) == u'\t' || text.at(i).category() == QChar::Separator_Space; };
    while (start < end && space(start)) ++start;
    while (end > start && space(end - 1)) --end;
    return text.mid(start, end - start);
}

// Counts what a reader sees as characters, so an "e" followed by a combining accent is 1, not 2.
// The root locale keeps the result independent of the user's language. If ICU cannot create the
// iterator, the count falls back to UTF-16 units, which may be higher.
qsizetype twCharacterCount(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> graphemes(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return text.size();
    const icu::UnicodeString u = unicode(text);
    // The iterator refers to this string instead of copying it, so u has to stay alive until the
    // loop ends.
    graphemes->setText(u);
    qsizetype count = 0;
    // first() moves to the start of the text, and each later boundary closes one character; empty
    // text has no later boundary and counts 0.
    for (int32_t at = graphemes->first(); graphemes->next() != icu::BreakIterator::DONE;) {
        (void)at;
        ++count;
    }
    return count;
}

// Lengths are taken after trimming, so padding neither helps nor hurts: a description of "  ok  "
// counts 2 and is too short. The e-mail may be blank, but if present it has to pass isEmail.
// feedbackRequest trims the same three fields again, so what is sent is what was measured here.
bool TWFeedbackDraft::isComplete() const {
    const qsizetype t = twCharacterCount(twTrimmed(title));
    const qsizetype d = twCharacterCount(twTrimmed(description));
    const QString e = twTrimmed(email);
    return t >= 1 && t <= 120 && d >= 4 && d <= 4000 && (e.isEmpty() || TWFooterClient::isEmail(e));
}

// Only a failed key lookup has the "unreachable" text; a transport error while posting carries
// another kind and gets the general one.
QString failureText(const TWFooterError& error) {
    return error.kind == TWFooterError::Kind::unreachable ? footer_texts::unreachable() : footer_texts::failed();
}

QUrl TWFooterClient::api() { return QUrl(QStringLiteral("https://api.tidewell.example")); }

QUrl TWFooterClient::privacyURL() { return QUrl(QStringLiteral("https://tidewell.example/privacy")); }

// One key lookup, shared by every send that waits for it.
struct TWFooterClient::Lookup {
    bool finished = false;
    KeyOutcome outcome;
    std::vector<std::pair<QPointer<QObject>, std::function<void(KeyOutcome)>>> waiters;
};

TWFooterClient::TWFooterClient(std::optional<QString> projectKey, std::optional<QString> catalogId,
                               std::shared_ptr<TWHTTPTransport> transport, QString appIdentifier, QString clientVersion,
                               QObject* parent)
    : QObject(parent), transport_(std::move(transport)), appIdentifier_(std::move(appIdentifier)),
      clientVersion_(std::move(clientVersion)) {
    // A blank key or id is stored as absent, so a project key of spaces falls through to the
    // catalog lookup instead of being sent as a header.
    const auto kept = [](const std::optional<QString>& text) -> std::optional<QString> {
        if (!text) return std::nullopt;
        const QString trimmed = twTrimmedHorizontal(*text);
        return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    };
    projectKey_ = kept(projectKey);
    catalogId_ = kept(catalogId);
}

// Answers in one of three ways: a key, an empty optional when there is none, or an error when the
// lookup failed. A configured key wins over the catalog id and causes no request. The answer can
// come before this returns, so callers must have their own state ready first.
void TWFooterClient::projectKeyForSend(QObject* context, std::function<void(KeyOutcome)> done) {
    if (projectKey_) return done(projectKey_);
    if (!catalogId_) return done(std::nullopt);
    if (resolved_ && resolved_->finished) return done(resolved_->outcome); // a key found before
    const bool start = !resolved_;
    if (start) resolved_ = std::make_shared<Lookup>();
    std::shared_ptr<Lookup> lookup = resolved_;
    // The waiter is added before the request is built, so a lookup that fails at once still
    // reaches it. Later callers only join the list; the first one starts the request.
    lookup->waiters.emplace_back(context, std::move(done));
    if (!start) return;

    // Runs once per lookup. It updates the shared state before calling anyone, so a send started
    // from inside a callback either gets the found key at once or begins a fresh lookup.
    const auto finish = [this, lookup](KeyOutcome outcome) {
        lookup->finished = true;
        lookup->outcome = outcome;
        // A lookup that found no key is forgotten, so the next send asks again; only the lookup still
        // current is cleared, never one started later.
        if ((!outcome || !*outcome) && resolved_ == lookup) resolved_.reset();
        // Moving the list out means a lookup kept for its key does not hold on to old callbacks
        // and what they captured.
        auto waiters = std::move(lookup->waiters);
        for (auto& [who, callback] : waiters)
            if (who) callback(outcome);
    };
    const std::optional<TWHTTPRequest> request = captureConfigRequest(*catalogId_);
    if (!request) return finish(std::nullopt);
    transport_->send(*request, this, [finish](TWHTTPTransport::Answer answer) {
        if (!answer) return finish(std::unexpected(TWFooterError{TWFooterError::Kind::unreachable}));
        // Every failure of the lookup reaches senders as "unreachable".
        const auto& response = *answer;
        // A 404 is let through here because it means the catalog has no key, which leads to a
        // preview and not to an error.
        if (!response.status || (*response.status != 404 && (*response.status < 200 || *response.status > 299)))
            return finish(std::unexpected(TWFooterError{TWFooterError::Kind::unreachable}));
        if (*response.status == 404) return finish(std::nullopt);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return finish(std::unexpected(TWFooterError{TWFooterError::Kind::unreachable}));
        const QJsonValue key = document.object().value(QStringLiteral("api_key"));
        // A valid object whose "api_key" is missing, empty or not a string also counts as no key,
        // while a body that is not a JSON object is an error.
        if (!key.isString() || key.toString().isEmpty()) return finish(std::nullopt);
        finish(key.toString());
    });
}

// Only the status decides: 200 to 299 is sent, anything else, redirects included, is an HTTP error
// with that status, and an answer without a status is reported as 0. The response body is not
// read. A transport failure keeps its underlying error.
void TWFooterClient::judge(const TWHTTPRequest& request, QObject* context, std::function<void(Outcome)> done) {
    transport_->send(request, context, [done = std::move(done)](TWHTTPTransport::Answer answer) {
        if (!answer) return done(std::unexpected(TWFooterError{TWFooterError::Kind::transport, 0, answer.error()}));
        if (!answer->status) return done(std::unexpected(TWFooterError::http(0)));
        if (*answer->status < 200 || *answer->status > 299) return done(std::unexpected(TWFooterError::http(*answer->status)));
        done(TWFooterResult::sent);
    });
}

void TWFooterClient::subscribe(const QString& email, TWCapture kind, bool consent, QObject* context, std::function<void(Outcome)> done) {
    const QPointer<QObject> who(context);
    if (!consent) return deliver(who, done, std::unexpected(TWFooterError{TWFooterError::Kind::consentRequired}));
    const QString trimmed = twTrimmed(email);
    // Off is not something to subscribe to, so it is refused like a malformed address, before any
    // key lookup.
    if (kind == TWCapture::off || !isEmail(trimmed))
        return deliver(who, done, std::unexpected(TWFooterError{TWFooterError::Kind::invalidInput}));
    projectKeyForSend(context, [this, who, done, trimmed, kind](KeyOutcome key) {
        if (!key) return deliver(who, done, std::unexpected(key.error()));
        if (!*key) return deliver(who, done, TWFooterResult::preview);
        if (who) judge(subscriptionRequest(**key, trimmed, kind), who, done);
    });
}

void TWFooterClient::sendFeedback(const TWFeedbackDraft& draft, const QString& screen, const QString& title, bool consent,
                                  QObject* context, std::function<void(Outcome)> done) {
    const QPointer<QObject> who(context);
    if (!consent) return deliver(who, done, std::unexpected(TWFooterError{TWFooterError::Kind::consentRequired}));
    if (!draft.isComplete()) return deliver(who, done, std::unexpected(TWFooterError{TWFooterError::Kind::invalidInput}));
    // The draft, screen and title are captured by value, so edits made while the key is being
    // looked up do not change what is sent.
    projectKeyForSend(context, [this, who, done, draft, screen, title](KeyOutcome key) {
        if (!key) return deliver(who, done, std::unexpected(key.error()));
        if (!*key) return deliver(who, done, TWFooterResult::preview);
        if (who) judge(feedbackRequest(**key, draft, pageURL(appIdentifier_, screen), title, clientVersion_, newBoundary()), who, done);
    });
}

std::optional<TWHTTPRequest> TWFooterClient::captureConfigRequest(const QString& catalogId) {
    // Letters, digits and "-._~" of ASCII stay; every other byte of the UTF-8 form is percent-encoded.
    const QByteArray encoded = catalogId.toUtf8().toPercentEncoding(QByteArray(), QByteArray());
    QUrl url = api();
    // TolerantMode takes the percent signs as existing escapes; the default mode would encode them
    // again, turning "%2F" into "%252F".
    url.setPath(QStringLiteral("/v1/capture-config/") + QString::fromLatin1(encoded), QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    return TWHTTPRequest{"GET", url, {}, {}};
}

TWHTTPRequest TWFooterClient::subscriptionRequest(const QString& key, const QString& email, TWCapture kind) {
    // Consent is written as a constant true, so callers must have checked it beforehand, as
    // subscribe does.
    QJsonObject body{{QStringLiteral("consent"), true},
                     {QStringLiteral("email"), email},
                     {QStringLiteral("kind"), rawValue(kind)},
                     {QStringLiteral("source"), QStringLiteral("app")}};
    return TWHTTPRequest{"POST",
                         under(QStringLiteral("v1/subscriptions")),
                         {{"Content-Type", "application/json"}, {"X-Project-Key", key.toUtf8()}},
                         serviceJson(body)};
}

TWHTTPRequest TWFooterClient::feedbackRequest(const QString& key, const TWFeedbackDraft& draft, const QString& pageURL,
                                              const QString& pageTitle, const QString& clientVersion, const QString& boundary) {
    QJsonObject json{{QStringLiteral("client_version"), clientVersion},
                     {QStringLiteral("description"), twTrimmed(draft.description)},
                     {QStringLiteral("page"), QJsonObject{{QStringLiteral("title"), pageTitle}, {QStringLiteral("url"), pageURL}}},
                     {QStringLiteral("source"), QStringLiteral("app")},
                     {QStringLiteral("title"), twTrimmed(draft.title)},
                     {QStringLiteral("type"), rawValue(draft.type)}};
    const QString email = twTrimmed(draft.email);
    // The field is left out when blank; an empty string is never sent as an address.
    if (!email.isEmpty()) json.insert(QStringLiteral("submitter_email"), email);
    const QByteArray b = boundary.toUtf8();
    const QByteArray crlf = "\r\n";
    QByteArray body;
    body += "--" + b + crlf;
    body += "Content-Disposition: form-data; name=\"feedback\"" + crlf;
    body += crlf;
    // The line break after each part's content belongs to the next delimiter, so it adds nothing
    // to the JSON or the image bytes.
    body += serviceJson(json) + crlf;
    if (draft.screenshot && !draft.screenshot->isEmpty()) {
        const auto [extension, type] = imageType(*draft.screenshot);
        body += "--" + b + crlf;
        body += "Content-Disposition: form-data; name=\"screenshot\"; filename=\"screenshot." + extension.toUtf8() + "\"" + crlf;
        body += "Content-Type: " + type.toUtf8() + crlf;
        body += crlf;
        body += *draft.screenshot + crlf;
    }
    // The two extra dashes mark the end of the multipart body; without them the last part would
    // look unfinished.
    body += "--" + b + "--" + crlf;
    return TWHTTPRequest{"POST",
                         under(QStringLiteral("v1/feedback")),
                         {{"Content-Type", "multipart/form-data; boundary=" + b}, {"X-Project-Key", key.toUtf8()}},
                         body};
}

QString TWFooterClient::pageURL(const QString& app, const QString& screen) {
    QString appPart;
    // Working on code points, not UTF-16 units, lets letters outside the Basic Multilingual Plane
    // be classified and kept whole.
    for (const char32_t c : app.toUcs4()) {
        const int8_t category = u_charType(UChar32(c));
        const bool letter = category >= U_UPPERCASE_LETTER && category <= U_OTHER_LETTER;
        const bool mark = category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
        const bool number = category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
        if (letter || mark || number || c == U'-' || c == U'.' || c == U'_') appPart += QString::fromUcs4(&c, 1);
    }
    appPart = appPart.toLower();
    if (appPart.isEmpty()) appPart = QStringLiteral("app");

    QString path = screen;
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) path.truncate(cut);
    QString kept;
    for (const QChar c : path)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' ||
            c == u'_' || c == u'/')
            kept += c;
    QStringList segments;
    // Dot segments are checked after the character filter, so ". ." which the filter has reduced
    // to ".." is caught too.
    for (const QString& segment : kept.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (segment != QLatin1String(".") && segment != QLatin1String("..")) segments << segment;
    return QStringLiteral("app://") + appPart + QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

// Judges by the leading bytes, not by a file name. WebP needs all 12 bytes, since its second
// marker starts at offset 8 after a four-byte size. Whatever is not recognised is labelled PNG.
std::pair<QString, QString> TWFooterClient::imageType(const QByteArray& data) {
    const QByteArray head = data.left(12);
    if (head.startsWith("\xFF\xD8\xFF")) return {QStringLiteral("jpg"), QStringLiteral("image/jpeg")};
    if (head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return {QStringLiteral("webp"), QStringLiteral("image/webp")};
    return {QStringLiteral("png"), QStringLiteral("image/png")};
}

bool TWFooterClient::isEmail(const QString& text) {
    if (twCharacterCount(text) > 254) return false;
    UErrorCode status = U_ZERO_ERROR;
    static const icu::UnicodeString pattern(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$");
    icu::RegexMatcher matcher(pattern, unicode(text), 0, status);
    return U_SUCCESS(status) && matcher.matches(status) && U_SUCCESS(status);
}

// "1.4" and "212" give "1.4 (212)"; with one of them missing, the other stands alone.
QString TWFooterClient::bundleVersion(const std::optional<QString>& shortVersion, const std::optional<QString>& build) {
    if (shortVersion && build) return *shortVersion + QStringLiteral(" (") + *build + QLatin1Char(')');
    if (shortVersion) return *shortVersion;
    if (build) return *build;
    return QStringLiteral("unknown");
}

QString TWFooterClient::hostIdentifier() {
    const QString name = QGuiApplication::desktopFileName();
    return name.isEmpty() ? QStringLiteral("app") : name;
}

QString TWFooterClient::hostVersion() {
    const QString version = QCoreApplication::applicationVersion();
    // Qt offers a single version string, so no build number is passed and the form with brackets
    // does not arise here.
    return bundleVersion(version.isEmpty() ? std::nullopt : std::optional(version), std::nullopt);
}

QString TWFooterClient::newBoundary() {
    // A fresh random UUID makes it very unlikely that the boundary also occurs inside the JSON or
    // the screenshot, which would split the body in the wrong place.
    return QStringLiteral("tw-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace tw
