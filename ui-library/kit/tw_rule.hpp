#pragma once

// A full-width rule one pixel high in the palette's border colour (under a page header, over a sidebar's
// user footer, between statement rows) or its hairline colour (above the footer's studio strip).

#include <QWidget>

namespace tw {

class TWRule : public QWidget {
    Q_OBJECT

public:
    enum class Ink { border, hairline };
    explicit TWRule(QWidget* parent = nullptr, Ink ink = Ink::border);
    Ink ink() const { return ink_; }
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ink ink_;
};

} // namespace tw
