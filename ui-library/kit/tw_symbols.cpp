/*
 * Draws named glyphs from painter paths on a 24-unit grid. A table built on first use maps each
 * name to a function that builds its Glyph, and the small path helpers above that table supply the
 * shapes. TWSymbols::paint looks a name up, builds the glyph afresh, scales the grid to the target
 * box, then strokes one path and fills the other in a single colour. SymbolEngine connects the
 * same routine to QIcon, so an icon is redrawn from its paths at each requested size. The table is
 * the only shared state and is not changed once built.
 */
#include "kit/tw_symbols.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <map>

namespace tw {

namespace {

// A glyph on the 24-unit grid: what to stroke (2 units wide, round ends) and what to fill.
struct Glyph {
    // Open lines belong here: filling would implicitly close them into areas.
    QPainterPath stroke;
    // Painter paths fill by the odd-even rule unless told otherwise, so where two added subpaths
    // overlap, the shared area turns into a hole. Shapes that overlap have to be merged, with
    // simplified() or united(), before they go in here.
    QPainterPath fill;
};

// Pen width in grid units, so it scales with the glyph. The default width of outline() is derived
// from it, which makes a cut-out mark 2.4 units wide, slightly bolder than a drawn line.
constexpr double line = 2.0;

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath roundRect(double x, double y, double w, double h, double r) {
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}

// The first point has to be a moveTo, since a lineTo on an empty path would start from (0, 0). An
// empty list yields an empty path.
QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath p;
    bool first = true;
    for (const auto& pt : points) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    return p;
}

// Closing the subpath gives the last corner a proper join, where repeating the first point would
// leave two line caps.
QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath p = polyline(points);
    p.closeSubpath();
    return p;
}

// The outline of a stroked path, for marks cut out of solid shapes.
QPainterPath outline(const QPainterPath& path, double width = line + 0.4) {
    // createStroke returns the area a pen of this width would cover. That turns a line into a
    // shape with an inside, which subtracted() and united() can work on.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

// Angles follow Qt: zero is at three o'clock and positive sweeps run counter-clockwise on screen.
// So a start of 0 with a sweep of 180 goes from the right over the top to the left. arcMoveTo
// places the pen on the arc's start; without it arcTo would first draw a line from the path's
// current point.
QPainterPath arc(double cx, double cy, double r, double startDegrees, double sweepDegrees) {
    QPainterPath p;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    p.arcMoveTo(box, startDegrees);
    p.arcTo(box, startDegrees, sweepDegrees);
    return p;
}

QPainterPath dot(double cx, double cy, double r = 1.3) { return circle(cx, cy, r); }

// The hook starts at 160 degrees and sweeps 250 clockwise, ending at -90, the bottom of its
// circle. For a centre of (12, 11) that is (12, 11.5), directly above the stem's end at (12,
// 12.5), so the stem continues without a kink. The dot is not included; callers fill it or cut it
// out themselves.
QPainterPath questionMark(double cx, double cy) {
    QPainterPath p = arc(cx, cy - 2.5, 3, 160, -250);
    p.lineTo(cx, cy + 1.5);
    return p;
}

// The bar alone; callers add the dot, because it is filled and not stroked.
QPainterPath exclamation(double cx, double top, double bottom) { return polyline({{cx, top}, {cx, bottom}}); }

// y grows downwards, so (from, to) is the lower left and (to, from) the upper right. With 6 and 18
// the shaft runs from (6, 18) to (18, 6), and the head goes (8, 6), (18, 6), (18, 16).
QPainterPath arrowUpRight(double from, double to) {
    QPainterPath p = polyline({{from, to}, {to, from}});
    p.addPath(polyline({{from + 2, from}, {to, from}, {to, to - 2}}));
    return p;
}

// Here the shaft follows the falling diagonal: with 8 and 16 it runs from (8, 8) to (16, 16), and
// the head goes (16, 10), (16, 16), (10, 16).
QPainterPath arrowDownRight(double from, double to) {
    QPainterPath p = polyline({{from, from}, {to, to}});
    p.addPath(polyline({{to, from + 2}, {to, to}, {from + 2, to}}));
    return p;
}

// Each tooth takes four points, two on the outer radius and two on the valley radius. Eight teeth
// give 32 points, 11.25 degrees apart; with r = 6.5 the valleys lie at 5.07. The slanted flanks
// come from the straight line between an outer point and the next valley point.
QPainterPath gear(double cx, double cy, double r, int teeth) {
    QPainterPath p;
    const int points = teeth * 4;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        const double rr = (i % 4 < 2) ? r : r * 0.78;
        const QPointF pt(cx + rr * std::cos(a), cy + rr * std::sin(a));
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

QPainterPath withArrowHead(QPainterPath path, const QPointF& tip, double angleDegrees) {
    const double a = angleDegrees * M_PI / 180;
    const double len = 3.5;
    const QPointF left(tip.x() - len * std::cos(a - 0.6), tip.y() + len * std::sin(a - 0.6));
    const QPointF right(tip.x() - len * std::cos(a + 0.6), tip.y() + len * std::sin(a + 0.6));
    path.addPath(polyline({left, tip, right}));
    return path;
}

// A line mark has no area to subtract, so it is widened by outline() first. A mark that is already
// a shape is subtracted as it is, which markIsFilled selects.
QPainterPath cutOut(const QPainterPath& solid, const QPainterPath& mark, bool markIsFilled = false) {
    return solid.subtracted(markIsFilled ? mark : outline(mark));
}

// A four-pointed star whose sides curve in towards its centre, `r` from the centre to each point.
QPainterPath sparkle(double cx, double cy, double r) {
    // Each side is one quadratic curve whose control point sits close to the centre, which pulls
    // the side inwards. A larger pinch factor makes the star fatter.
    QPainterPath p;
    const double pinch = r * 0.18;
    p.moveTo(cx, cy - r);
    p.quadTo(cx + pinch, cy - pinch, cx + r, cy);
    p.quadTo(cx + pinch, cy + pinch, cx, cy + r);
    p.quadTo(cx - pinch, cy + pinch, cx - r, cy);
    p.quadTo(cx - pinch, cy - pinch, cx, cy - r);
    p.closeSubpath();
    return p;
}

// The static table is initialised once, on the first call. It holds functions, not finished paths,
// so a glyph costs nothing until it is painted. Names must be unique: with a repeated key the map
// keeps one entry and silently drops the other.
const std::map<QString, std::function<Glyph()>>& glyphs() {
    static const std::map<QString, std::function<Glyph()>> table = {
        {"app", [] { return Glyph{roundRect(3, 3, 18, 18, 5), {}}; }},
        {"app.dashed", [] { return Glyph{roundRect(3, 3, 18, 18, 5), {}}; }},
        {"app.badge",
         [] { return Glyph{roundRect(3, 5, 16, 16, 4.5).subtracted(circle(18.5, 5.5, 5)), circle(18.5, 5.5, 3.5)}; }},
        {"arrow.clockwise",
         [] { return Glyph{withArrowHead(arc(12, 12.5, 7, 110, -300), QPointF(15.5, 6.4), 30), {}}; }},
        {"arrow.up.right", [] { return Glyph{arrowUpRight(6, 18), {}}; }},
        {"arrow.up.right.circle.fill", [] { return Glyph{{}, cutOut(circle(12, 12, 10), arrowUpRight(8, 16))}; }},
        {"arrow.down.right.circle.fill",
         [] { return Glyph{{}, cutOut(circle(12, 12, 10), arrowDownRight(8, 16))}; }},
        {"bell",
         [] {
             QPainterPath bell;
             bell.moveTo(5, 17);
             bell.lineTo(6.5, 15);
             bell.lineTo(6.5, 10.5);
             // The arc spans the left to the right end of its box over the top. arcTo also draws
             // the short line from (6.5, 10.5) up to the arc's start at (6.5, 9.5).
             bell.arcTo(QRectF(6.5, 4, 11, 11), 180, -180);
             bell.lineTo(17.5, 15);
             bell.lineTo(19, 17);
             bell.closeSubpath();
             // Added after closeSubpath, so this lower half circle stays an open line of its own.
             bell.addPath(arc(12, 18.5, 2.2, 180, 180));
             return Glyph{bell, {}};
         }},
        {"bubble.left",
         [] {
             // The tail overlaps the body's lower edge, so simplified() has to merge the two
             // before the inside is removed; otherwise the overlap would become a hole. The inner
             // rectangle is inset by 2 units on each side, which leaves a wall as thick as a
             // stroked line.
             QPainterPath p = roundRect(3, 4, 18, 13, 5);
             p.addPath(polygon({{6, 16.5}, {5, 21}, {10.5, 17}}));
             return Glyph{{}, p.simplified().subtracted(roundRect(5, 6, 14, 9, 3.5))};
         }},
        {"checkmark", [] { return Glyph{polyline({{5, 12.5}, {10, 17.5}, {19, 6.5}}), {}}; }},
        {"checkmark.square.fill",
         [] { return Glyph{{}, cutOut(roundRect(3, 3, 18, 18, 4.5), polyline({{7.5, 12}, {10.8, 15.5}, {16.5, 8.5}}))}; }},
        {"chevron.down", [] { return Glyph{polyline({{6, 9}, {12, 15}, {18, 9}}), {}}; }},
        {"chevron.up", [] { return Glyph{polyline({{6, 15}, {12, 9}, {18, 15}}), {}}; }},
        {"clock",
         [] {
             QPainterPath p = circle(12, 12, 9);
             p.addPath(polyline({{12, 7}, {12, 12}, {15.5, 14}}));
             return Glyph{p, {}};
         }},
        {"clock.arrow.circlepath",
         [] {
             QPainterPath p = withArrowHead(arc(12.5, 12, 8, 200, -320), QPointF(4.9, 9.3), 250);
             p.addPath(polyline({{12.5, 8}, {12.5, 12}, {15.5, 14}}));
             return Glyph{p, {}};
         }},
        {"cpu",
         [] {
             QPainterPath p = roundRect(5.5, 5.5, 13, 13, 2.5);
             // The body is a square from 5.5 to 18.5 on both axes, so one loop value serves as x
             // for the upper and lower pins and as y for the side pins. Moving or resizing the
             // body means changing the pins' inner ends too.
             for (double at : {9.0, 12.0, 15.0}) {
                 p.addPath(polyline({{at, 2}, {at, 5.5}}));
                 p.addPath(polyline({{at, 18.5}, {at, 22}}));
                 p.addPath(polyline({{2, at}, {5.5, at}}));
                 p.addPath(polyline({{18.5, at}, {22, at}}));
             }
             return Glyph{p, roundRect(9, 9, 6, 6, 1)};
         }},
        {"doc.on.doc",
         [] {
             QPainterPath p = roundRect(8, 7, 12, 15, 2.5);
             // The rear sheet is left open where the front one covers it, so none of its lines
             // show through.
             p.addPath(polyline({{5, 16}, {4, 16}, {4, 4.5}, {5.5, 2.5}, {14, 2.5}, {15, 3.5}}));
             return Glyph{p, {}};
         }},
        {"doc.text.magnifyingglass",
         [] {
             // The page outline stops at (11, 21) and (19.5, 11), leaving its lower right corner
             // free for the lens.
             QPainterPath p = polyline({{11, 21}, {6, 21}, {4.5, 19.5}, {4.5, 4.5}, {6, 3}, {14, 3}, {19.5, 8.5}, {19.5, 11}});
             p.addPath(polyline({{8, 8}, {13, 8}}));
             p.addPath(polyline({{8, 12}, {12, 12}}));
             p.addPath(circle(16, 16, 3.2));
             p.addPath(polyline({{18.4, 18.4}, {21, 21}}));
             return Glyph{p, {}};
         }},
        {"ellipsis",
         [] {
             QPainterPath p = dot(5, 12, 1.8);
             p.addPath(dot(12, 12, 1.8));
             p.addPath(dot(19, 12, 1.8));
             return Glyph{{}, p};
         }},
        {"equal.circle.fill",
         [] {
             QPainterPath bars = polyline({{8, 9.5}, {16, 9.5}});
             bars.addPath(polyline({{8, 14.5}, {16, 14.5}}));
             return Glyph{{}, cutOut(circle(12, 12, 10), bars)};
         }},
        {"exclamationmark.triangle",
         [] {
             QPainterPath p = polygon({{12, 3.5}, {21.5, 20}, {2.5, 20}});
             p.addPath(exclamation(12, 9.5, 14));
             return Glyph{p, dot(12, 17.2, 1.2)};
         }},
        {"exclamationmark.triangle.fill",
         [] {
             // Uniting the triangle with its own 2-unit outline rounds the corners and grows the
             // shape by 1 unit. It thus reaches as far as the stroked variant, whose 2-unit pen
             // also extends 1 unit past the path.
             QPainterPath solid = outline(polygon({{12, 3.5}, {21.5, 20}, {2.5, 20}}), 2).united(
                 polygon({{12, 3.5}, {21.5, 20}, {2.5, 20}}));
             // The dot is already a shape, so it is subtracted directly and does not pass through
             // outline(), which would keep only its rim.
             return Glyph{{}, cutOut(solid, exclamation(12, 9.5, 14)).subtracted(dot(12, 17.2, 1.4))};
         }},
        {"fan",
         [] {
             QPainterPath blades;
             for (int i = 0; i < 3; ++i) {
                 QPainterPath blade;
                 blade.moveTo(12, 12);
                 blade.cubicTo(10, 6, 13, 2.5, 16, 4);
                 blade.cubicTo(18, 5.5, 16, 10, 12, 12);
                 QTransform t;
                 // The last transform added is the first applied to a point: the blade is moved so
                 // that (12, 12) lies at the origin, turned by 0, 120 or 240 degrees, then moved
                 // back. Without the two translations it would swing around the grid's corner.
                 t.translate(12, 12);
                 t.rotate(120 * i);
                 t.translate(-12, -12);
                 blades.addPath(t.map(blade));
             }
             return Glyph{circle(12, 12, 10), blades.simplified().subtracted(circle(12, 12, 1.2))};
         }},
        {"gearshape.2",
         [] {
             QPainterPath gears = gear(9, 10, 6.5, 8).subtracted(circle(9, 10, 2.3));
             gears.addPath(gear(17, 17, 4.5, 7).subtracted(circle(17, 17, 1.6)));
             return Glyph{{}, gears};
         }},
        {"info.circle",
         [] {
             QPainterPath p = circle(12, 12, 9);
             p.addPath(polyline({{12, 11}, {12, 16.5}}));
             return Glyph{p, dot(12, 7.8, 1.3)};
         }},
        {"internaldrive",
         [] {
             QPainterPath p = roundRect(2.5, 7, 19, 10, 2.5);
             p.addPath(polyline({{6, 12}, {11, 12}}));
             return Glyph{p, dot(17, 12, 1.4)};
         }},
        {"list.bullet.indent",
         [] {
             QPainterPath lines = polyline({{7, 6}, {20, 6}});
             lines.addPath(polyline({{11, 12}, {20, 12}}));
             lines.addPath(polyline({{11, 18}, {20, 18}}));
             QPainterPath dots = dot(3.5, 6);
             dots.addPath(dot(7.5, 12));
             dots.addPath(dot(7.5, 18));
             return Glyph{lines, dots};
         }},
        {"lock.shield",
         [] {
             QPainterPath shield;
             shield.moveTo(12, 2.5);
             shield.lineTo(19.5, 5.5);
             shield.lineTo(19.5, 11);
             shield.cubicTo(19.5, 16, 16, 19.5, 12, 21.5);
             shield.cubicTo(8, 19.5, 4.5, 16, 4.5, 11);
             shield.lineTo(4.5, 5.5);
             shield.closeSubpath();
             // The shackle's ends lie at y = 11, the top edge of the filled lock body, so the two
             // parts meet.
             shield.addPath(arc(12, 11, 2.2, 0, 180));
             return Glyph{shield, roundRect(8.5, 11, 7, 5.5, 1.2)};
         }},
        {"magnifyingglass",
         [] {
             QPainterPath p = circle(10.5, 10.5, 6.5);
             // The handle starts just past the lens's line: on the diagonal the circle of radius
             // 6.5 passes through about (15.1, 15.1).
             p.addPath(polyline({{15.3, 15.3}, {20.5, 20.5}}));
             return Glyph{p, {}};
         }},
        {"memorychip",
         [] {
             QPainterPath p = roundRect(5, 4, 14, 16, 2);
             for (double y : {7.5, 12.0, 16.5}) {
                 p.addPath(polyline({{2, y}, {5, y}}));
                 p.addPath(polyline({{19, y}, {22, y}}));
             }
             return Glyph{p, roundRect(8.5, 8, 7, 8, 1)};
         }},
        {"network",
         [] {
             QPainterPath p = circle(12, 12, 9);
             QPainterPath meridian;
             // The vertical radius equals the globe's, so the meridian touches it at top and
             // bottom. The lines at 7.5 and 16.5 end at x = 4.5 and 19.5, just inside the circle,
             // which at those heights spans about 4.2 to 19.8.
             meridian.addEllipse(QPointF(12, 12), 4, 9);
             p.addPath(meridian);
             p.addPath(polyline({{3, 12}, {21, 12}}));
             p.addPath(polyline({{4.5, 7.5}, {19.5, 7.5}}));
             p.addPath(polyline({{4.5, 16.5}, {19.5, 16.5}}));
             return Glyph{p, {}};
         }},
        {"paperplane",
         [] {
             QPainterPath p = polygon({{3, 11}, {21, 3}, {14, 21}, {11, 13}});
             p.addPath(polyline({{11, 13}, {21, 3}}));
             return Glyph{p, {}};
         }},
        {"pause",
         [] {
             QPainterPath p = roundRect(6, 4.5, 4, 15, 1.2);
             p.addPath(roundRect(14, 4.5, 4, 15, 1.2));
             return Glyph{p, {}};
         }},
        {"pause.circle",
         [] {
             QPainterPath p = circle(12, 12, 9);
             p.addPath(polyline({{9.5, 8.5}, {9.5, 15.5}}));
             p.addPath(polyline({{14.5, 8.5}, {14.5, 15.5}}));
             return Glyph{p, {}};
         }},
        {"pause.fill",
         [] {
             QPainterPath p = roundRect(5.5, 4, 5, 16, 1.5);
             // The bars lie apart, 5.5 to 10.5 and 13.5 to 18.5, so they can share a fill path
             // without being merged.
             p.addPath(roundRect(13.5, 4, 5, 16, 1.5));
             return Glyph{{}, p};
         }},
        {"photo",
         [] {
             QPainterPath p = roundRect(3, 5, 18, 14, 2.5);
             p.addPath(polyline({{3.5, 17}, {9, 11.5}, {13, 15.5}, {15.5, 13}, {20.5, 17.5}}));
             return Glyph{p, dot(15.5, 9, 1.6)};
         }},
        {"play.fill", [] { return Glyph{{}, polygon({{7, 4}, {19.5, 12}, {7, 20}})}; }},
        {"questionmark.circle",
         [] {
             QPainterPath p = circle(12, 12, 9);
             // The mark is centred at 11 and not 12 to leave room for the dot: the stem ends at
             // 12.5 and the dot begins at 15.3.
             p.addPath(questionMark(12, 11));
             return Glyph{p, dot(12, 16.5, 1.2)};
         }},
        {"questionmark.circle.fill",
         [] { return Glyph{{}, cutOut(circle(12, 12, 10), questionMark(12, 11)).subtracted(dot(12, 16.5, 1.4))}; }},
        {"sparkles",
         [] {
             // The stars' bounding boxes overlap, but the curved sides keep the shapes apart.
             // Enlarging one until they touch would punch holes where they cross.
             QPainterPath stars = sparkle(10, 13.5, 7.5);
             stars.addPath(sparkle(18.5, 5.5, 3.5));
             stars.addPath(sparkle(18.5, 18.5, 2.8));
             return Glyph{{}, stars};
         }},
        {"square", [] { return Glyph{roundRect(3.5, 3.5, 17, 17, 4), {}}; }},
        {"square.and.arrow.up",
         [] {
             // The tray is open between x = 8.5 and 15.5 so that the arrow's shaft can pass
             // through its top.
             QPainterPath p = polyline({{8.5, 9}, {5.5, 9}, {5.5, 21}, {18.5, 21}, {18.5, 9}, {15.5, 9}});
             p.addPath(polyline({{12, 14.5}, {12, 2.5}}));
             p.addPath(polyline({{8.5, 6}, {12, 2.5}, {15.5, 6}}));
             return Glyph{p, {}};
         }},
        {"terminal",
         [] {
             QPainterPath p = roundRect(2.5, 4, 19, 16, 3);
             p.addPath(polyline({{7, 9}, {10, 12}, {7, 15}}));
             p.addPath(polyline({{12.5, 15.5}, {17, 15.5}}));
             return Glyph{p, {}};
         }},
        {"thermometer.medium",
         [] {
             QPainterPath tube;
             tube.moveTo(10, 14);
             tube.lineTo(10, 5);
             tube.arcTo(QRectF(10, 3, 4, 4), 180, -180);
             tube.lineTo(14, 14);
             // The bulb is a circle of radius 4 around (12, 17), drawn clockwise from 60 to 120
             // degrees the long way round. At those angles it is 2 units either side of the
             // centre, x = 14 and x = 10, which matches the tube's walls, so the neck stays open.
             tube.arcTo(QRectF(8, 13, 8, 8), 60, -300);
             tube.closeSubpath();
             QPainterPath mercury = circle(12, 17, 2.3);
             mercury.addPath(roundRect(11.2, 9.5, 1.6, 7, 0.8));
             // The column runs down into the bulb, so both are merged to keep the overlap solid.
             return Glyph{tube, mercury.simplified()};
         }},
        {"waveform.path.ecg",
         [] {
             return Glyph{polyline({{2, 12}, {7, 12}, {9, 8}, {11.5, 19}, {14.5, 4}, {16.5, 14}, {18, 12}, {22, 12}}), {}};
         }},
        {"xmark",
         [] {
             QPainterPath p = polyline({{6, 6}, {18, 18}});
             p.addPath(polyline({{18, 6}, {6, 18}}));
             return Glyph{p, {}};
         }},
        {"xmark.circle.fill",
         [] {
             QPainterPath x = polyline({{8.5, 8.5}, {15.5, 15.5}});
             x.addPath(polyline({{15.5, 8.5}, {8.5, 15.5}}));
             return Glyph{{}, cutOut(circle(12, 12, 10), x)};
         }},
    };
    return table;
}

// Keeps only a name and a colour and draws on request, so nothing is cached at a fixed size. The
// icon's on/off state is ignored, and of the modes only Disabled changes the look.
class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(QString name, QColor color) : name_(std::move(name)), color_(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        // Scales the colour's own alpha and does not replace it: a colour at 0.5 is drawn at 0.2
        // when disabled.
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        TWSymbols::paint(*painter, rect, name_, color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap's content is undefined, so it has to be cleared before the glyph is painted
        // over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    // Returns a new engine that the caller owns.
    QIconEngine* clone() const override { return new SymbolEngine(name_, color_); }
    QString key() const override { return QStringLiteral("TWSymbols"); }

private:
    QString name_;
    QColor color_;
};

} // namespace

QStringList TWSymbols::names() {
    QStringList out;
    // The map is ordered, so the names come out sorted and in the same order on each call.
    for (const auto& [name, glyph] : glyphs())
        out << name;
    return out;
}

bool TWSymbols::contains(const QString& name) { return glyphs().contains(name); }

bool TWSymbols::paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color) {
    // The lookup comes before any change to the painter, so an unknown name leaves it as it was.
    const auto found = glyphs().find(name);
    if (found == glyphs().end()) return false;
    const Glyph glyph = found->second();
    const double side = std::min(box.width(), box.height());
    // Hint, transform, pen and brush all change below; save and restore hand the painter back to
    // the caller unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translating before scaling keeps the offset in the box's units; everything after the scale
    // is in grid units. In a 40 x 20 box at the origin the side is 20, so the glyph starts at (10,
    // 0), is scaled by 0.83, and its 2-unit lines come out about 1.67 wide.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    if (!glyph.stroke.isEmpty()) {
        QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // This is the only thing that sets "app.dashed" apart from "app", whose path is the same.
        // Dash lengths count in pen widths, so the pattern means 3 units on and 4 off; the round
        // caps then lengthen each dash by 1 unit at both ends.
        if (name == QLatin1String("app.dashed")) pen.setDashPattern({1.5, 2});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(glyph.stroke);
    }
    if (!glyph.fill.isEmpty()) {
        // Without a pen the fill keeps to its exact edge; an outline would narrow the marks cut
        // out of it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(glyph.fill);
    }
    painter.restore();
    return true;
}

QIcon TWSymbols::icon(const QString& name, const QColor& color) {
    // Checked here because an engine with an unknown name would give an icon that is not null yet
    // paints nothing.
    if (!contains(name)) return {};
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolEngine(name, color));
}

} // namespace tw
