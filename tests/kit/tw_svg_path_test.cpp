#include "marks/svg_path.hpp"
#include "marks/tw_assistant_mark.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

namespace tw {
namespace {

using Kind = SVGPathCommand::Kind;
using Commands = std::vector<SVGPathCommand>;

SVGPathCommand move(double x, double y) { return {Kind::move, {x, y}}; }
SVGPathCommand line(double x, double y) { return {Kind::line, {x, y}}; }
SVGPathCommand close(double x, double y) { return {Kind::close, {x, y}}; }

TEST(SVGPath, CommandsOfTheExamples) {
    const struct {
        const char* data;
        Commands commands;
    } cases[] = {
        {"", {}},
        {" \t\r\n,", {}},
        {"10 20", {}},
        {"M10 20 30 40", {move(10, 20), line(30, 40)}},
        {"m10 20 5 5", {move(10, 20), line(15, 25)}},
        {"M10-20", {move(10, -20)}},
        {"M.5.5", {move(0.5, 0.5)}},
        {"M1e2,0", {move(100, 0)}},
        {"M+1 5.", {move(1, 5)}},
        {"M1e 0", {}},
        {"M2E+ 0", {}},
        {"M0 0 L10 0 Z 5 5", {move(0, 0), line(10, 0), close(0, 0)}},
        {"M0 0 H10 V10 h-10 z", {move(0, 0), line(10, 0), line(10, 10), line(0, 10), close(0, 0)}},
        {"M0 0 L10 x", {move(0, 0)}},
        {"M0 0 L10", {move(0, 0)}},
        {"M0 0 L1 1\f L2 2", {move(0, 0), line(1, 1)}},
        {"L5 5", {line(5, 5)}},
        {"M0 0 \xC3\xA9 1 1", {move(0, 0)}},
        {"M1 1 z m2 2", {move(1, 1), close(1, 1), move(3, 3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(SVGPath::commands(c.data), c.commands) << c.data;
    // Where reading stops: at the "x", where the repeated L finds no second number (the separators before
    // it are not given back).
    std::size_t stopped = 0;
    SVGPath::commands("M0 0 L10 x", &stopped);
    EXPECT_EQ(stopped, std::string_view("M0 0 L10 ").size());
}

TEST(SVGPath, SmoothCurvesReflectTheirControls) {
    const Commands cubic = SVGPath::commands("M0 0 C0 10 10 10 10 0 S20 -10 20 0");
    ASSERT_EQ(cubic.size(), 3u);
    EXPECT_EQ(cubic[2].kind, Kind::cubic);
    EXPECT_EQ(cubic[2].control1, QPointF(10, -10));
    EXPECT_EQ(cubic[2].control2, QPointF(20, -10));
    EXPECT_EQ(cubic[2].to, QPointF(20, 0));

    const Commands quad = SVGPath::commands("M0 0 Q5 10 10 0 T20 0");
    ASSERT_EQ(quad.size(), 3u);
    EXPECT_EQ(quad[2].kind, Kind::quadratic);
    EXPECT_EQ(quad[2].control1, QPointF(15, -10));

    // After a line there is nothing to reflect: the current point is the first control.
    EXPECT_EQ(SVGPath::commands("M0 0 L5 5 S10 10 20 0")[2].control1, QPointF(5, 5));
    EXPECT_EQ(SVGPath::commands("M0 0 L5 5 T20 0")[2].control1, QPointF(5, 5));
    // Relative curves add the current point of their start.
    EXPECT_EQ(SVGPath::commands("M1 1 c1 1 2 2 3 3")[1], (SVGPathCommand{Kind::cubic, {4, 4}, {2, 2}, {3, 3}}));
}

TEST(SVGPath, ArcsBecomeQuarterTurnCurves) {
    const auto pieces = [](const char* data) {
        const Commands c = SVGPath::commands(data);
        return std::count_if(c.begin(), c.end(), [](const SVGPathCommand& s) { return s.kind == Kind::cubic; });
    };
    EXPECT_EQ(pieces("M0 0 A10 10 0 0 1 20 0"), 2);
    EXPECT_EQ(pieces("M0 0 A10 10 0 1 1 0.5 -1"), 4);
    EXPECT_EQ(pieces("M0 0 A10 10 0 0 1 1 1"), 1);
    // Flags may run into the numbers that follow.
    EXPECT_EQ(SVGPath::commands("M0 0 a10 10 0 1020 0").back().to, QPointF(20, 0));
    // The half circle of radius 10 around (10, 0) passes (10, 10) with the sweep flag set.
    const Commands half = SVGPath::commands("M0 0 A10 10 0 0 1 20 0");
    EXPECT_NEAR(half[1].to.x(), 10, 1e-9);
    EXPECT_NEAR(std::abs(half[1].to.y()), 10, 1e-9);
    EXPECT_EQ(half.back().to, QPointF(20, 0));
    // Radii too small are scaled until the arc fits: the same half circle.
    const Commands scaled = SVGPath::commands("M0 0 A1 1 0 0 1 20 0");
    ASSERT_EQ(scaled.size(), 3u);
    EXPECT_NEAR(scaled[1].to.x(), 10, 1e-9);
    EXPECT_NEAR(std::abs(scaled[1].to.y()), 10, 1e-9);
    // A quarter circle from (0, 0) to (10, 10) with the sweep flag set turns around (0, 10): its controls
    // lie on the tangents at both ends, 4/3 tan(pi/8) of the radius along them. A mirrored sweep would put
    // them on the other side, around (10, 0).
    const double k = 10 * 4.0 / 3.0 * std::tan(std::numbers::pi / 8);
    const Commands quarter = SVGPath::commands("M0 0 A10 10 0 0 1 10 10");
    ASSERT_EQ(quarter.size(), 2u);
    EXPECT_EQ(quarter[1].kind, Kind::cubic);
    EXPECT_NEAR(quarter[1].control1.x(), k, 1e-9);
    EXPECT_NEAR(quarter[1].control1.y(), 0, 1e-9);
    EXPECT_NEAR(quarter[1].control2.x(), 10, 1e-9);
    EXPECT_NEAR(quarter[1].control2.y(), 10 - k, 1e-9);
    const Commands other = SVGPath::commands("M0 0 A10 10 0 0 0 10 10");
    ASSERT_EQ(other.size(), 2u);
    EXPECT_NEAR(other[1].control1.x(), 0, 1e-9);
    EXPECT_NEAR(other[1].control1.y(), k, 1e-9);
    EXPECT_NEAR(other[1].control2.x(), 10 - k, 1e-9);
    EXPECT_NEAR(other[1].control2.y(), 10, 1e-9);
    // An end that differs from the start, however little, still draws an arc: only the same point in
    // both coordinates is a line.
    for (const char* data : {"M0 0 A10 10 0 1 1 1e-13 0", "M0 0 A10 10 0 1 1 0 1e-13"}) {
        const Commands tiny = SVGPath::commands(data);
        ASSERT_GE(tiny.size(), 2u) << data;
        EXPECT_EQ(tiny.back().kind, Kind::cubic) << data;
    }
    // No radius, or no distance: a straight line.
    EXPECT_EQ(SVGPath::commands("M0 0 A0 10 0 0 1 20 0")[1], line(20, 0));
    EXPECT_EQ(SVGPath::commands("M5 5 A10 10 0 0 1 5 5")[1], line(5, 5));
    // A flag that is not 0 or 1 ends the parse.
    EXPECT_EQ(SVGPath::commands("M0 0 A10 10 0 2 1 20 0"), (Commands{move(0, 0)}));
    // Numbers too large to square, or a rotation that is not finite: a line, never a loop.
    EXPECT_EQ(SVGPath::commands("M0 0 A1e200 1e200 0 0 1 20 0")[1], line(20, 0));
    EXPECT_EQ(SVGPath::commands("M0 0 A10 10 1e400 0 1 20 0")[1], line(20, 0));
    EXPECT_EQ(SVGPath::commands("M0 0 A10 10 0 0 1 1e400 0")[1].kind, Kind::line);
}

TEST(AssistantMarks, EachParsesToItsLastByteAndFitsItsRectangle) {
    for (const TWAssistant assistant : allAssistants()) {
        const QByteArray data = TWAssistantMark::artwork(assistant).toLatin1();
        ASSERT_FALSE(data.isEmpty()) << rawValue(assistant).toStdString();
        std::size_t stopped = 0;
        const Commands all = SVGPath::commands(data.toStdString(), &stopped);
        EXPECT_EQ(stopped, std::size_t(data.size())) << rawValue(assistant).toStdString();
        EXPECT_GT(all.size(), 4u);
        const QRectF bounds = TWAssistantMark(assistant).path().boundingRect();
        EXPECT_TRUE(QRectF(-0.01, -0.01, 24.02, 24.02).contains(bounds)) << rawValue(assistant).toStdString();
    }
    EXPECT_EQ(TWAssistantMark(TWAssistant::grok).path(), TWAssistantMark(TWAssistant::grok).path());
    EXPECT_NE(TWAssistantMark(TWAssistant::grok).path(), TWAssistantMark(TWAssistant::claude).path());

    const QTransform fit = TWAssistantMark::fitting(QRectF(0, 0, 48, 30));
    EXPECT_DOUBLE_EQ(fit.m11(), 1.25);
    EXPECT_EQ(fit.mapRect(QRectF(0, 0, 24, 24)), QRectF(9, 0, 30, 30));
    EXPECT_EQ(TWAssistantMark::fitting(QRectF(0, 0, 24, 24)).mapRect(QRectF(0, 0, 24, 24)), QRectF(0, 0, 24, 24));
    const QPainterPath collapsed = TWAssistantMark(TWAssistant::claude).path(QRectF(10, 20, 0, 8));
    EXPECT_EQ(collapsed.boundingRect(), QRectF(10, 24, 0, 0));
}

} // namespace
} // namespace tw
