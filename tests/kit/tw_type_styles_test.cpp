/*
 * Checks that text widgets take fonts, colours and letter spacing from the palette in force at
 * their place in the widget tree. A test sets a palette on a parent with twTheme or applyTheme,
 * builds text widgets under it, then flattens each widget's QTextDocument with runs() and compares
 * the formats with the palette's own colours. The fixture registers the fonts before each test,
 * since the assertions name font families.
 */
#include "build_fonts.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_lede.hpp"
#include "kit/tw_theme.hpp"
#include "offscreen_application.hpp"

#include <QDialog>
#include <QTextBlock>
#include <QTextFragment>
#include <vector>

namespace tw {
namespace {

struct Run {
    QString text;
    QTextCharFormat format;
};

// Goes through the blocks in order and the fragments inside each, so block borders vanish from the
// result. Within a block a fragment is a stretch of text in one format, which lets the vector's
// size tell how many differently styled stretches there are.
std::vector<Run> runs(const QTextDocument& document) {
    std::vector<Run> out;
    for (auto block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            out.push_back({it.fragment().text(), it.fragment().charFormat()});
    return out;
}

class TypeStyles : public pv::test::OffscreenApplicationTest {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so missing fonts show up here
    // and not as a string of family mismatches.
    void SetUp() override { ASSERT_TRUE(pv::test::registerBuildFonts()); }
};

TEST_F(TypeStyles, AWidgetReadsTheNearestPalette) {
    QWidget outer;
    auto* inner = new QWidget(&outer);
    auto* leaf = new QWidget(inner);
    EXPECT_EQ(paletteOf(leaf), TWPalette::base());
    EXPECT_EQ(paletteOf(leaf).brand, (TWColor{0.196, 0.399, 0.894}));
    twTheme(&outer, TWPalette::paper());
    EXPECT_EQ(paletteOf(leaf), TWPalette::paper());
    // inner now has a palette of its own, so the search from leaf stops there, while outer keeps
    // paper.
    applyTheme(inner, TWPalette::ink());
    EXPECT_EQ(paletteOf(leaf), TWPalette::ink());
    EXPECT_EQ(paletteOf(&outer), TWPalette::paper());
    // A dialog is its own window, yet it looks through its parent.
    auto* dialog = new QDialog(inner);
    EXPECT_EQ(paletteOf(dialog), TWPalette::ink());
    // The theme sets Qt's palette and default font too.
    EXPECT_EQ(inner->palette().color(QPalette::Highlight), TWPalette::ink().brand.toQColor());
    EXPECT_EQ(inner->palette().color(QPalette::WindowText), TWPalette::ink().foreground.toQColor());
    EXPECT_EQ(inner->palette().color(QPalette::Window), TWPalette::ink().background.toQColor());
    EXPECT_EQ(inner->font().family(), "Geist");
    EXPECT_EQ(inner->font().pixelSize(), 16);
    EXPECT_TRUE(inner->autoFillBackground());
}

TEST_F(TypeStyles, DisplayRunsFollowThePalette) {
    QWidget base;
    // An empty accent is still an accent, unlike std::nullopt further down: it yields a second run
    // holding just the joining space, hence two runs and a text that ends in a space.
    auto* title = new TWDisplay("Hello World", QString(), 32, &base);
    auto r = runs(title->document());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(title->document().toPlainText(), "hello world ");
    EXPECT_EQ(r[0].text, "hello world");
    EXPECT_EQ(r[0].format.font().family(), "Figtree");
    EXPECT_EQ(r[0].format.font().weight(), QFont::ExtraBold);
    EXPECT_EQ(r[0].format.font().pixelSize(), 32);
    // Spacing scales with the size: 32 * -0.035 = -1.12 pixels.
    EXPECT_NEAR(r[0].format.fontLetterSpacing(), -1.12, 1e-9);
    EXPECT_EQ(r[0].format.fontLetterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(r[0].format.foreground().color(), TWPalette::base().foreground.toQColor());
    // Same face as the display: the display weight, upright, in the accent ink.
    EXPECT_EQ(r[1].text, " ");
    EXPECT_EQ(r[1].format.font().family(), "Figtree");
    EXPECT_EQ(r[1].format.font().weight(), QFont::ExtraBold);
    EXPECT_FALSE(r[1].format.font().italic());
    EXPECT_EQ(r[1].format.foreground().color(), TWPalette::base().accentInk.toQColor());
    // The accessible name keeps the capitals passed to the constructor, though the document shows
    // them lowered.
    EXPECT_EQ(title->accessibleName(), "Hello World ");

    QWidget ink;
    twTheme(&ink, TWPalette::ink());
    auto* accented = new TWDisplay("Why It Feels Slow", QString("Right Now"), 32, &ink);
    r = runs(accented->document());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].text, " right now");
    EXPECT_EQ(r[1].format.font().family(), "Instrument Serif");
    EXPECT_TRUE(r[1].format.font().italic());
    EXPECT_EQ(r[1].format.font().weight(), QFont::Normal);
    EXPECT_NEAR(r[1].format.fontLetterSpacing(), 32 * -0.04, 1e-9);

    auto* plain = new TWDisplay("Only", std::nullopt, 22, &ink);
    EXPECT_EQ(runs(plain->document()).size(), 1u);
    // Re-theming rebuilds the document.
    applyTheme(&ink, TWPalette::hearth());
    // The document is walked again because runs copied before the theme change still hold the old
    // formats.
    EXPECT_EQ(runs(accented->document())[1].format.font().family(), "Fraunces");
    EXPECT_EQ(runs(accented->document())[0].format.font().weight(), QFont::DemiBold);
}

TEST_F(TypeStyles, EyebrowKeepsItsCaseAndLedeIsMuted) {
    QWidget host;
    twTheme(&host, TWPalette::gallery());
    auto* eyebrow = new TWEyebrow("Live Processes", &host);
    auto r = runs(eyebrow->document());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "Live Processes");
    EXPECT_EQ(r[0].format.font().pixelSize(), 13);
    EXPECT_EQ(r[0].format.font().weight(), QFont::DemiBold);
    EXPECT_EQ(r[0].format.foreground().color(), TWPalette::gallery().brand.toQColor());

    auto* lede = new TWLede("A Longer Paragraph that wraps onto more than one line when it is narrow", &host);
    r = runs(lede->document());
    EXPECT_EQ(r[0].format.font().family(), "Newsreader");
    EXPECT_EQ(r[0].format.font().pixelSize(), 19);
    EXPECT_EQ(r[0].format.foreground().color(), TWPalette::gallery().mutedForeground.toQColor());
    const auto block = lede->document().begin().blockFormat();
    // This type adds its value to the line, so the 4 below is extra pixels and not a whole line
    // height.
    EXPECT_EQ(block.lineHeightType(), QTextBlockFormat::LineDistanceHeight);
    EXPECT_EQ(block.lineHeight(), 4);
    // Wrapping takes the full height: narrower is taller, never cut.
    EXPECT_GT(lede->heightForWidth(120), lede->heightForWidth(900));
    // A Qt layout asks for heightForWidth only when this is true.
    EXPECT_TRUE(lede->hasHeightForWidth());
}

} // namespace
} // namespace tw
