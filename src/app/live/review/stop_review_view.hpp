#pragma once

// The confirmation step of every stop started on the live pages: a window-modal sheet that lists exactly the
// processes that will be signalled, lets the user choose between a normal stop (SIGTERM) and a force stop
// (SIGKILL), and then either closes the review or hands the choice to the live model. The sheet itself
// signals nothing and shows no outcome; the footer and the stop history do.

#include "live/model/live_view_model.hpp"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QScrollArea;

namespace pv {

class VorixButton;

class StopReviewView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;
    static constexpr int inset = 24;
    static constexpr int rowSpacing = 18;
    static constexpr int listHeight = 240;

    // A sheet for `review`, with force stop off. It closes the model's review when it is closed by any
    // means (cancel, Escape, the window's close button), unless the model has moved on to another review.
    StopReviewView(LiveViewModel& model, LiveReview review, QWidget* parent = nullptr);

    std::uint64_t reviewID() const { return review_.id; }
    bool force() const;

    QLabel* titleLabel() const { return title_; }
    QLabel* effectLabel() const { return effect_; }
    QCheckBox* forceToggle() const { return force_; }
    VorixButton* cancelButton() const { return cancel_; }
    VorixButton* stopButton() const { return stop_; }
    QScrollArea* targetList() const { return list_; }
    // One widget per target, in review order.
    QWidget* targetLine(int index) const;

private:
    QWidget* makeTargetLine(const LiveProcess& target, QWidget* parent) const;
    void showForce();
    void confirm();
    void closed();
    bool showsOpenReview() const;

    LiveViewModel& model_;
    const LiveReview review_;
    QLabel* title_ = nullptr;
    QScrollArea* list_ = nullptr;
    QWidget* lines_ = nullptr;
    QCheckBox* force_ = nullptr;
    QLabel* effect_ = nullptr;
    VorixButton* cancel_ = nullptr;
    VorixButton* stop_ = nullptr;
};

} // namespace pv
