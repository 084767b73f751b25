/*
 * Checks the dashboard's delta pill, uptime strip and stat card, first through pure functions and
 * then through live widgets. The pure part covers the colour, geometry and fitting rules with
 * exact numbers and needs no application object. The widget part registers the build's fonts,
 * themes a host widget and builds the children under it, so colours come from the base palette and
 * the host deletes the children. Accessible names are checked along with looks, because a strip or
 * a card presents itself as a single element.
 */
#include "build_fonts.hpp"
#include "dashboard/tw_sparkline.hpp"
#include "dashboard/tw_stat_card.hpp"
#include "dashboard/tw_uptime_strip.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"
#include "offscreen_application.hpp"

#include <QAccessible>
#include <QLayout>
#include <unordered_set>

namespace tw {
namespace {

using Direction = TWDelta::Direction;

TEST(Delta, WelcomeByDefaultOnlyWhenUp) {
    EXPECT_TRUE(TWDelta("1", Direction::up).good);
    EXPECT_FALSE(TWDelta("1", Direction::down).good);
    EXPECT_FALSE(TWDelta("1", Direction::flat).good);
    // An explicit third argument overrides the default in both directions, as for a load figure
    // where falling is welcome.
    EXPECT_TRUE(TWDelta("1", Direction::down, true).good);
    EXPECT_FALSE(TWDelta("1", Direction::up, false).good);
    // The flag takes part in equality: same text and direction, yet different values.
    EXPECT_NE(TWDelta("1", Direction::up), TWDelta("1", Direction::up, false));
    // Needs a hash that agrees with equality, so that two equal deltas collapse into one entry.
    const std::unordered_set<TWDelta> set{TWDelta("1", Direction::up), TWDelta("1", Direction::up)};
    EXPECT_EQ(set.size(), 1u);
}

TEST(Delta, PillTable) {
    const TWPalette p = TWPalette::base();
    // Direction picks the arrow and the flag picks the colour, except for flat, which stays muted
    // whatever the flag says.
    const struct {
        Direction direction;
        bool good;
        TWPillLook look;
    } rows[] = {
        {Direction::up, true, {"\u2191", p.success, p.success.opacity(0.14)}},
        {Direction::up, false, {"\u2191", p.destructive, p.destructive.opacity(0.14)}},
        {Direction::down, true, {"\u2193", p.success, p.success.opacity(0.14)}},
        {Direction::down, false, {"\u2193", p.destructive, p.destructive.opacity(0.14)}},
        {Direction::flat, true, {"\u2192", p.mutedForeground, p.muted}},
        {Direction::flat, false, {"\u2192", p.mutedForeground, p.muted}},
    };
    for (const auto& r : rows) EXPECT_EQ(pillLook(TWDelta("3%", r.direction, r.good), p), r.look) << int(r.direction) << r.good;
    EXPECT_EQ(pillText(TWDelta("12%", Direction::down)), QString::fromUtf8("\u2193 12%"));
}

TEST(UptimeStrip, BarsShareTheWidthWithTwoPixelGaps) {
    // The width is built backwards from the answer: 30 bars of 10 plus 29 gaps of 2 make 358, and
    // (358 - 58) / 30 gives 10 again.
    const auto bars = uptimeBars(30, 0, 0, 30 * 10 + 29 * 2);
    ASSERT_EQ(bars.size(), 30u);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_DOUBLE_EQ(bars[i].width(), 10);
        EXPECT_EQ(bars[i].height(), 28);
        if (i > 0) {
            EXPECT_DOUBLE_EQ(bars[i].left() - bars[i - 1].right(), 2);
        }
    }
    // No days means no bars, so the width is never shared among zero of them.
    EXPECT_TRUE(uptimeBars(0, 0, 0, 300).empty());
    // More days than room: the bars collapse, never a negative width.
    for (const QRectF& bar : uptimeBars(200, 0, 0, 100)) EXPECT_GE(bar.width(), 0);
    EXPECT_EQ(TWUptimeStrip::accessibleText("API", QString("99.9%")), "API: 99.9%");
    EXPECT_EQ(TWUptimeStrip::accessibleText("API", std::nullopt), "API");
}

class StatWidgets : public pv::test::OffscreenApplicationTest {
protected:
    // Fonts come first because the figure test expects the Figtree family and measures text with
    // it.
    void SetUp() override { ASSERT_TRUE(pv::test::registerBuildFonts()); }
};

TEST_F(StatWidgets, TheStripIsOneElementWithBarsColouredByDay) {
    QWidget host;
    twTheme(&host, TWPalette::base());
    using Day = TWUptimeStrip::Day;
    auto* strip = new TWUptimeStrip("API", {Day::up, Day::degraded, Day::down}, QString("99.9%"), &host);
    strip->resize(300, strip->sizeHint().height());
    auto* element = QAccessible::queryAccessibleInterface(strip);
    EXPECT_EQ(element->text(QAccessible::Name), "API: 99.9%");
    // The bars are not exposed one by one; assistive tools meet the name alone.
    EXPECT_EQ(element->childCount(), 0);
    const TWPalette p = TWPalette::base();
    EXPECT_EQ(TWUptimeStrip::color(Day::up, p), p.success.opacity(0.8));
    EXPECT_EQ(TWUptimeStrip::color(Day::degraded, p), p.warning);
    EXPECT_EQ(TWUptimeStrip::color(Day::down, p), p.destructive);
    // An empty strip still keeps its 28-px row.
    auto* empty = new TWUptimeStrip("API", {}, std::nullopt, &host);
    // The row's 28 pixels plus at least 8 more.
    EXPECT_GE(empty->sizeHint().height(), 28 + 8);
    EXPECT_TRUE(empty->bars().empty());
}

TEST_F(StatWidgets, TheCardsPartsFollowWhatIsGiven) {
    QWidget host;
    twTheme(&host, TWPalette::base());
    // Each part left out gives a null pointer rather than a hidden widget, so callers must check
    // before use.
    auto* bare = new TWStatCard("Open ports", "14", std::nullopt, std::nullopt, std::nullopt, &host);
    EXPECT_EQ(bare->pill(), nullptr);
    EXPECT_EQ(bare->trend(), nullptr);
    EXPECT_EQ(bare->hint(), nullptr);
    EXPECT_EQ(bare->labelView()->currentColor(), TWPalette::base().mutedForeground.toQColor());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bare)->text(QAccessible::Name), "Open ports, 14");

    // Down but marked welcome, so the pill turns out in the success colour. The trend adds nothing
    // to the accessible name, which joins label, value, pill text and hint.
    auto* full = new TWStatCard("CPU", "38%", TWDelta("4%", Direction::down, true), std::vector<double>{1, 3, 2}, QString("8 cores"), &host);
    ASSERT_NE(full->trend(), nullptr);
    EXPECT_EQ(full->trend()->height(), 36);
    EXPECT_EQ(full->trend()->lineColor(), TWPalette::base().brand);
    EXPECT_EQ(full->pill()->look().text, TWPalette::base().success);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(full)->text(QAccessible::Name),
              QString::fromUtf8("CPU, 38%, \u2193 4%, 8 cores"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(full)->childCount(), 0);
}

TEST_F(StatWidgets, TheFigureShrinksToSixTenthsThenIsCut) {
    // Arguments are the natural width and the room. The scale is room over width, held between 0.6
    // and 1: 200 for 100 does not enlarge, and 59 would need 0.59, so it stays at 0.6 and the text
    // is cut.
    EXPECT_EQ(fitFigure(100, 200), (TWFigureFit{1, false}));
    EXPECT_EQ(fitFigure(100, 80), (TWFigureFit{0.8, false}));
    EXPECT_EQ(fitFigure(100, 60), (TWFigureFit{0.6, false}));
    EXPECT_EQ(fitFigure(100, 59), (TWFigureFit{0.6, true}));

    QWidget host;
    twTheme(&host, TWPalette::base());
    TWStatValue* value = new TWStatValue("1,284,339,027,555", &host);
    const QFont font = value->font();
    EXPECT_EQ(font.family(), "Figtree");
    EXPECT_EQ(font.pixelSize(), 34);
    EXPECT_EQ(font.weight(), QFont::ExtraBold); // base's display weight 750
    EXPECT_NEAR(font.letterSpacing(), 34 * -0.035 * 0.6, 1.0 / 64); // Qt keeps 1/64 px
    const double natural = value->naturalWidth();
    // Dropping the fraction makes the room up to a pixel narrower than 0.7 of the natural width,
    // hence the tolerance on the scale.
    value->resize(static_cast<int>(natural * 0.7), value->sizeHint().height());
    EXPECT_NEAR(value->fit().scale, 0.7, 0.01);
    EXPECT_EQ(value->shownText(), "1,284,339,027,555");
    // 0.4 is below the 0.6 floor, so shrinking alone cannot make the figure fit.
    value->resize(static_cast<int>(natural * 0.4), value->sizeHint().height());
    EXPECT_TRUE(value->fit().cut);
    EXPECT_TRUE(value->shownText().endsWith(QChar(0x2026)));
    // The full figure has 17 characters and would have 18 with the ellipsis, so fewer than 18
    // means at least one was dropped.
    EXPECT_LT(value->shownText().size(), 18);
}

} // namespace
} // namespace tw
