#include "theme/scroll_area_focus_ring.hpp"

#include "theme/focus_ring.hpp"
#include "theme/pulse_style.hpp"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

namespace pv {

namespace {

const char* const ringName = "pulseScrollAreaFocusRing";

} // namespace

ScrollAreaFocusRing::ScrollAreaFocusRing(QAbstractScrollArea* area)
    : QWidget(area), area_(area), viewport_(area->viewport()) {
    setObjectName(QString::fromLatin1(ringName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(viewport_->geometry());
    area->installEventFilter(this);
    viewport_->installEventFilter(this);
    raise();
    show();
}

void ScrollAreaFocusRing::attach(QAbstractScrollArea* area) {
    // A drop-down's list is a popup of its box, which shows the focus itself.
    if (area->isWindow() || (area->parentWidget() && area->parentWidget()->inherits("QComboBoxPrivateContainer")))
        return;
    if (of(area) == nullptr) new ScrollAreaFocusRing(area);
}

void ScrollAreaFocusRing::detach(QAbstractScrollArea* area) {
    ScrollAreaFocusRing* ring = of(area);
    if (ring == nullptr) return;
    // A change of style unpolishes every widget in a row, this ring among them: it goes once that is done,
    // out of sight and out of reach of a new style's ring at once.
    ring->hide();
    ring->setObjectName({});
    area->removeEventFilter(ring);
    if (ring->viewport_) ring->viewport_->removeEventFilter(ring);
    ring->deleteLater();
}

ScrollAreaFocusRing* ScrollAreaFocusRing::of(const QAbstractScrollArea* area) {
    return area->findChild<ScrollAreaFocusRing*>(QString::fromLatin1(ringName), Qt::FindDirectChildrenOnly);
}

bool ScrollAreaFocusRing::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is watched through a guard: the area may be half taken down when it last reports.
    if (viewport_ && watched == viewport_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        setGeometry(viewport_->geometry());
        raise();
    }
    if (watched == area_) {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::FocusIn:
            // A header or a corner made later comes on top: the ring goes over it again.
            raise();
            update();
            break;
        case QEvent::FocusOut:
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScrollAreaFocusRing::paintEvent(QPaintEvent*) {
    if (!area_->hasFocus()) return;
    QPainter painter(this);
    focus_ring::paint(painter, QRectF(rect()), PulseStyle::ringRadius);
}

} // namespace pv
