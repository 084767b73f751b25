#pragma once

// The two entrance effects applied to a view inside a scroll area: twReveal() fades the view in and
// lifts it 32 px as it comes into view, animated with the reveal curve; twZoom() shrinks it about its
// top centre while it leaves at the top, following the scroll position. Under reduce motion neither is
// installed and the view is drawn as it is.

#include "kit/tw_motion.hpp"

#include <QGraphicsEffect>
#include <QPointer>

class QAbstractScrollArea;
class QVariantAnimation;

namespace tw {

class TWRevealEffect : public QGraphicsEffect {
public:
    explicit TWRevealEffect(QWidget* view);
    // 0: out of view (transparent, 32 px low), 1: in view.
    double shown() const { return shown_; }
    TWRevealLook look() const;
    QVariantAnimation* animation() const { return animation_; }
    // Re-reads the view's phase in its scroll area (called on every scroll and resize).
    void follow();

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, 32); }

private:
    QPointer<QWidget> view_;
    double shown_ = 1;
    bool inView_ = true;
    QVariantAnimation* animation_;
};

class TWZoomEffect : public QGraphicsEffect {
public:
    explicit TWZoomEffect(QWidget* view);
    double scale() const { return scale_; }
    void follow();

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> view_;
    double scale_ = 1;
};

// Install the effect on `view` (which owns it) unless the desktop asks for less motion; the effect
// follows the nearest enclosing scroll area. Returns the effect, or nothing when none was installed.
TWRevealEffect* twReveal(QWidget* view, bool reduceMotion = TWMotion::reduceMotion());
TWZoomEffect* twZoom(QWidget* view, bool reduceMotion = TWMotion::reduceMotion());

} // namespace tw
