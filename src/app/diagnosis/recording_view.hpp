#pragma once

// The page shown while a diagnosis records: a ring that fills clockwise from twelve o'clock with the part
// done and reads it as a percentage, what is being sampled, and the one button that cancels. It acts only
// through its cancel action.

#include <QWidget>

#include <functional>

namespace pv {

class VorixButton;

// The ring: a faint coral track, the coral arc of the part done (never less than 2 % of the circle, so a
// recording that has just begun still shows where it starts), the percentage in the middle.
class ProgressRing : public QWidget {
public:
    static constexpr int side = 150;
    static constexpr double lineWidth = 12;
    static constexpr double smallestArc = 0.02;

    explicit ProgressRing(QWidget* parent = nullptr);

    void setProgress(double progress);
    double progress() const { return progress_; }
    // The part of the circle the arc covers for `progress`.
    static double arcFraction(double progress);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = -1;
    QString text_;
};

class RecordingView : public QWidget {
public:
    static constexpr int spacing = 24;
    static constexpr int padding = 48;
    static constexpr int noteWidth = 560;

    explicit RecordingView(std::function<void()> onCancel, QWidget* parent = nullptr);

    void setProgress(double progress);
    ProgressRing* ring() const { return ring_; }
    VorixButton* cancelButton() const { return cancel_; }

private:
    ProgressRing* ring_ = nullptr;
    VorixButton* cancel_ = nullptr;
};

} // namespace pv
