#pragma once

// The keyboard's place, drawn one way on every control the application paints or styles itself: a solid
// 2 px ring in the ink colour just inside the control's edge. White stands apart from every surface and
// fill the controls use (black, the mint of an "on" switch or a prominent button, the coral wash), so the
// ring reads in any state; drawn inside the edge, it is never clipped and moves nothing.

#include "kit/tw_color.hpp"

#include <QString>

class QPainter;
class QRectF;

namespace pv::focus_ring {

inline constexpr int width = 2;

tw::TWColor color();

// Strokes the ring inside `edge`, its outer side on the edge, with corners of `radius` at that edge.
void paint(QPainter& painter, const QRectF& edge, double radius);

// The style-sheet declarations that draw the ring as a control's border (for a `:focus` rule). A border one
// pixel wider than a 1 px outline: the rule should take one pixel off the control's padding.
QString border();

} // namespace pv::focus_ring
