/*
 * Ties a scroll area's focus policy to whether its vertical bar has any range to scroll.
 */
#include "widgets/scroll_stop.hpp"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace pv {

void stopWhileScrolling(QAbstractScrollArea* area) {
    const auto follow = [area] {
        const QScrollBar* bar = area->verticalScrollBar();
        area->setFocusPolicy(bar->maximum() > bar->minimum() ? Qt::StrongFocus : Qt::NoFocus);
    };
    // rangeChanged reports later changes only, so the present range is applied here.
    follow();
    QObject::connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, area, follow);
}

} // namespace pv
