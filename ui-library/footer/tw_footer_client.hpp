#pragma once

// The kit's client of the maker's feedback and subscription service (Tidewell). It checks what it is
// given, finds the project key that authorises requests (given, or looked up once from a catalog id and
// shared by every send waiting for it), builds the service's three requests, and reports each outcome as
// a result or an error. Without a project key it sends nothing and answers "preview".
//
// It lives on the GUI thread: answers arrive there through the transport, and an answer whose context
// object is gone is dropped.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

enum class TWCapture { newsletter, waitlist, off };
QString rawValue(TWCapture capture);
std::optional<TWCapture> captureFrom(const QString& raw);
const std::vector<TWCapture>& allCaptures();
// The consent sentence of a sign-up kind; none for `off`.
std::optional<QString> consentCopy(TWCapture capture);

enum class TWFeedbackType { bug, feature, feedback };
QString rawValue(TWFeedbackType type);
QString label(TWFeedbackType type);
const std::vector<TWFeedbackType>& allFeedbackTypes();

struct TWFeedbackDraft {
    TWFeedbackType type = TWFeedbackType::feedback;
    QString title;
    QString description;
    QString email;
    std::optional<QByteArray> screenshot;

    // A title of 1 to 120 characters, details of 4 to 4000 and an e-mail that is empty or valid, each
    // trimmed; characters as a reader counts them (grapheme clusters).
    bool isComplete() const;
    bool operator==(const TWFeedbackDraft&) const = default;
};

enum class TWFooterResult { sent, preview };

struct TWFooterError {
    enum class Kind { http, consentRequired, invalidInput, unreachable, transport };
    Kind kind = Kind::unreachable;
    int status = 0;  // http: the status, 0 for an answer that is not HTTP
    QString message; // transport: what the transport said

    TWFooterError(Kind kind, int status = 0, QString message = {}) : kind(kind), status(status), message(std::move(message)) {}
    static TWFooterError http(int status) { return {Kind::http, status}; }
    bool operator==(const TWFooterError& other) const {
        return kind == other.kind && (kind != Kind::http || status == other.status);
    }
};
// The status line's text for a failed send.
QString failureText(const TWFooterError& error);

struct TWHTTPRequest {
    QByteArray method;
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 60000;
    bool operator==(const TWHTTPRequest&) const = default;
};

struct TWHTTPResponse {
    std::optional<int> status; // none: the answer was not HTTP
    QByteArray body;
};

// Sends one request and answers once, on the GUI thread, unless `context` is gone by then.
class TWHTTPTransport {
public:
    using Answer = std::expected<TWHTTPResponse, QString>;
    virtual ~TWHTTPTransport() = default;
    virtual void send(const TWHTTPRequest& request, QObject* context, std::function<void(Answer)> done) = 0;
};

// The real transport: Qt's network access with a 60-second timeout, no cookies kept or sent, the default
// redirect policy and no retries.
std::shared_ptr<TWHTTPTransport> networkTransport();

class TWFooterClient : public QObject {
public:
    using Outcome = std::expected<TWFooterResult, TWFooterError>;
    using KeyOutcome = std::expected<std::optional<QString>, TWFooterError>;

    static QUrl api();
    static QUrl privacyURL();

    TWFooterClient(std::optional<QString> projectKey, std::optional<QString> catalogId,
                   std::shared_ptr<TWHTTPTransport> transport, QString appIdentifier, QString clientVersion,
                   QObject* parent = nullptr);

    const QString& appIdentifier() const { return appIdentifier_; }
    const QString& clientVersion() const { return clientVersion_; }

    // Each answers once through `done`, unless `context` is gone first.
    void projectKeyForSend(QObject* context, std::function<void(KeyOutcome)> done);
    void subscribe(const QString& email, TWCapture kind, bool consent, QObject* context, std::function<void(Outcome)> done);
    void sendFeedback(const TWFeedbackDraft& draft, const QString& screen, const QString& title, bool consent, QObject* context,
                      std::function<void(Outcome)> done);

    // The requests, as pure functions.
    static std::optional<TWHTTPRequest> captureConfigRequest(const QString& catalogId);
    static TWHTTPRequest subscriptionRequest(const QString& key, const QString& email, TWCapture kind);
    static TWHTTPRequest feedbackRequest(const QString& key, const TWFeedbackDraft& draft, const QString& pageURL,
                                         const QString& pageTitle, const QString& clientVersion, const QString& boundary);
    static QString pageURL(const QString& app, const QString& screen);
    // (file extension, media type) by the data's first bytes.
    static std::pair<QString, QString> imageType(const QByteArray& data);
    static bool isEmail(const QString& text);
    static QString bundleVersion(const std::optional<QString>& shortVersion, const std::optional<QString>& build);
    // The application's identifier and version as this process knows them ("app" and "unknown" without).
    static QString hostIdentifier();
    static QString hostVersion();
    // "tw-" and a fresh upper-case UUID.
    static QString newBoundary();

private:
    struct Lookup;
    void judge(const TWHTTPRequest& request, QObject* context, std::function<void(Outcome)> done);

    std::optional<QString> projectKey_;
    std::optional<QString> catalogId_;
    std::shared_ptr<TWHTTPTransport> transport_;
    QString appIdentifier_;
    QString clientVersion_;
    std::shared_ptr<Lookup> resolved_;
};

// Text helpers the footer's rules share: trimming and counting as a reader sees characters.
QString twTrimmed(const QString& text);           // white space and line breaks
QString twTrimmedHorizontal(const QString& text); // spaces and tabs only
qsizetype twCharacterCount(const QString& text);  // grapheme clusters

} // namespace tw
