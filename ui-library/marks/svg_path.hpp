#pragma once

// Vector drawings carried as SVG path-data text ("M10 20 l5 5 A10 10 0 0 1 20 0 z") turned into painter
// paths: absolute and relative commands, implicit repetition, smooth-curve reflection, and elliptical
// arcs as cubic curves of at most a quarter turn each. Nothing is reported: at the first thing the parser
// cannot read it stops and keeps what it has built. A pure function of its text.

#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <string_view>
#include <vector>

namespace tw {

// One segment as the path receives it.
struct SVGPathCommand {
    enum class Kind { move, line, cubic, quadratic, close };
    Kind kind = Kind::move;
    QPointF to;       // end point (close: the subpath's start)
    QPointF control1; // cubic: first control; quadratic: its control
    QPointF control2; // cubic: second control

    SVGPathCommand(Kind kind, QPointF to, QPointF control1 = {}, QPointF control2 = {})
        : kind(kind), to(to), control1(control1), control2(control2) {}
    bool operator==(const SVGPathCommand&) const = default;
};

struct SVGPath {
    // The segments of `data`, in order; `stoppedAt` gets the byte where reading ended (the size of `data`
    // when all of it was read).
    static std::vector<SVGPathCommand> commands(std::string_view data, std::size_t* stoppedAt = nullptr);
    // The painter path of `data`.
    static QPainterPath parse(const QString& data);
    static QPainterPath path(const std::vector<SVGPathCommand>& commands);

    SVGPath() = delete;
};

} // namespace tw
