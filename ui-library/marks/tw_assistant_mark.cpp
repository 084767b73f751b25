/*
 * Parses an assistant's path data once, at construction, and maps the kept path into a rectangle
 * on request.
 */
#include "marks/tw_assistant_mark.hpp"

#include "marks/svg_path.hpp"
#include "tw_assistant_artwork.hpp"

#include <QTransform>
#include <algorithm>

namespace tw {

QString TWAssistantMark::artwork(TWAssistant assistant) {
    switch (assistant) {
    case TWAssistant::claude: return QString::fromLatin1(assistant_artwork::claude);
    case TWAssistant::chatgpt: return QString::fromLatin1(assistant_artwork::chatgpt);
    case TWAssistant::perplexity: return QString::fromLatin1(assistant_artwork::perplexity);
    case TWAssistant::grok: return QString::fromLatin1(assistant_artwork::grok);
    }
    return {};
}

TWAssistantMark::TWAssistantMark(TWAssistant assistant) : path_(SVGPath::parse(artwork(assistant))) {
    path_.setFillRule(Qt::OddEvenFill);
}

QTransform TWAssistantMark::fitting(const QRectF& rect) {
    const double s = std::min(rect.width(), rect.height()) / 24;
    // The artwork's centre (12, 12) lands on the rectangle's centre: a 48 x 24 rectangle at the
    // origin gives scale 1 and a shift of (12, 0).
    return QTransform(s, 0, 0, s, rect.center().x() - 12 * s, rect.center().y() - 12 * s);
}

QPainterPath TWAssistantMark::path(const QRectF& rect) const { return fitting(rect).map(path_); }

} // namespace tw
