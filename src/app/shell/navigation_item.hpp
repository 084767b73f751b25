#pragma once

// One sidebar entry: its symbol in mint and its title in lower case, the whole row clickable; the selected
// entry sits on a faint mint rounded rectangle.

#include <QAbstractButton>

namespace pv {

class NavigationItem : public QAbstractButton {
public:
    static constexpr int minimumHeight = 32;
    static constexpr int horizontalPadding = 10;
    static constexpr int symbolWidth = 20;
    static constexpr int spacing = 8;
    static constexpr double cornerRadius = 7;
    static constexpr double selectedOpacity = 0.11;

    NavigationItem(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    // What the row shows.
    QString shownTitle() const { return title_.toLower(); }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The dashboard decides what is selected; a click only asks for the page.
    void nextCheckState() override {}

private:
    QString title_;
    QString symbol_;
};

} // namespace pv
