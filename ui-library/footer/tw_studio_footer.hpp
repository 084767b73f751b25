#pragma once

// The product footer the kit offers a host application: the sign-up card (unless capture is off), the
// product's name and summary with "Send feedback", the Ask AI card, the strip of sibling products and an
// optional legal line. It owns the one client its card and feedback sheet share; without a project key
// it sends nothing and says so.

#include "footer/tw_footer_client.hpp"
#include "footer/tw_studio_link.hpp"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace tw {

class TWAskAI;
class TWButton;
class TWFeedbackForm;
class TWLabel;
class TWSubscribeCard;

// A text link that opens its address in the browser.
class TWLinkButton : public QAbstractButton {
public:
    TWLinkButton(QString text, QUrl url, bool arrow, QWidget* parent = nullptr);
    const QUrl& url() const { return url_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    QUrl url_;
    bool arrow_;
};

// "From the studio", the sibling products (tagged with the referrer) and "All projects", wrapping.
class TWStudioStrip : public QWidget {
public:
    TWStudioStrip(const QString& product, const std::vector<TWStudioLink>& studio, const std::optional<QString>& ref,
                  QWidget* parent = nullptr);
    // The texts in order, for reading back.
    QStringList texts() const;
    const std::vector<TWLinkButton*>& links() const { return links_; }

private:
    std::vector<TWLinkButton*> links_;
    QStringList texts_;
};

struct TWFooterOptions {
    QString product;
    QString url;
    std::optional<QString> summary;
    QUrl privacyUrl = TWFooterClient::privacyURL();
    std::optional<QString> projectKey;
    std::optional<QString> catalogId;
    TWCapture capture = TWCapture::newsletter;
    std::vector<TWStudioLink> studio = TWStudioLink::studio();
    std::optional<QString> legal;
    QString screen;
};

class TWStudioFooter : public QWidget {
public:
    // `transport`: none for the network.
    TWStudioFooter(TWFooterOptions options, std::shared_ptr<TWHTTPTransport> transport = nullptr, QWidget* parent = nullptr);

    TWFooterClient* client() const { return client_; }
    TWSubscribeCard* subscribeCard() const { return card_; }
    TWButton* feedbackButton() const { return feedbackButton_; }
    TWAskAI* askAI() const { return askAI_; }
    TWStudioStrip* strip() const { return strip_; }
    TWLabel* legal() const { return legal_; }
    // The open feedback sheet and its form, if any.
    QDialog* sheet() const { return sheet_; }
    TWFeedbackForm* form() const;
    void openFeedback();

private:
    TWFooterOptions options_;
    TWFooterClient* client_;
    TWSubscribeCard* card_ = nullptr;
    TWButton* feedbackButton_;
    TWAskAI* askAI_;
    TWStudioStrip* strip_;
    TWLabel* legal_ = nullptr;
    QPointer<QDialog> sheet_;
};

} // namespace tw
