#pragma once

// One of the report page's four triage sections: a card whose short label and one-line subtitle stand in a
// 124 px column beside the section's content, split from it by a vertical line; where the content would be
// left too little room beside the heading, the heading, a horizontal line and the content stack instead.
// The choice is made again at every resize.

#include <QString>
#include <QWidget>

class QBoxLayout;
class QFrame;

namespace tw {
class TWCard;
}

namespace pv {

class TextLine;
class TintedDisplay;

class TriageBand : public QWidget {
public:
    static constexpr int padding = 24;
    static constexpr int headingWidth = 124;
    static constexpr int rowSpacing = 24;
    static constexpr int stackSpacing = 16;
    static constexpr int headingSpacing = 7;
    static constexpr double labelSize = 17;
    // Least room the content keeps beside the heading; below it the band stacks.
    static constexpr int contentMinimumWidth = 320;

    // `label` in upper case ("RESULT"); the band takes `content` as its child.
    TriageBand(const QString& label, const QString& subtitle, QWidget* content, QWidget* parent = nullptr);

    // Side by side (the preferred arrangement) or stacked.
    bool horizontal() const { return horizontal_; }
    QWidget* bandHeading() const { return heading_; }
    TintedDisplay* labelView() const { return label_; }
    TextLine* subtitleView() const { return subtitle_; }
    QWidget* content() const { return content_; }

    // The band width from which the heading and `content` fit side by side.
    static int horizontalWidthNeeded(const QWidget* content);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    tw::TWCard* card_ = nullptr;
    QBoxLayout* arrangement_ = nullptr;
    QWidget* heading_ = nullptr;
    TintedDisplay* label_ = nullptr;
    TextLine* subtitle_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* content_ = nullptr;
    bool horizontal_ = true;
};

} // namespace pv
