/*
 * Checks how CSS weights and font file names map to static font instances, and that Qt then draws
 * with exactly those instances. The first two tests call lookups that need no application. The
 * KitFonts tests run in an offscreen application with the build's fonts registered first, and the
 * total of 50 files listed by the lookup is the same total they expect to find registered.
 */
#include "build_fonts.hpp"
#include "kit/tw_fonts.hpp"
#include "offscreen_application.hpp"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <limits>

namespace tw {
namespace {

// A limit belongs to the heavier weight: 349.9 is still Light, 350 is already Normal. NaN compares
// false with every limit, so it ends up in the last case, ExtraBold.
TEST(TWFonts, CssWeightsMapToQtWeightsWithStrictThresholds) {
    const struct {
        double css;
        QFont::Weight weight;
    } cases[] = {
        {100, QFont::Light},      {349.9, QFont::Light},
        {350, QFont::Normal},     {420, QFont::Normal},
        {449.9, QFont::Normal},   {450, QFont::Medium},
        {549.9, QFont::Medium},   {550, QFont::DemiBold},
        {649.9, QFont::DemiBold}, {650, QFont::Bold},
        {749.9, QFont::Bold},     {750, QFont::ExtraBold},
        {900, QFont::ExtraBold},  {std::numeric_limits<double>::quiet_NaN(), QFont::ExtraBold},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cssWeight(c.css), c.weight) << c.css;
}

TEST(TWFonts, LogicalFilesMapToStaticInstances) {
    ASSERT_EQ(TWFonts::files().size(), 10u);
    EXPECT_EQ(TWFonts::files().front(), "Figtree");
    EXPECT_EQ(TWFonts::files().back(), "Fraunces-Italic");
    // Instances are listed from light to heavy, so index 3 of Figtree's six is the 600 file and
    // the last Newsreader italic is the 800 one. An unknown name gives an empty list, not a
    // fallback family.
    EXPECT_EQ(TWFonts::instanceFiles("Figtree").size(), 6);
    EXPECT_EQ(TWFonts::instanceFiles("Figtree").at(3), "Figtree_600SemiBold.ttf");
    EXPECT_EQ(TWFonts::instanceFiles("Newsreader-Italic").back(), "Newsreader_800ExtraBold_Italic.ttf");
    EXPECT_EQ(TWFonts::instanceFiles("GeistMono").at(2), "GeistMono_500Medium.ttf");
    EXPECT_EQ(TWFonts::instanceFiles("InstrumentSerif-Italic"),
              QStringList{"InstrumentSerif_400Regular_Italic.ttf"});
    EXPECT_TRUE(TWFonts::instanceFiles("Helvetica").isEmpty());
    EXPECT_EQ(TWFonts::allInstanceFiles().size(), 50);
}

class KitFonts : public pv::test::OffscreenApplicationTest {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on to measure a
    // system fallback font.
    void SetUp() override { ASSERT_TRUE(pv::test::registerBuildFonts()); }
};

TEST_F(KitFonts, EachFileIsRegisteredOnceHoweverOftenRegistrationRuns) {
    EXPECT_EQ(TWFonts::registeredFileCount(), 50);
    // Taken before registration is repeated, so a style added by a second registration would show
    // up as a difference below.
    const auto styles = QFontDatabase::styles("Figtree");
    EXPECT_TRUE(pv::test::registerBuildFonts());
    TWFonts::registerOnce();
    TWFonts::registerOnce();
    EXPECT_EQ(TWFonts::registeredFileCount(), 50);
    EXPECT_EQ(QFontDatabase::styles("Figtree"), styles);
}

TEST_F(KitFonts, ThePagesWeightsResolveToTheirStaticFiles) {
    const struct {
        QString family;
        QFont::Weight weight;
        bool italic;
        QString style; // the static file's own style name
    } cases[] = {
        {"Figtree", QFont::DemiBold, false, "SemiBold"},
        {"Figtree", QFont::ExtraBold, false, "ExtraBold"},
        {"Geist", QFont::Normal, false, "Regular"},
        {"Geist", QFont::Medium, false, "Medium"},
        {"Geist Mono", QFont::Medium, false, "Medium"},
        {"Instrument Serif", QFont::Normal, true, "Italic"},
        {"Fraunces", QFont::DemiBold, true, "SemiBold Italic"},
        {"Newsreader", QFont::Light, false, "Light"},
    };
    for (const auto& c : cases) {
        const QFont font = kitFont(c.family, 16, c.weight, c.italic);
        // QFontInfo describes the font Qt matched, not the one requested, so a substituted family
        // or weight fails here. The raw font's style name comes from the loaded file itself.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), c.family);
        EXPECT_EQ(info.weight(), c.weight) << c.family.toStdString();
        EXPECT_EQ(info.italic(), c.italic) << c.family.toStdString();
        EXPECT_TRUE(info.exactMatch()) << c.family.toStdString();
        EXPECT_EQ(QRawFont::fromFont(font).styleName(), c.style) << c.family.toStdString();
        EXPECT_EQ(info.pixelSize(), 16);
    }
}

} // namespace
} // namespace tw
