/*
 * Carries a request through Qt's network access and turns the finished reply into one of three
 * answers: an HTTP response with its status and body, a response without a status, or the error
 * text. One manager serves all sends of a transport and is made on the first of them.
 */
#include "footer/tw_footer_client.hpp"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tw {

namespace {

// Keeps no cookie and offers none.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

class NetworkTransport : public TWHTTPTransport {
public:
    void send(const TWHTTPRequest& request, QObject* context, std::function<void(Answer)> done) override {
        if (!context) return;
        QNetworkRequest r(request.url);
        r.setTransferTimeout(request.timeoutMs);
        r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        for (const auto& [name, value] : request.headers) r.setRawHeader(name, value);
        QNetworkReply* reply = manager().sendCustomRequest(r, request.method, request.body);
        // The reply is its own receiver here, so it is freed even when `context` has gone;
        // deletion waits for the event loop, which lets the handler connected next still read it.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Tested before the error, because Qt also reports an error for statuses such as 404,
            // which are HTTP answers and go to the caller with their body.
            if (status.isValid()) return done(TWHTTPResponse{status.toInt(), reply->readAll()});
            // The peer took the connection but gave no HTTP answer (it wrote something else, or nothing, and
            // closed): an answer that is not HTTP.
            if (reply->error() == QNetworkReply::ProtocolFailure || reply->error() == QNetworkReply::RemoteHostClosedError ||
                reply->error() == QNetworkReply::UnknownNetworkError)
                return done(TWHTTPResponse{std::nullopt, reply->readAll()});
            done(std::unexpected(reply->errorString()));
        });
    }

private:
    QNetworkAccessManager& manager() {
        if (!manager_) {
            manager_ = std::make_unique<QNetworkAccessManager>();
            // The manager takes ownership of the jar.
            manager_->setCookieJar(new NoCookies);
        }
        return *manager_;
    }

    std::unique_ptr<QNetworkAccessManager> manager_;
};

} // namespace

std::shared_ptr<TWHTTPTransport> networkTransport() { return std::make_shared<NetworkTransport>(); }

} // namespace tw
