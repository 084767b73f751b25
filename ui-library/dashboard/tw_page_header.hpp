#pragma once

// The top of a host's page: a large title with an optional description on the leading side, the page's
// controls on the trailing side (aligned with the bottom of the title block), and a rule under it.
// TWPage stacks one above content that scrolls while the header stays.

#include <QString>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace tw {

class TWDisplay;
class TWRule;
class TWText;

class TWPageHeader : public QWidget {
public:
    // `actions` (may be null) is shown on the trailing side; the header takes it over.
    TWPageHeader(const QString& title, std::optional<QString> description = std::nullopt, QWidget* actions = nullptr,
                 QWidget* parent = nullptr);

    TWDisplay* title() const { return title_; }
    TWText* description() const { return description_; }
    QWidget* actions() const { return actions_; }
    TWRule* rule() const { return rule_; }

    static constexpr double titleSize = 30;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QRect block, actions;
        int height = 0;
    };
    Placement place(int width) const;

    QWidget* block_;
    TWDisplay* title_;
    TWText* description_ = nullptr;
    QWidget* actions_ = nullptr;
    TWRule* rule_;
};

class TWPage : public QWidget {
public:
    TWPage(const QString& title, std::optional<QString> description, QWidget* actions, QWidget* content,
           QWidget* parent = nullptr);

    TWPageHeader* header() const { return header_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* content() const { return content_; }

    static constexpr int contentPadding = 32;

private:
    TWPageHeader* header_;
    QScrollArea* scroll_;
    QWidget* content_;
};

} // namespace tw
