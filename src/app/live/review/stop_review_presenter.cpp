#include "live/review/stop_review_presenter.hpp"

#include "live/review/stop_review_view.hpp"

namespace pv {

StopReviewPresenter::StopReviewPresenter(LiveViewModel& model, QWidget* page)
    : QObject(page), model_(model), page_(page) {
    connect(&model_, &LiveViewModel::reviewChanged, this, &StopReviewPresenter::follow);
    follow();
}

void StopReviewPresenter::follow() {
    const auto& review = model_.state().review;
    if (sheet_ && review && sheet_->reviewID() == review->id) return;
    if (sheet_) {
        // Hidden, not closed: closing would tell the model to drop a review it has already moved past.
        sheet_->hide();
        sheet_->deleteLater();
        sheet_.clear();
    }
    if (!review) return;
    sheet_ = new StopReviewView(model_, *review, page_);
    sheet_->open();
}

} // namespace pv
