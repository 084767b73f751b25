#pragma once

// The footer's sign-up card for news or early access: a title and lede by kind, an e-mail field with the
// Subscribe button (side by side when they fit, else the button under the field at full width), the
// consent check and the status line. It sends through the footer's client and only a successful sign-up
// clears it.

#include "footer/tw_footer_client.hpp"
#include "footer/tw_form_pieces.hpp"
#include "kit/tw_card.hpp"

#include <QPointer>

class QLineEdit;

namespace tw {

class TWButton;
class TWDisplay;
class TWText;

// Places a field and a button in a row when both fit, else one above the other with the button at full
// width.
class TWEntryRow : public QWidget {
public:
    TWEntryRow(QWidget* field, QWidget* button, int fieldMinimum, QWidget* parent = nullptr);
    bool sideBySide(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* field_;
    QWidget* button_;
    int fieldMinimum_;
};

class TWSubscribeCard : public TWCard {
public:
    TWSubscribeCard(QString product, TWCapture kind, TWFooterClient* client, QUrl privacy, QWidget* parent = nullptr);

    QLineEdit* email() const { return email_; }
    TWButton* subscribeButton() const { return button_; }
    TWConsentCheck* consent() const { return consent_; }
    TWStatusLine* status() const { return status_; }
    TWDisplay* title() const { return title_; }
    TWText* lede() const { return lede_; }
    TWEntryRow* entry() const { return entry_; }
    const TWSendState& state() const { return state_; }

    bool canSubscribe() const;
    void submit();

    static QString titleText(const QString& product, TWCapture kind);
    static QString ledeText(TWCapture kind);

private:
    void refresh();
    void setState(TWSendState state);

    QString product_;
    TWCapture kind_;
    QPointer<TWFooterClient> client_;
    TWSendState state_;
    TWDisplay* title_;
    TWText* lede_;
    QLineEdit* email_;
    TWButton* button_;
    TWEntryRow* entry_;
    TWConsentCheck* consent_;
    TWStatusLine* status_;
};

} // namespace tw
