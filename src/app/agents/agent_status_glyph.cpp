/*
 * Paints the agent mark for a summary at a given pixel ratio and remembers the latest result. A
 * request goes to image(), which returns the remembered picture when both summary and ratio match
 * and otherwise has draw() paint a new one. Shapes and colours come from AgentStatusMark; the
 * cache and the paint counter are shared by all callers.
 */
#include "agents/agent_status_glyph.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <optional>

namespace pv {

namespace {

// A single slot: callers alternating between two ratios would repaint each time.
struct CacheEntry {
    AgentMenuSummary summary;
    qreal ratio = 1;
    QImage image;
};

// Touched on the GUI thread only, where the tray draws.
std::optional<CacheEntry> previous;
int drawn = 0;

QRectF rect(const AgentStatusMark::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

QImage draw(const AgentMenuSummary& summary, qreal ratio) {
    // Rounded up so a fractional ratio cuts nothing off: a side of 10 at 1.25 needs 12.5, hence 13
    // pixels.
    const QSize pixels(static_cast<int>(std::ceil(AgentStatusMark::width * ratio)),
                       static_cast<int>(std::ceil(AgentStatusMark::height * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the drawing below uses logical units at any ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline = AgentStatusGlyph::colour(AgentStatusMark::outlineColour);
    painter.setPen(QPen(outline, AgentStatusMark::outlineLineWidth));
    // The pale outline alone vanishes on a light panel (trayer's default, many desktops' light themes): the
    // dark body under it carries the glyph there, and on a dark panel the outline does.
    painter.setBrush(AgentStatusGlyph::body());
    painter.drawRoundedRect(rect(AgentStatusMark::outline), AgentStatusMark::outlineRadius,
                            AgentStatusMark::outlineRadius);
    // Without this the terminal would also be stroked and grow by half the line width on each
    // side.
    painter.setPen(Qt::NoPen);
    painter.setBrush(outline);
    painter.drawRoundedRect(rect(AgentStatusMark::terminal), AgentStatusMark::terminalRadius,
                            AgentStatusMark::terminalRadius);
    for (const AgentStatusMark::Mark& mark : AgentStatusMark::marks(summary))
        painter.fillRect(rect(mark.rect), AgentStatusGlyph::colour(AgentStatusMark::colour(mark.group)));
    ++drawn;
    return image;
}

} // namespace

QColor AgentStatusGlyph::body() {
    return QColor::fromRgbF(0.06f, 0.08f, 0.07f, 0.88f);
}

QColor AgentStatusGlyph::colour(const AgentStatusMark::Colour& colour) {
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue));
}

// QImage shares its pixels implicitly, so a hit costs no pixel copy.
QImage AgentStatusGlyph::image(const AgentMenuSummary& summary, qreal ratio) {
    if (previous && previous->summary == summary && previous->ratio == ratio) return previous->image;
    previous = CacheEntry{summary, ratio, draw(summary, ratio)};
    return previous->image;
}

int AgentStatusGlyph::draws() {
    return drawn;
}

} // namespace pv
