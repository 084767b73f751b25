#pragma once

// The logo of one AI assistant as a path in a 24 x 24 box, fitted into any rectangle: scaled uniformly to
// its shorter side and centred. The artwork reads right filled with the even-odd rule.

#include "footer/tw_assistant.hpp"

#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace tw {

class TWAssistantMark {
public:
    explicit TWAssistantMark(TWAssistant assistant);

    // The mark's path data.
    static QString artwork(TWAssistant assistant);
    const QPainterPath& path() const { return path_; }
    QPainterPath path(const QRectF& rect) const;
    static QTransform fitting(const QRectF& rect);

private:
    QPainterPath path_;
};

} // namespace tw
