#pragma once

// A row of mutually exclusive choices drawn as one rounded control split into equal segments, the chosen
// one filled. A click or the arrow keys choose; choosing what is already chosen does nothing. Setting the
// choice in code never emits `picked`.

#include <QStringList>
#include <QWidget>

namespace pv {

class SegmentedPicker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList segments READ segments)
public:
    SegmentedPicker(const QString& title, QStringList segments, QWidget* parent = nullptr);

    const QStringList& segments() const { return segments_; }
    int current() const { return current_; }
    void setCurrent(int index);
    // The segment under a point of the widget, or -1.
    int segmentAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A person chose `index`, which differs from the choice before.
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);

    QStringList segments_;
    int current_ = 0;
};

} // namespace pv
