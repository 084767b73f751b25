#pragma once

// A full-width rule one pixel high in the palette's border colour: under a page header, over a sidebar's
// user footer, between statement rows.

#include <QWidget>

namespace tw {

class TWRule : public QWidget {
    Q_OBJECT

public:
    explicit TWRule(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tw
