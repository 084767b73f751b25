#pragma once

// A two-column window layout for a host application: a branded sidebar with titled groups of navigation
// rows and, when someone is signed in, the user at its foot; beside it the detail view the host passes
// in. The sidebar is 240 px wide at start and can be dragged between 210 and 300. The host owns the
// selection: the shell draws the row whose identifier it holds and writes it when a row is clicked (the
// highlight then moves with the kit's state animation, at once under reduce motion).

#include "dashboard/tw_navigation.hpp"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

class QSplitter;
class QVariantAnimation;

namespace tw {

class TWLabel;

// One navigation row: symbol, label, count, on a rounded highlight when selected.
class TWNavRow : public QAbstractButton {
public:
    TWNavRow(TWNavItem item, QWidget* parent = nullptr);

    const TWNavItem& item() const { return item_; }
    bool isSelected() const { return selected_; }
    // Moves to `selected`, animated or at once.
    void setSelected(bool selected, bool animated);
    // How far the highlight is shown, 0 to 1.
    double highlight() const { return highlight_; }
    QVariantAnimation* highlightAnimation() const { return animation_; }
    // The label as shown (case by the palette).
    QString shownLabel() const;
    QFont labelFont() const;

    static constexpr int rowHeight = 32;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TWNavItem item_;
    bool selected_ = false;
    double highlight_ = 0;
    QVariantAnimation* animation_;
};

class TWAppShell : public QWidget {
public:
    TWAppShell(QString brand, std::optional<QImage> mark, std::vector<TWNavSection> sections, TWSelectionBinding selection,
               std::optional<TWShellUser> user, QWidget* detail, QWidget* parent = nullptr);

    QSplitter* splitter() const { return splitter_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* detail() const { return detail_; }
    QWidget* footer() const { return footer_; }
    TWLabel* brandLabel() const { return brandLabel_; }
    const std::vector<TWNavRow*>& rows() const { return rows_; }
    const std::vector<TWLabel*>& sectionTitles() const { return titles_; }

    // Redraws the rows from the host's selection (after the host changed it); not animated.
    void refreshSelection();

    static constexpr int sidebarMinimum = 210;
    static constexpr int sidebarStart = 240;
    static constexpr int sidebarMaximum = 300;

private:
    void clicked(TWNavRow* row);
    void applySelection(bool animated);

    TWSelectionBinding selection_;
    QSplitter* splitter_;
    QWidget* sidebar_;
    QWidget* detail_;
    QWidget* footer_ = nullptr;
    TWLabel* brandLabel_ = nullptr;
    std::vector<TWNavRow*> rows_;
    std::vector<TWLabel*> titles_;
};

} // namespace tw
