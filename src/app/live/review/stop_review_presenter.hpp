#pragma once

// Keeps the stop review sheet in step with the live model: while the model holds a review, its sheet shows
// window-modal over the page; a review with a new id gets a fresh sheet (so force stop starts off again);
// when the review empties, the sheet goes.

#include "live/model/live_view_model.hpp"
#include "live/review/stop_review_view.hpp"

#include <QObject>
#include <QPointer>

namespace pv {

class StopReviewPresenter : public QObject {
    Q_OBJECT
public:
    // Follows `model` for as long as `page` lives; shows the review the model already holds at once.
    StopReviewPresenter(LiveViewModel& model, QWidget* page);

    // The sheet on screen, or null.
    StopReviewView* sheet() const { return sheet_; }

private:
    void follow();

    LiveViewModel& model_;
    QWidget* page_;
    QPointer<StopReviewView> sheet_;
};

} // namespace pv
