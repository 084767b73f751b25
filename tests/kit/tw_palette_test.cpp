/*
 * Pins values of the built-in palettes, then checks equality and rebranding. Palettes are handled
 * as plain values: a factory returns one, a test copies it, alters the copy and compares whole
 * objects. The rebranding test leans on that equality to show that brand() leaves the other fields
 * as they were, so a field missing from the comparison would go unnoticed there too.
 */
#include "kit/tw_palette.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tw {
namespace {

TEST(TWPalette, StaticPalettesKeepTheirDistinctiveValues) {
    const auto base = TWPalette::base();
    EXPECT_EQ(base.brand, (TWColor{0.196, 0.399, 0.894}));
    EXPECT_EQ(base.radius, 12);
    EXPECT_FALSE(base.isDark);
    EXPECT_EQ(TWPalette::baseDark().border, (TWColor{1, 1, 1, 0.1}));
    EXPECT_EQ(TWPalette::baseDark().brandSoft, (TWColor{0.196, 0.399, 0.894, 0.18}));
    EXPECT_EQ(TWPalette::paper().displayFont, "Newsreader");
    EXPECT_EQ(TWPalette::paper().displayWeight, 420);
    const auto ink = TWPalette::ink();
    EXPECT_EQ(ink.accentFont, "Instrument Serif");
    EXPECT_EQ(ink.hairline, (TWColor{1, 1, 1, 0.055}));
    EXPECT_EQ(ink.input, (TWColor{1, 1, 1, 0.13}));
    EXPECT_EQ(ink.displayTracking, -0.04);
    EXPECT_TRUE(ink.isDark && ink.accentItalic);
    EXPECT_EQ(TWPalette::hearth().displayFont, "Fraunces");
    EXPECT_EQ(TWPalette::signal().accentInk, (TWColor{0.660, 0.227, 0.000}));
    EXPECT_EQ(TWPalette::signal().toneInk, (TWColor{0.069, 0.086, 0.123}));
    EXPECT_EQ(TWPalette::gallery().border, (TWColor{0.114, 0.086, 0.067, 0.12}));
    EXPECT_EQ(TWPalette::gallery().sansFont, "Figtree");
    EXPECT_EQ(TWPalette::editorialDark().destructive, (TWColor{0.981, 0.533, 0.503}));
    EXPECT_EQ(TWPalette::editorialDark().accentInk, (TWColor{0.820, 0.702, 0.600}));
    EXPECT_TRUE(TWPalette::editorialDark().textSerif);
}

TEST(TWPalette, EqualityCoversEveryField) {
    const auto base = TWPalette::base();
    EXPECT_EQ(base, TWPalette::base());
    const std::function<void(TWPalette&)> changes[] = {
        [](TWPalette& p) { p.textSerif = true; },     [](TWPalette& p) { p.isDark = true; },
        [](TWPalette& p) { p.monoFont = "Geist"; },   [](TWPalette& p) { p.displayTracking = -0.036; },
        [](TWPalette& p) { p.warning.alpha = 0.99; },
    };
    for (const auto& change : changes) {
        // A fresh copy each round keeps the changes apart; if they piled up, the first difference
        // would hide a later field that equality ignores.
        auto changed = base;
        change(changed);
        EXPECT_NE(changed, base);
    }
}

TEST(TWPalette, Rebranding) {
    const TWColor green{0.1, 0.7, 0.3};
    const struct {
        TWPalette palette;
        // Whether accentInk takes the new brand colour; signal and editorialDark keep their own.
        bool accentFollows;
        // Alpha put on the new brand colour to make brandSoft. It is set afresh, not carried over:
        // baseDark starts at 0.18 and comes out at 0.14.
        double softOpacity;
    } cases[] = {
        {TWPalette::base(), true, 0.12},    {TWPalette::baseDark(), true, 0.14},
        {TWPalette::paper(), true, 0.12},   {TWPalette::ink(), true, 0.14},
        {TWPalette::hearth(), true, 0.12},  {TWPalette::gallery(), true, 0.12},
        {TWPalette::signal(), false, 0.12}, {TWPalette::editorialDark(), false, 0.14},
    };
    for (const auto& c : cases) {
        const auto result = brand(c.palette, green);
        EXPECT_EQ(result.brand, green);
        EXPECT_EQ(result.accentInk, c.accentFollows ? green : c.palette.accentInk);
        EXPECT_EQ(result.brandSoft, green.opacity(c.softOpacity));
        EXPECT_EQ(result.brandForeground, c.palette.brandForeground);
        // Everything else is copied.
        auto expected = c.palette;
        // These three fields are checked above and taken from the result, so the comparison can
        // fail only on some other field.
        expected.brand = result.brand;
        expected.accentInk = result.accentInk;
        expected.brandSoft = result.brandSoft;
        EXPECT_EQ(result, expected);
    }
    EXPECT_EQ(brand(TWPalette::ink(), green).brandForeground, (TWColor{0.029, 0.036, 0.052}));
    // Explicit foreground and soft colours win over the palette's own foreground and the derived
    // 0.12 tint.
    const auto given = brand(TWPalette::base(), green, TWColor{0, 0, 0}, TWColor{1, 0, 0, 0.5});
    EXPECT_EQ(given.brandForeground, (TWColor{0, 0, 0}));
    EXPECT_EQ(given.brandSoft, (TWColor{1, 0, 0, 0.5}));
}

} // namespace
} // namespace tw
