#pragma once

// The content of the footer's "Send feedback" sheet: what it is about, a one-line summary, details, one
// optional screenshot (PNG, JPEG or WebP, up to 32 MiB), consent, an optional e-mail for a reply, and the
// Send row with its status line. It sends through the footer's client; only a successful send clears
// what was sent (edits typed meanwhile stay), and it never closes itself.

#include "footer/tw_footer_client.hpp"
#include "footer/tw_form_pieces.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <functional>

class QLineEdit;
class QScrollArea;

namespace tw {

class TWButton;
class TWLabel;
class TWTextArea;

// The attachment chip: the "photo" symbol and the file's name, or "Add a screenshot".
class TWScreenshotChip : public QAbstractButton {
public:
    explicit TWScreenshotChip(QWidget* parent = nullptr);
    void setName(std::optional<QString> name);
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QFont font() const;
    std::optional<QString> name_;
};

// A row of mutually exclusive segments.
class TWSegmented : public QWidget {
public:
    TWSegmented(QStringList labels, int selected, QWidget* parent = nullptr);
    int selected() const { return selected_; }
    void setSelected(int index);
    const QStringList& labels() const { return labels_; }
    std::function<void(int)> changed;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF segment(int index) const;
    QStringList labels_;
    int selected_;
};

class TWFeedbackForm : public QWidget {
public:
    using FileChooser = std::function<std::optional<QString>(QWidget* parent)>;
    static constexpr qint64 largestScreenshot = 32 * 1024 * 1024;

    TWFeedbackForm(QString product, QString screen, TWFooterClient* client, QUrl privacy, std::function<void()> close,
                   QWidget* parent = nullptr);

    // What opens the file picker (a Qt file dialog for PNG, JPEG and WebP by default).
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // Reads `path` as the attachment: anything but a regular file of at most 32 MiB (a fifo, a device, a link
    // at that name, a file that cannot be read) changes nothing, and nothing there can make it wait.
    bool attachFile(const QString& path);

    const TWFeedbackDraft& draft() const { return draft_; }
    const TWSendState& state() const { return state_; }
    const std::optional<QString>& screenshotName() const { return screenshotName_; }
    bool canSend() const;
    void submit();

    TWSegmented* typePicker() const { return type_; }
    QLineEdit* summary() const { return summary_; }
    TWTextArea* details() const { return details_; }
    QLineEdit* email() const { return email_; }
    TWScreenshotChip* chip() const { return chip_; }
    QAbstractButton* removeButton() const { return remove_; }
    TWConsentCheck* consent() const { return consent_; }
    TWButton* sendButton() const { return send_; }
    QAbstractButton* closeButton() const { return closeButton_; }
    TWStatusLine* status() const { return status_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pickFile();
    void clearAttachment();
    void setState(TWSendState state);
    void refresh();
    void showDraft();

    QString product_;
    QString screen_;
    QPointer<TWFooterClient> client_;
    std::function<void()> close_;
    FileChooser chooser_;
    TWFeedbackDraft draft_;
    TWSendState state_;
    std::optional<QString> screenshotName_;
    bool showing_ = false;

    TWSegmented* type_;
    QLineEdit* summary_;
    TWTextArea* details_;
    QLineEdit* email_;
    TWScreenshotChip* chip_;
    QAbstractButton* remove_;
    TWConsentCheck* consent_;
    TWButton* send_;
    QAbstractButton* closeButton_;
    TWStatusLine* status_;
};

} // namespace tw
