/*
 * Ties a widget's look to its place in a scroll area through a graphics effect. Installing an
 * effect connects the scroll bars to its follow(), which measures the view against the viewport,
 * turns that into a scroll phase and asks for a repaint when the result changed. The reveal uses
 * the phase as a switch that starts an animation, while the zoom takes its scale straight from it.
 * The view must already sit inside its scroll area at installation, since the connections are made
 * once.
 */
#include "kit/tw_scroll_effects.hpp"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWidget>

namespace tw {

namespace {

QAbstractScrollArea* scrollAreaOf(QWidget* view) {
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
    return nullptr;
}

// The view's and the viewport's rectangles in the viewport's coordinates; false outside a scroll area.
bool geometryIn(QWidget* view, QRect& viewRect, QRect& viewportRect) {
    auto* area = scrollAreaOf(view);
    if (!area || !view->isVisible()) return false;
    QWidget* viewport = area->viewport();
    // The viewport moves neither itself nor its origin while scrolling, so the mapped position
    // alone carries the scroll offset.
    viewRect = QRect(view->mapTo(viewport, QPoint(0, 0)), view->size());
    viewportRect = viewport->rect();
    return true;
}

// Re-runs `follow` whenever the scroll area scrolls or its viewport changes size.
template <typename Effect> void watch(Effect* effect, QWidget* view) {
    auto* area = scrollAreaOf(view);
    if (!area) return;
    for (auto* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        // The effect is the context object, so these connections end with it and the captured
        // pointer cannot outlive it.
        QObject::connect(bar, &QScrollBar::valueChanged, effect, [effect] { effect->follow(); });
        QObject::connect(bar, &QScrollBar::rangeChanged, effect, [effect] { effect->follow(); });
    }
}

} // namespace

TWRevealEffect::TWRevealEffect(QWidget* view)
    : QGraphicsEffect(view), view_(view), animation_(new QVariantAnimation(this)) {
    animation_->setEasingCurve(TWMotion::reveal().curve);
    animation_->setDuration(TWMotion::reveal().durationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

TWRevealLook TWRevealEffect::look() const {
    // Blends linearly between the two end looks: with a hidden look of opacity 0 and offset 32,
    // shown_ at 0.25 gives opacity 0.25 and offset 24.
    const TWRevealLook hidden = twRevealLook(-1.0, false), identity = twRevealLook(std::nullopt, false);
    return {hidden.opacity + (identity.opacity - hidden.opacity) * shown_,
            hidden.offsetY + (identity.offsetY - hidden.offsetY) * shown_};
}

void TWRevealEffect::follow() {
    QRect view, viewport;
    if (!view_ || !geometryIn(view_, view, viewport)) return;
    const bool inView = !twRevealPhase(view, viewport).has_value();
    // Only a change between in view and out of view goes on, so further scrolling does not restart
    // a running animation.
    if (inView == inView_) return;
    inView_ = inView;
    animation_->stop();
    // Starting from the current value lets a reversal halfway carry on without a jump.
    animation_->setStartValue(shown_);
    animation_->setEndValue(inView ? 1.0 : 0.0);
    animation_->start();
}

void TWRevealEffect::draw(QPainter* painter) {
    const TWRevealLook now = look();
    // At shown_ 1 the blend gives exactly 1 and 0, so the settled view is drawn without a pixmap.
    if (now == TWRevealLook{1, 0}) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setOpacity(painter->opacity() * now.opacity);
    painter->translate(0, now.offsetY);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

TWZoomEffect::TWZoomEffect(QWidget* view) : QGraphicsEffect(view), view_(view) {}

void TWZoomEffect::follow() {
    QRect view, viewport;
    if (!view_ || !geometryIn(view_, view, viewport)) return;
    const double scale = twZoomScale(twZoomPhase(view, viewport), false);
    // An unchanged scale, as while the top edge stays in view, costs no repaint.
    if (scale == scale_) return;
    scale_ = scale;
    update();
}

void TWZoomEffect::draw(QPainter* painter) {
    if (scale_ == 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = boundingRect();
    const QPointF anchor(bounds.center().x(), bounds.top());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the anchor to the origin and back keeps the top centre fixed: at scale 0.9 a view
    // spanning 0 to 200 covers 10 to 190, with its top unmoved.
    painter->translate(anchor);
    painter->scale(scale_, scale_);
    painter->translate(-anchor);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

TWRevealEffect* twReveal(QWidget* view, bool reduceMotion) {
    if (reduceMotion || !view) return nullptr;
    auto* effect = new TWRevealEffect(view);
    // A widget holds one graphics effect and deletes the earlier one here, so a reveal and a zoom
    // cannot share a view.
    view->setGraphicsEffect(effect);
    watch(effect, view);
    effect->follow();
    return effect;
}

TWZoomEffect* twZoom(QWidget* view, bool reduceMotion) {
    if (reduceMotion || !view) return nullptr;
    auto* effect = new TWZoomEffect(view);
    view->setGraphicsEffect(effect);
    watch(effect, view);
    effect->follow();
    return effect;
}

} // namespace tw
