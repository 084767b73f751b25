#pragma once

// Pieces the footer's sign-up card and feedback form share: the send state, the field chrome (a
// capsule, or a rounded rectangle, filled with the background and edged with the input colour), a text
// area that grows between a number of lines, the consent check with its privacy link, and the status
// line, which announces each new outcome to assistive technology.

#include "kit/tw_palette.hpp"
#include "kit/tw_text_view.hpp"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>
#include <QWidget>

namespace tw {

struct TWSendState {
    enum class Kind { idle, sending, done };
    Kind kind = Kind::idle;
    QString message; // done: what to show

    static TWSendState idle() { return {}; }
    static TWSendState sending() { return {Kind::sending, {}}; }
    static TWSendState done(QString message) { return {Kind::done, std::move(message)}; }
    bool operator==(const TWSendState&) const = default;
};

// The field chrome around an editor: sans 15 px, 18 px aside in a capsule (12 in a rounded rectangle of
// 0.6 x radius), 11 px above and below.
class TWFieldFrame : public QWidget {
public:
    TWFieldFrame(QWidget* editor, bool capsule, QWidget* parent = nullptr);
    QWidget* editor() const { return editor_; }
    bool capsule() const { return capsule_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();

    QWidget* editor_;
    bool capsule_;
};

// A one-line field in the chrome; `placeholder` in the muted colour.
QLineEdit* twLineField(const QString& placeholder, const QString& accessibleName, QWidget* parent, TWFieldFrame** frame);

// Plain text that grows from `minimumLines` to `maximumLines` lines, then scrolls.
class TWTextArea : public QPlainTextEdit {
public:
    TWTextArea(int minimumLines, int maximumLines, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int lineHeight() const;
    // The lines shown (before scrolling) at the current width and text.
    int shownLines() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The lines the text wraps to in a viewport `viewportWidth` wide, counted apart from the document's own
    // layout, which follows the viewport as the scroll bar comes and goes.
    int wrappedLines(int viewportWidth) const;
    // Fits the height to the lines the text wraps to at the current width and font, and shows the scroll
    // bar only beyond the maximum.
    void fit();

    int minimumLines_;
    int maximumLines_;
    // The count for the width it was made at; dropped when the text or the font changes.
    mutable int countedWidth_ = -1;
    mutable int countedLines_ = 0;
    bool fitting_ = false;
};

// The consent sentence with its "Privacy" link.
class TWConsentLine : public TWTextView {
public:
    TWConsentLine(QString copy, QUrl privacy, QWidget* parent = nullptr);
    const QUrl& privacy() const { return privacy_; }

protected:
    void build(QTextDocument& document, const TWPalette& palette) const override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString copy_;
    QUrl privacy_;
};

// The tick box: "checkmark.square.fill" in the brand colour when on, "square" in the muted colour when
// off; read as a check box labelled by the consent sentence.
class TWConsentBox : public QAbstractButton {
public:
    explicit TWConsentBox(const QString& copy, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TWConsentCheck : public QWidget {
public:
    TWConsentCheck(const QString& copy, const QUrl& privacy, QWidget* parent = nullptr);
    bool isOn() const;
    void setOn(bool on);
    TWConsentBox* box() const { return box_; }
    TWConsentLine* line() const { return line_; }

private:
    TWConsentBox* box_;
    TWConsentLine* line_;
};

class TWStatusLine : public TWTextView {
public:
    explicit TWStatusLine(QWidget* parent = nullptr);
    const TWSendState& state() const { return state_; }
    // Shows `state`; a new done message is announced.
    void setState(const TWSendState& state);
    QString shownText() const;
    // How many outcomes it has announced.
    int announcements() const { return announcements_; }

protected:
    void build(QTextDocument& document, const TWPalette& palette) const override;

private:
    TWSendState state_;
    int announcements_ = 0;
};

} // namespace tw
