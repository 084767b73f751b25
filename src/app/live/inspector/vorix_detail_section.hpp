#pragma once

// One titled section of the process inspector: a small display-type title over the section's content,
// 12 px of space above both, and a 1 px hairline across the very top that separates it from the section
// above. Each section draws only its own top line, so stacked sections show exactly one line between them.

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tw {
class TWDisplay;
}

namespace pv {

class VorixDetailSection : public QWidget {
public:
    static constexpr int topSpace = 12;
    static constexpr int titleSpacing = 8;
    static constexpr int lineHeight = 1;
    static constexpr double titleSize = 10;

    // The section takes `content` (may be null for an empty section) as its child.
    VorixDetailSection(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QWidget* content() const { return content_; }
    tw::TWDisplay* titleView() const { return titleView_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    tw::TWDisplay* titleView_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace pv
