#pragma once

// The outlined search field of the pages: a magnifier, a borderless text field and, when the page names one,
// a clear button shown only while there is text. Black inside a rounded rectangle outlined in mint at 35 %.

#include <QFont>
#include <QFrame>
#include <QString>

class QLineEdit;
class QToolButton;

namespace pv {

class SearchField : public QFrame {
public:
    // An empty `clearName` leaves the clear button out.
    SearchField(const QString& placeholder, const QString& accessibleName, const QString& clearName,
                const QFont& font, QWidget* parent);
    QLineEdit* edit() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QToolButton* clear_ = nullptr;
};

} // namespace pv
