/*
 * Checks the application's colours and how they reach widgets. The first two tests compare plain
 * values: the palette constants, then the look a button derives from its state flags. The other
 * two use an offscreen application with the build's fonts registered, put the theme on a window
 * and examine widgets created under it. There the expected values come from the same palette
 * constants, so a changed colour can break both kinds of test. Events are sent directly to the
 * buttons, and painting is judged by sampling pixels of a rendered image.
 */
#include "build_fonts.hpp"
#include "kit/tw_card.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_theme.hpp"
#include "offscreen_application.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QEnterEvent>
#include <QFontInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextFragment>

namespace pv {
namespace {

using tw::TWColor;

TEST(PulseTheme, ApplicationPaletteIsInkRebrandedInMint) {
    const auto& p = PulseTheme::palette();
    // Components are fractions from 0 to 1, so the 8-bit brand values are divided by 255. The
    // divisor must stay a floating-point literal: 107 / 255 in integers would be 0 instead of
    // about 0.42.
    const TWColor black{0, 0, 0}, white{1, 1, 1};
    const TWColor brand{107 / 255.0, 201 / 255.0, 158 / 255.0};
    EXPECT_EQ(p.background, black);
    EXPECT_EQ(p.surface, black);
    EXPECT_EQ(p.card, black);
    EXPECT_EQ(p.foreground, white);
    EXPECT_EQ(p.primary, (TWColor{0.943, 0.948, 0.959}));
    EXPECT_EQ(p.primaryForeground, (TWColor{0.039, 0.044, 0.054}));
    EXPECT_EQ(p.secondary, (TWColor{0.095, 0.104, 0.123}));
    EXPECT_EQ(p.muted, (TWColor{0.079, 0.086, 0.101}));
    EXPECT_EQ(p.mutedForeground, (TWColor{0.78, 0.90, 0.86}));
    EXPECT_EQ(p.accent, (TWColor{0.42, 0.79, 0.62, 0.11}));
    EXPECT_EQ(p.border, (TWColor{0.78, 0.90, 0.86, 0.18}));
    EXPECT_EQ(p.hairline, p.border);
    EXPECT_EQ(p.input, (TWColor{1, 1, 1, 0.13}));
    EXPECT_EQ(p.brand, brand);
    // The two greens are close, near 0.42, 0.79 and 0.62, yet must stay distinct values: brand and
    // accentInk take the first, success and the solid theme mints take the second.
    EXPECT_NE(p.brand, VorixPalette::mint);
    EXPECT_EQ(p.brandForeground, black);
    EXPECT_EQ(p.brandSoft, brand.opacity(0.14));
    EXPECT_EQ(p.accentInk, brand);
    EXPECT_EQ(p.toneInk, (TWColor{0.100, 0.082, 0.069}));
    EXPECT_EQ(p.destructive, (TWColor{0.90, 0.46, 0.40}));
    EXPECT_EQ(p.success, VorixPalette::mint);
    EXPECT_EQ(p.warning, (TWColor{0.87, 0.67, 0.28}));
    EXPECT_EQ(p.radius, 8);
    EXPECT_EQ(p.displayWeight, 600);
    EXPECT_EQ(p.displayTracking, -0.025);
    EXPECT_TRUE(p.accentItalic && p.accentSerif && p.displayLowercase && p.uiLowercase && p.isDark);
    EXPECT_FALSE(p.displaySerif || p.textSerif);
    EXPECT_EQ(p.accentFont, "Instrument Serif");
    EXPECT_EQ(p.monoFont, "Geist Mono");
    // The tint and the solid mint are different things.
    EXPECT_EQ(PulseTheme::mint, VorixPalette::mint.opacity(0.18));
    EXPECT_EQ(PulseTheme::mintInk, VorixPalette::mint);
    EXPECT_EQ(PulseTheme::action, VorixPalette::mint);
    EXPECT_EQ(PulseTheme::coralWash, VorixPalette::coral.opacity(0.12));
    EXPECT_EQ(PulseTheme::divider, VorixPalette::secondaryInk.opacity(0.18));
}

TEST(PulseTheme, ControlLookByState) {
    const TWColor mint = VorixPalette::mint, black = VorixPalette::canvas;
    // The flags are prominent, hoverFeedback, enabled, hovering and pressed; a look is label
    // colour, fill, a further colour and opacity. Pressing dims to 0.7, but disabled takes
    // precedence with 0.4, and the two are not multiplied. Hovering changes the fill just for a
    // plain, enabled button that has hover feedback, so the last two rows keep black although
    // hovering is set.
    const struct {
        VorixButton::State state;
        VorixButton::Look look;
    } cases[] = {
        {{true, true, true, false, false}, {black, mint, mint, 1}},
        {{true, true, true, true, false}, {black, mint, mint, 1}},
        {{true, true, true, false, true}, {black, mint, mint, 0.7}},
        {{true, true, false, true, true}, {black, mint, mint, 0.4}},
        {{false, true, true, false, false}, {mint, black, mint.opacity(0.35), 1}},
        {{false, true, true, true, false}, {mint, mint.opacity(0.18), mint.opacity(0.35), 1}},
        {{false, true, true, true, true}, {mint, mint.opacity(0.18), mint.opacity(0.35), 0.7}},
        {{false, true, false, true, false}, {mint, black, mint.opacity(0.35), 0.4}},
        {{false, false, true, true, false}, {mint, black, mint.opacity(0.35), 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VorixButton::look(c.state), c.look)
            << c.state.prominent << c.state.hoverFeedback << c.state.enabled << c.state.hovering
            << c.state.pressed;
}

class ThemedWindow : public test::OffscreenApplicationTest {
protected:
    // A fatal failure here makes the test framework skip the test body, so size and font checks
    // don't run with substituted fonts.
    void SetUp() override { ASSERT_TRUE(test::registerBuildFonts()); }
};

TEST_F(ThemedWindow, ControlsFollowHoverAndTheirSize) {
    QWidget window;
    pulseTheme(&window);
    auto* plain = new VorixButton("Refresh", false, &window);
    auto* disabled = new VorixButton("Refresh", false, &window);
    disabled->setEnabled(false);
    window.show();
    for (auto* button : {plain, disabled}) {
        // Both buttons get the same enter event, so the different fills below come from the
        // enabled flag alone. sendEvent delivers before it returns, which lets the state be read
        // without running an event loop.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(button, &enter);
    }
    EXPECT_TRUE(plain->isHovering());
    EXPECT_EQ(VorixButton::look(plain->state()).fill, VorixPalette::mint.opacity(0.18));
    EXPECT_EQ(VorixButton::look(disabled->state()).fill, VorixPalette::canvas);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plain, &leave);
    EXPECT_FALSE(plain->isHovering());

    // The expected size is measured apart from the button: system font at 13 pixels, medium
    // weight, plus 22 across and 14 down. Rounding comes after the padding is added, so a text
    // 47.2 wide gives 69.2 and then 70.
    QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    system.setPixelSize(13);
    system.setWeight(QFont::Medium);
    const QFontMetricsF metrics(system);
    EXPECT_EQ(plain->sizeHint(), QSize(int(std::ceil(metrics.horizontalAdvance("Refresh") + 22)),
                                       int(std::ceil(metrics.height() + 14))));

    // A prominent control is painted mint with its label in black; at 0.4 when disabled.
    VorixButton prominent("Go", true);
    prominent.resize(prominent.sizeHint());
    QImage image(prominent.size(), QImage::Format_ARGB32_Premultiplied);
    // The black ground makes opacity measurable: a colour drawn at 0.4 over it leaves 0.4 of each
    // component.
    image.fill(Qt::black);
    // DrawChildren leaves out DrawWindowBackground, so the sampled pixel comes from the button's
    // own painting over the black image.
    prominent.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor fill = image.pixelColor(3, prominent.height() / 2);
    EXPECT_NEAR(fill.redF(), 0.42, 0.01);
    EXPECT_NEAR(fill.greenF(), 0.79, 0.01);
    prominent.setEnabled(false);
    // Without this second fill the disabled button would blend over the mint of the first render,
    // 0.79 * 0.4 + 0.79 * 0.6 = 0.79, instead of the expected 0.316.
    image.fill(Qt::black);
    prominent.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_NEAR(image.pixelColor(3, prominent.height() / 2).greenF(), 0.79 * 0.4, 0.01);
}

TEST_F(ThemedWindow, KitViewsUnderTheApplicationPalette) {
    QWidget window;
    pulseTheme(&window);
    EXPECT_EQ(tw::paletteOf(&window), PulseTheme::palette());
    EXPECT_EQ(window.palette().color(QPalette::Highlight), PulseTheme::brand.toQColor());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::black));
    auto* card = new tw::TWCard(12, &window);
    // A radius given to the card wins over the palette's own 8.
    EXPECT_EQ(card->cornerRadius(), 12);
    EXPECT_EQ(tw::TWCard::shadow(tw::paletteOf(card)).opacity, 0.3);
    // The window's palette equals the application's, whose hairline is the border colour, but the
    // card sees the divider colour there.
    EXPECT_EQ(tw::paletteOf(card).hairline, PulseTheme::divider);

    auto* title = new tw::TWDisplay("Live processes", std::nullopt, 22, &window);
    const auto fragment = title->document().begin().begin().fragment();
    // QFontInfo describes the font really in use, not the one asked for, so a fallback family
    // would show up here. DemiBold is 600, the palette's displayWeight.
    const QFontInfo info(fragment.charFormat().font());
    EXPECT_EQ(info.family(), "Figtree");
    EXPECT_EQ(info.weight(), QFont::DemiBold);
    EXPECT_TRUE(info.exactMatch());
}

} // namespace
} // namespace pv
