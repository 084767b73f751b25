/*
 * Tests the charts from their arithmetic outwards. Free functions turn values into a scale, and
 * that scale with a plot rectangle into line and area paths; label positions, value marks, colours
 * and short number texts are computed apart from them. These are checked with plain numbers and no
 * widget. The Charts fixture then builds the widgets off screen to see that the same rules reach
 * the plot, and what a screen reader is told. Larger values lie higher, so the top of a range maps
 * to y 0 of the plot.
 */
#include "build_fonts.hpp"
#include "dashboard/tw_area_chart.hpp"
#include "dashboard/tw_compact_number.hpp"
#include "dashboard/tw_sparkline.hpp"
#include "kit/tw_theme.hpp"
#include "offscreen_application.hpp"

#include <QAccessible>
#include <QImage>
#include <cmath>

namespace tw {
namespace {

// The x range runs from 0 to the last position, but is at least 1 wide. The y range is padded by
// 0.08 of the spread on both sides: 2 to 9 spreads over 7, so the padding is 0.56. A flat series
// is padded as if its spread were 1, which keeps its range from having no height.
TEST(ChartGeometry, SparklineRanges) {
    const struct {
        std::vector<double> values;
        TWChartScale scale;
    } cases[] = {
        {{}, {{0, 1}, {-0.08, 1.08}}},
        {{3}, {{0, 1}, {3 - 0.08, 3 + 0.08}}},
        {{5, 5, 5, 5}, {{0, 3}, {4.92, 5.08}}},
        {{0, 100}, {{0, 1}, {-8, 108}}},
        {{2, 9, 4}, {{0, 2}, {2 - 0.56, 9 + 0.56}}},
    };
    for (const auto& c : cases) {
        const TWChartScale s = sparklineScale(c.values);
        EXPECT_DOUBLE_EQ(s.x.lower, c.scale.x.lower);
        EXPECT_DOUBLE_EQ(s.x.upper, c.scale.x.upper);
        EXPECT_DOUBLE_EQ(s.y.lower, c.scale.y.lower) << c.values.size();
        EXPECT_DOUBLE_EQ(s.y.upper, c.scale.y.upper) << c.values.size();
    }
    // One value sits at the left edge.
    const double one[] = {3};
    // Position 0 in an x range of 0 to 1 lands on the left edge; a range of no width would give a
    // single value no defined place.
    EXPECT_EQ(chartLine(one, sparklineScale(one), QRectF(0, 0, 100, 10)).elementAt(0).x, 0);
}

TEST(ChartGeometry, AreaChartRangesLabelsAndName) {
    // Series of different lengths share one scale: the longer one sets x to 0 to 4, and the
    // largest value, 8, sets the top to 1.15 x 8 = 9.2.
    const std::vector<TWChartSeries> two{TWChartSeries("CPU", {1, 2, 3}), TWChartSeries("Memory", {4, 5, 6, 7, 8})};
    const TWChartScale s = areaChartScale(two);
    EXPECT_EQ(s.x, (TWChartRange{0, 4}));
    EXPECT_DOUBLE_EQ(s.y.upper, 1.15 * 8);
    EXPECT_EQ(s.y.lower, 0);
    // The shorter series ends at its own last position.
    const QPainterPath shorter = chartLine(two[0].values, s, QRectF(0, 0, 400, 100));
    EXPECT_EQ(shorter.elementCount(), 3);
    // Position 2 of 4 in a plot 400 wide is x 200; the shorter series is not stretched to the
    // right edge.
    EXPECT_DOUBLE_EQ(shorter.elementAt(2).x, 200);
    EXPECT_EQ(areaChartAccessibleName(two), "CPU and Memory over time");

    // With no series the scale falls back to a largest value of 1, so the axes still have an
    // extent.
    const TWChartScale none = areaChartScale({});
    EXPECT_EQ(none.x, (TWChartRange{0, 1}));
    EXPECT_DOUBLE_EQ(none.y.upper, 1.15);
    EXPECT_EQ(areaChartAccessibleName({}), " over time");

    const struct {
        qsizetype labels;
        std::vector<int> shown;
    } steps[] = {{0, {}}, {1, {0}}, {6, {0, 1, 2, 3, 4, 5}}, {7, {0, 2, 4, 6}}, {13, {0, 3, 6, 9, 12}}, {36, {0, 6, 12, 18, 24, 30}}};
    // The cases fit a step of the label count divided by six and rounded up, counted from 0: 13
    // labels give a step of 3 and five shown, 36 give a step of 6 and six shown.
    for (const auto& c : steps) EXPECT_EQ(areaChartLabelPositions(c.labels), c.shown) << c.labels;
}

// A series over time is placed by its own x, not its position: uneven gaps stay uneven, and the area closes
// on the floor under the first and the last point.
TEST(ChartGeometry, PointsArePlacedByTheirOwnX) {
    const QPointF points[] = {{100, 20}, {110, 50}, {140, 100}};
    const TWChartScale s{{100, 140}, {0, 100}};
    const QRectF plot(0, 0, 400, 100);
    const QPainterPath line = chartLine(points, s, plot);
    ASSERT_EQ(line.elementCount(), 3);
    // x 110 is 10 of 40 along the range, so 100 of 400 px; y 50 is half the height.
    EXPECT_EQ(QPointF(line.elementAt(1)), QPointF(100, 50));
    EXPECT_EQ(QPointF(line.elementAt(2)), QPointF(400, 0));
    const QPainterPath area = chartArea(points, 0, s, plot);
    // The path starts on the floor, runs through the three points as elements 1 to 3 and returns
    // to the floor as element 4.
    EXPECT_EQ(QPointF(area.elementAt(0)), QPointF(0, 100));
    EXPECT_EQ(QPointF(area.elementAt(4)), QPointF(400, 100));
    // No points give an empty path, not one that closes on the floor.
    EXPECT_TRUE(chartArea(std::span<const QPointF>(), 0, s, plot).isEmpty());
    // By position, the same values sit at 0, 1 and 2.
    const double values[] = {0, 50, 100};
    EXPECT_EQ(QPointF(chartLine(values, TWChartScale{{0, 2}, {0, 100}}, plot).elementAt(1)), QPointF(200, 50));
}

// The number of marks decides. A top of 9.2 gets five marks in steps of 2 and two in steps of 5,
// so 2 wins. A top of 2300 gets five in steps of 500 and three in steps of 1000, equally far from
// four, and the larger step is expected.
TEST(ChartGeometry, ValueMarksAreOneTwoOrFiveStepsNearestToFour) {
    const struct {
        TWChartRange range;
        std::vector<double> marks;
    } cases[] = {
        {{0, 1.15}, {0, 0.5, 1}},
        {{0, 115}, {0, 50, 100}},
        {{0, 9.2}, {0, 2, 4, 6, 8}},
        {{0, 2300}, {0, 1000, 2000}},
        {{0, 0.3}, {0, 0.1, 0.2, 0.3}},
        {{0, 0}, {}},
        {{0, std::nan("")}, {}},
        {{0, -4}, {}},
    };
    // The marks are compared exactly, so adding up steps would fail: 0.1 three times is
    // 0.30000000000000004, not 0.3. A top that is zero, negative or not a number gives no marks.
    for (const auto& c : cases) EXPECT_EQ(chartValueMarks(c.range), c.marks) << c.range.upper;
}

TEST(ChartGeometry, SeriesColoursOpacitiesAndWidths) {
    const TWPalette p = TWPalette::base();
    const TWColor own{0.1, 0.2, 0.3};
    const std::vector<TWChartSeries> series{TWChartSeries("A", {1}), TWChartSeries("B", {1}), TWChartSeries("C", {1}),
                                            TWChartSeries("D", {1}, own)};
    // The first series takes the brand colour and later ones share a faded foreground, unless a
    // series brings its own colour, which wins.
    EXPECT_EQ(areaSeriesColor(series, 0, p), p.brand);
    EXPECT_EQ(areaSeriesColor(series, 1, p), p.foreground.opacity(0.42));
    EXPECT_EQ(areaSeriesColor(series, 2, p), p.foreground.opacity(0.42));
    EXPECT_EQ(areaSeriesColor(series, 3, p), own);
    EXPECT_EQ(areaFillOpacity(0), 0.24);
    EXPECT_EQ(areaFillOpacity(2), 0.10);
    EXPECT_EQ(areaLineWidth(0), 2);
    EXPECT_EQ(areaLineWidth(1), 1.5);
}

TEST(CompactNumber, ShortCompactNotationInTheGivenLocale) {
    EXPECT_EQ(compactNumber(0, "en_US"), "0");
    EXPECT_EQ(compactNumber(1200, "en_US"), "1.2K");
    EXPECT_EQ(compactNumber(1500000, "en_US"), "1.5M");
    EXPECT_EQ(compactNumber(0.5, "en_US"), "0.5");
    // German short notation leaves thousands uncompacted and starts at millions, with a decimal
    // comma and a no-break space.
    EXPECT_EQ(compactNumber(1200, "de_DE"), QString::fromUtf8("1200"));
    EXPECT_EQ(compactNumber(1500000, "de_DE"), QString::fromUtf8("1,5\u00a0Mio."));
    // Values that are not finite give no text at all.
    EXPECT_EQ(compactNumber(std::nan(""), "en_US"), std::nullopt);
    EXPECT_EQ(compactNumber(INFINITY, "en_US"), std::nullopt);
}

class Charts : public pv::test::OffscreenApplicationTest {
protected:
    void SetUp() override { ASSERT_TRUE(pv::test::registerBuildFonts()); }
};

TEST_F(Charts, TheAreaChartSpeaksOneSummaryAndHidesItsLegend) {
    QWidget host;
    twTheme(&host, TWPalette::base());
    auto* chart = new TWAreaChart({TWChartSeries("CPU", {1, 2}), TWChartSeries("Memory", {3, 4})}, {"a", "b"}, 160, &host);
    auto* plot = QAccessible::queryAccessibleInterface(chart->plot());
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->text(QAccessible::Name), "CPU and Memory over time");
    // No children, so a screen reader meets the one summary and not the parts of the drawing.
    EXPECT_EQ(plot->childCount(), 0);
    // The legend repeats names that the summary already speaks.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(chart->legend())->state().invisible);
    EXPECT_EQ(chart->plot()->height(), 160);

    auto* spark = new TWSparkline({1, 2, 3}, std::nullopt, 36, &host);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(spark)->state().invisible);
    EXPECT_EQ(spark->height(), 36);
    // Without a colour of its own the line takes the brand colour of the host's palette.
    EXPECT_EQ(spark->lineColor(), TWPalette::base().brand);
    EXPECT_EQ(TWSparkline({1}, TWColor{1, 0, 0}, 20).lineColor(), (TWColor{1, 0, 0}));
}

TEST_F(Charts, ThePlotLabelsItsMarksAndDashesAllButTheFirstGridLine) {
    QWidget host;
    twTheme(&host, TWPalette::base());
    QStringList labels;
    for (int i = 0; i < 13; ++i) labels << QString::number(i);
    auto* chart = new TWAreaChart({TWChartSeries("Requests", std::vector<double>(13, 1600))}, labels, 200, &host);
    host.resize(600, 300);
    chart->resize(600, 260);
    // The cast is unchecked and holds as long as plot() returns a TWAreaChartPlot. The locale is
    // passed in so that the labels do not depend on the machine.
    const TWAreaChartMarks marks = static_cast<TWAreaChartPlot*>(chart->plot())->marks("en_US");
    // 0 to 1.15 x 1600 = 1840: marks at 0, 500, 1000, 1500.
    ASSERT_EQ(marks.values.size(), 4u);
    EXPECT_EQ(marks.values[0].label, "0");
    EXPECT_FALSE(marks.values[0].dashed);
    EXPECT_EQ(marks.values[3].label, "1.5K");
    EXPECT_TRUE(marks.values[1].dashed && marks.values[2].dashed && marks.values[3].dashed);
    std::vector<int> shown;
    for (const auto& [position, text] : marks.positions) shown.push_back(position);
    // Thirteen labels give a step of 3, the same rule as areaChartLabelPositions.
    EXPECT_EQ(shown, (std::vector<int>{0, 3, 6, 9, 12}));
    EXPECT_GT(marks.plot.width(), 0);
}

} // namespace
} // namespace tw
