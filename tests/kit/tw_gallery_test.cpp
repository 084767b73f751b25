/*
 * Checks the gallery sections twice over: first as plain functions for geometry, cropping,
 * palettes, scrims and layout choice, then as real widgets rendered offscreen with the build's
 * fonts. The widget tests read the same numbers back from geometry, text documents, palettes and
 * pixels. Where layout matters, a widget is sized, shown and given a run of the event queue before
 * it is measured. One device, 300 wide with ratio 0.5 and so 582 high, recurs in the hero and
 * showcase tests, so a change to its proportions reaches them as well.
 */
#include "build_fonts.hpp"
#include "gallery/tw_caption.hpp"
#include "gallery/tw_device.hpp"
#include "gallery/tw_sections.hpp"
#include "gallery/tw_statement_rows.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_lede.hpp"
#include "kit/tw_rule.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"
#include "offscreen_application.hpp"

#include <QAccessible>
#include <QImage>
#include <QTextBlock>
#include <QTextFragment>
#include <QVBoxLayout>
#include <cmath>

namespace tw {
namespace {

TEST(Device, GeometryFromWidthAndAspectRatio) {
    // The bezel is 3 % of the width, 9, on each side. The screen is 300 - 18 = 282 wide and 282 /
    // 0.5 = 564 high, and adding the bezel back gives 564 + 18 = 582. The ratio belongs to the
    // screen, not to the whole device.
    EXPECT_DOUBLE_EQ(TWDevice::height(300, 0.5), 582);
    const TWDeviceGeometry g = TWDevice::geometryFor(300, 0.5);
    EXPECT_DOUBLE_EQ(g.bezel, 9);
    EXPECT_EQ(g.screen, QRectF(9, 9, 282, 564));
    EXPECT_DOUBLE_EQ(g.cornerRadius, 40.5);
    // The inner radius scales with the screen's width of 282, not with the device's 300.
    EXPECT_DOUBLE_EQ(g.screenRadius, 0.115 * 282);
    EXPECT_DOUBLE_EQ(g.island.width(), 81);
    // The island's height and top follow the device's height, while its width follows the device's
    // width; it is centred, at 300 / 2.
    EXPECT_DOUBLE_EQ(g.island.height(), 0.025 * 582);
    EXPECT_DOUBLE_EQ(g.island.top(), 0.033 * 582);
    EXPECT_DOUBLE_EQ(g.island.center().x(), 150);
    // The edge line does not shrink in step with the device: a quarter of the width would turn 1.2
    // into 0.3, but a small device keeps 0.5.
    EXPECT_DOUBLE_EQ(TWDevice::geometryFor(100, 0.5).edgeLine, 0.5);
    EXPECT_DOUBLE_EQ(TWDevice::geometryFor(400, 0.5).edgeLine, 1.2);
}

TEST(Device, AScreenshotIsCroppedNeverLetterboxed) {
    // Each source is the largest centred part of the image with the target's shape. For 200 x 100
    // into a square that is 100 wide, starting at (200 - 100) / 2 = 50; for 100 x 400 into 100 x
    // 200 it is 200 high, starting at 100.
    const struct {
        QSizeF image, target;
        QRectF source;
    } cases[] = {
        {{200, 100}, {100, 100}, {50, 0, 100, 100}}, // wider: sides cut
        {{100, 400}, {100, 200}, {0, 100, 100, 200}}, // taller: top and bottom cut
        {{50, 100}, {100, 200}, {0, 0, 50, 100}},     // same shape: whole image
    };
    for (const auto& c : cases) {
        const QRectF s = TWDevice::fillSource(c.image, c.target);
        EXPECT_EQ(s, c.source);
        // The source has the target's proportions, so the target is filled edge to edge.
        EXPECT_NEAR(s.width() / s.height(), c.target.width() / c.target.height(), 1e-9);
    }
}

TEST(PaletteVariants, ShowcaseAndOverPhotoReplaceTheirFieldsAndKeepTheRest) {
    for (const TWPalette& source : {TWPalette::base(), TWPalette::editorialDark(), TWPalette::gallery()}) {
        // The expectation starts as a copy of the source and only the listed fields are
        // overwritten, so comparing whole palettes also catches a field that changed by accident.
        TWPalette expected = source;
        // The only replaced field that depends on the source palette; the others are the same
        // fixed colours for every palette.
        expected.background = source.toneInk;
        expected.foreground = {0.957, 0.922, 0.878};
        expected.mutedForeground = {0.706, 0.647, 0.588};
        expected.border = {1, 1, 1, 0.12};
        expected.hairline = {1, 1, 1, 0.08};
        expected.brand = {0.914, 0.541, 0.373};
        expected.accentInk = {0.561, 0.498, 0.439};
        // Set whatever the source was, since light text on a dark ground is wanted even from a
        // light palette.
        expected.isDark = true;
        EXPECT_EQ(source.showcase(), expected);
        EXPECT_EQ(source.showcase().brandSoft, source.brandSoft);

        // Unlike the showcase, this variant leaves background and border alone and changes only
        // the text and brand colours and the dark flag.
        TWPalette photo = source;
        photo.foreground = {1, 1, 1};
        photo.mutedForeground = {1, 1, 1, 0.86};
        photo.brand = {1.0, 0.851, 0.761};
        photo.accentInk = {1, 1, 1, 0.72};
        photo.isDark = true;
        EXPECT_EQ(source.overPhoto(), photo);
        EXPECT_EQ(source.overPhoto().background, source.background);
        EXPECT_EQ(source.overPhoto().border, source.border);
    }
}

TEST(Sections, HeroStageAndCoverScrims) {
    const TWHeroStage stage = heroStage(300, 0.5);
    EXPECT_DOUBLE_EQ(stage.deviceHeight, 582);
    // The stage shows nine tenths of the device, 0.9 * 582 = 523.8, which leaves 58.2 hidden. The
    // backdrop starts at 0.26 * 582 = 151.32.
    EXPECT_DOUBLE_EQ(stage.stageHeight, 523.8);
    EXPECT_DOUBLE_EQ(stage.backdropTop, 151.32);
    EXPECT_NEAR(stage.hiddenDevice, 58.2, 1e-9);
    const TWColor s{20 / 255.0, 12 / 255.0, 6 / 255.0};
    // Each stop is a position and a colour. The last one keeps the same red, green and blue at
    // opacity 0, so the scrim fades out without shifting in hue.
    EXPECT_EQ(coverLeadingScrim(), (std::vector<TWGradientStop>{{0, s.opacity(0.62)}, {0.45, s.opacity(0.25)}, {0.7, s.opacity(0)}}));
    EXPECT_EQ(coverBottomScrim(), (std::vector<TWGradientStop>{{0, s.opacity(0.7)}, {0.55, s.opacity(0)}}));
}

TEST(StatementRows, LayoutChoice) {
    // 620 is the least width for the wide layout, however short the body text is.
    EXPECT_EQ(wideStatementWidth(100, false), 620);
    // With a status the columns are title 200, body 500 and status 120 with two gaps of 24,
    // together 868, which is above the least width and so decides.
    EXPECT_EQ(wideStatementWidth(500, true), 200 + 24 + 500 + 24 + 120);
    // A body of 100 would need only 468, so the least width of 620 is the limit here. Both limits
    // are inclusive: 620 and 868 are wide, one pixel less is compact.
    EXPECT_EQ(chooseStatementLayout(100, true, 619), TWStatementLayout::compact);
    EXPECT_EQ(chooseStatementLayout(100, true, 620), TWStatementLayout::wide);
    EXPECT_EQ(chooseStatementLayout(500, true, 868), TWStatementLayout::wide);
    EXPECT_EQ(chooseStatementLayout(500, true, 867), TWStatementLayout::compact);
    EXPECT_NE(TWStatementRow("A", "b", QString("On"), true), TWStatementRow("A", "b", QString("On"), false));
    // The flag makes two rows unequal but does not change their id, so a row whose status changes
    // is still the same row.
    EXPECT_EQ(TWStatementRow("A", "b", QString("On"), true).id(), TWStatementRow("A", "b", QString("On"), false).id());
}

class Gallery : public pv::test::OffscreenApplicationTest {
protected:
    void SetUp() override { ASSERT_TRUE(pv::test::registerBuildFonts()); }

    static QImage screenshot(QSize size, QColor color) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }
    // Renders `widget` at its own size.
    static QImage render(QWidget* widget) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and a widget need not paint all of its area, so the
        // image is cleared before rendering.
        image.fill(Qt::transparent);
        widget->render(&image);
        return image;
    }
};

TEST_F(Gallery, TheDeviceIsOneLabelledImageInADarkBezel) {
    // The picture is four times as wide as it is high and the screen half as wide as it is high,
    // so it can fill the screen only by losing its sides.
    TWDevice device(screenshot({400, 100}, Qt::red), 200, 0.5, Qt::black);
    auto* element = QAccessible::queryAccessibleInterface(&device);
    EXPECT_EQ(element->text(QAccessible::Name), "App screen");
    EXPECT_EQ(element->role(), QAccessible::Graphic);
    // No children: a screen reader meets the device as a single image and does not step into its
    // parts.
    EXPECT_EQ(element->childCount(), 0);
    // A given label replaces the default name, and a null image is accepted.
    TWDevice labelled(QImage(), 200, 0.5, Qt::black, QString("Orbit's overview"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&labelled)->text(QAccessible::Name), "Orbit's overview");

    const QImage image = render(&device);
    // The frame need not begin at the widget's corner, so every sampled point below is offset by
    // its top left.
    const QRectF frame = device.frameRect();
    const TWDeviceGeometry& g = device.frame();
    // Inside the bezel, beside the screen: #0D0A08.
    const QPoint bezel = (frame.topLeft() + QPointF(g.bezel / 2, frame.height() / 2)).toPoint();
    // The bezel is 6 px at a width of 200, so the point lies 3 px in from the left; at half height
    // it is clear of the rounded corners.
    EXPECT_EQ(image.pixelColor(bezel).rgb(), QColor(13, 10, 8).rgb());
    // A wide red screenshot fills the screen to its edges: red just inside the top and bottom.
    for (const double y : {g.screen.top() + 2, g.screen.center().y(), g.screen.bottom() - 2}) {
        // A letterboxed picture would leave the points 2 px inside the top and bottom without any
        // red.
        const QPoint p = (frame.topLeft() + QPointF(g.screen.center().x(), y)).toPoint();
        EXPECT_EQ(image.pixelColor(p).rgb(), QColor(Qt::red).rgb()) << y;
    }
}

TEST_F(Gallery, CaptionsAndNotes) {
    QWidget host;
    twTheme(&host, TWPalette::base());
    auto* plain = new TWCaption(std::nullopt, "Readings refresh.", &host);
    EXPECT_EQ(plain->document().toPlainText(), "Readings refresh.");
    // An empty lead is not the same as no lead: the space that separates it from the text is still
    // written.
    auto* empty = new TWCaption(QString(""), "Readings refresh.", &host);
    EXPECT_EQ(empty->document().toPlainText(), " Readings refresh.");
    // The first fragment of the first block is that space, and it carries the lead's own format,
    // semibold in the foreground colour.
    const QTextCharFormat lead = empty->document().begin().begin().fragment().charFormat();
    EXPECT_EQ(lead.font().weight(), QFont::DemiBold);
    EXPECT_EQ(lead.foreground().color(), TWPalette::base().foreground.toQColor());
    auto* note = new TWNote("Development build.", &host);
    EXPECT_EQ(note->style().colorIn(TWPalette::base()), TWPalette::base().mutedForeground.opacity(0.85).toQColor());
}

TEST_F(Gallery, TheHeaderBlockIsCappedAndPlacedBySide) {
    const QString lede = QString("A long lede that runs well past six hundred and forty pixels when it is set on one single line of text.");
    QWidget host;
    twTheme(&host, TWPalette::base());
    auto* trailing = new GalleryHeader(QString("Eyebrow"), "Title", std::nullopt, lede, 30, Qt::AlignTrailing, &host);
    const QRect block = trailing->blockGeometry(1200);
    // The lede is far longer than 640, so the cap decides the width and not the text.
    EXPECT_EQ(block.width(), 640);
    // right() is the last pixel inside, so the block is flush with the trailing edge of 1200 and
    // starts at 560.
    EXPECT_EQ(block.right(), 1199);
    // Its wrapped lines stay leading-aligned.
    EXPECT_EQ(trailing->lede()->document().begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    auto* centred = new GalleryHeader(std::nullopt, "Title", std::nullopt, lede, 30, Qt::AlignHCenter, &host);
    EXPECT_EQ(centred->blockGeometry(1200).left(), (1200 - 640) / 2);
    // A centred header centres its text as well, whereas the trailing one moves only the block.
    EXPECT_EQ(centred->title()->document().begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Narrower than 640, it takes the width it is offered and grows taller.
    EXPECT_GT(centred->heightForWidth(300), centred->heightForWidth(1200));
}

TEST_F(Gallery, TheHeroSinksItsDeviceBelowTheStage) {
    auto* actions = new QWidget;
    actions->setFixedSize(100, 40);
    TWHero hero(std::nullopt, "Title", std::nullopt, std::nullopt, std::nullopt, screenshot({300, 600}, Qt::blue), std::nullopt, 0.5,
                std::nullopt, 300, 40, actions);
    twTheme(&hero, TWPalette::base());
    // The height comes from the hero's own hint, so the stage gets the room it asked for at this
    // width.
    hero.resize(900, hero.sizeHint().height());
    hero.show();
    processEvents();
    EXPECT_EQ(hero.stage()->height(), 524); // 523.8 px
    // 151.32 rounded to whole pixels. The backdrop runs from there to the stage's last row, which
    // is height - 1.
    EXPECT_EQ(hero.backdrop()->geometry().top(), 151);
    EXPECT_EQ(hero.backdrop()->geometry().bottom(), hero.stage()->height() - 1);
    // The device keeps its full height and starts at the top; the shorter stage cuts it off
    // instead of scaling it down.
    EXPECT_EQ(hero.device()->frameRect().height(), 582);
    EXPECT_EQ(hero.device()->geometry().top(), 0);
    // What the stage hides of the device: its lowest 58.2 px.
    EXPECT_NEAR(hero.device()->frameRect().height() - hero.stage()->height(), 58.2, 0.5);
    EXPECT_EQ(hero.note(), nullptr);
    // The caller's widget is used as it is, not wrapped or replaced, so the same pointer comes
    // back.
    EXPECT_EQ(hero.actions(), actions);

    TWHero noted(std::nullopt, "Title", std::nullopt, std::nullopt, QString("Runs on Linux."), QImage(), std::nullopt, 0.5,
                 std::nullopt, 300, 40);
    // The note is created only when a text is given, and it is centred below a hero of any
    // alignment tested here.
    ASSERT_NE(noted.note(), nullptr);
    EXPECT_EQ(noted.note()->document().begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Without a backdrop the stage shows the brand gradient.
    EXPECT_FALSE(noted.backdrop()->image().has_value());
}

TEST_F(Gallery, TheShowcaseDrawsItsSectionInItsOwnPalette) {
    QWidget page;
    twTheme(&page, TWPalette::base());
    auto* column = new QVBoxLayout(&page);
    auto* bare = new TWShowcase(std::nullopt, "Title", std::nullopt, std::nullopt, QImage(), std::nullopt, 0.5, QString("Live."),
                                std::nullopt, std::nullopt, 300, 400, 34, &page);
    auto* noted = new TWShowcase(std::nullopt, "Title", std::nullopt, std::nullopt, QImage(), std::nullopt, 0.5, std::nullopt,
                                 std::nullopt, QString("A note."), 300, 400, 34, &page);
    column->addWidget(bare);
    column->addWidget(noted);
    page.resize(900, 2000);
    page.show();
    processEvents();
    // The "Live." text does not count as caption or note. The caption area exists only if one of
    // those is given, as the second section shows with a note alone.
    EXPECT_EQ(bare->captionArea(), nullptr);
    ASSERT_NE(noted->captionArea(), nullptr);
    EXPECT_EQ(noted->caption(), nullptr);
    ASSERT_NE(noted->note(), nullptr);
    // bottom() is the plate's last row, so + 1 gives its edge; the gap down to the caption area is
    // 18.
    EXPECT_EQ(noted->captionArea()->mapTo(noted, QPoint(0, 0)).y() - (noted->plate()->geometry().bottom() + 1), 18);
    // The section's palette is the page's showcase; the page keeps its own.
    EXPECT_EQ(bare->derivedPalette(), TWPalette::base().showcase());
    // A child deep in the section finds the derived palette, while the page around it stays on the
    // one it was given.
    EXPECT_EQ(paletteOf(bare->header()->title()), TWPalette::base().showcase());
    EXPECT_EQ(paletteOf(&page), TWPalette::base());
    // The device is raised by a tenth of its height and cut by the plate's top.
    EXPECT_NEAR(bare->device()->mapTo(bare->plate(), bare->device()->frameRect().topLeft().toPoint()).y(), -58.2, 1);
    // Re-themed around it, the section follows.
    twTheme(&page, TWPalette::gallery());
    // The palette is read after a fresh show and a run of the event queue, so nothing is claimed
    // about it right after the theme call.
    page.hide();
    page.show();
    processEvents();
    EXPECT_EQ(bare->derivedPalette(), TWPalette::gallery().showcase());
}

TEST_F(Gallery, TheCoverPlacesItsTitleAboveTheBottomAndDarkensItsCorner) {
    QWidget page;
    twTheme(&page, TWPalette::base());
    auto* column = new QVBoxLayout(&page);
    // Without margins each cover spans the page's full width, and the corner pixel sampled below
    // belongs to the cover itself.
    column->setContentsMargins(0, 0, 0, 0);
    auto* plain = new TWCover(std::nullopt, "Title", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 300, 30, &page);
    auto* credited = new TWCover(std::nullopt, "Title", std::nullopt, std::nullopt, std::nullopt, QString("Photo: M. O."), 300, 30, &page);
    column->addWidget(plain);
    column->addWidget(credited);
    page.resize(800, 600);
    page.show();
    processEvents();
    // The title block ends 48 above the cover's bottom, or 56 when there is a credit, which itself
    // sits 16 above the bottom.
    EXPECT_EQ(plain->height() - (plain->header()->geometry().bottom() + 1), 48);
    EXPECT_EQ(credited->height() - (credited->header()->geometry().bottom() + 1), 56);
    EXPECT_EQ(credited->height() - (credited->credit()->geometry().bottom() + 1), 16);
    EXPECT_EQ(plain->credit(), nullptr);
    // Texts are white whatever the host palette.
    EXPECT_EQ(paletteOf(plain->header()->title()).foreground, (TWColor{1, 1, 1}));

    // The bottom-leading corner: the brand gradient's bottom under both scrims at full strength. Everything
    // inside the cover, its gradient too, is drawn in the over-photo palette.
    const QImage image = render(plain);
    const TWPalette p = TWPalette::base().overPhoto();
    // Ordinary "over" blending, done per channel: the top colour times its alpha plus the colour
    // beneath times the rest.
    const auto over = [](QColor under, TWColor top) {
        return QColor::fromRgbF(float(top.red * top.alpha + under.redF() * (1 - top.alpha)),
                                float(top.green * top.alpha + under.greenF() * (1 - top.alpha)),
                                float(top.blue * top.alpha + under.blueF() * (1 - top.alpha)));
    };
    // Built from the bottom up: background, brand at 0.85, then both scrims at their first stops.
    // The scrims let through 0.38 * 0.3 = 0.114 of the gradient, so the corner is almost all scrim
    // colour.
    QColor expected = over(p.background.toQColor(), p.brand.opacity(0.85));
    expected = over(expected, coverLeadingScrim().front().color);
    expected = over(expected, coverBottomScrim().front().color);
    const QColor corner = image.pixelColor(0, image.height() - 1);
    // A few steps of tolerance cover rounding to 8 bits at each layer and the fact that a pixel's
    // centre lies slightly inside the gradient's end.
    EXPECT_NEAR(corner.red(), expected.red(), 3);
    EXPECT_NEAR(corner.green(), expected.green(), 3);
    EXPECT_NEAR(corner.blue(), expected.blue(), 3);
}

TEST_F(Gallery, StatementRowsRulesLayoutsAndStatusColours) {
    QWidget host;
    twTheme(&host, TWPalette::base());
    auto* empty = new TWStatementRows({}, &host);
    // There is one rule more than there are rows: an empty list still draws one, and three rows
    // draw four.
    EXPECT_EQ(empty->findChildren<TWRule*>().size(), 1);

    auto* list = new TWStatementRows({TWStatementRow("Local", "Stays here.", QString("Always"), true),
                                      TWStatementRow("Sent", "Nothing is sent.", QString("Always"), false),
                                      TWStatementRow("Long", QString("A long explanation ").repeated(8))},
                                     &host);
    EXPECT_EQ(list->findChildren<TWRule*>().size(), 4);
    const auto& rows = list->rowViews();
    // 600 is below the least wide width of 620, so even the short rows stack.
    for (auto* row : rows) EXPECT_EQ(row->layoutFor(600), TWStatementLayout::compact);
    EXPECT_EQ(rows[0]->layoutFor(1000), TWStatementLayout::wide);
    // The long text needs more than 1000 on one line, so the choice is made row by row and one
    // list can mix both layouts.
    EXPECT_EQ(rows[2]->layoutFor(1000), TWStatementLayout::compact);
    EXPECT_EQ(rows[2]->status(), nullptr);

    host.show();
    rows[0]->resize(1000, rows[0]->heightForWidth(1000));
    processEvents();
    EXPECT_EQ(rows[0]->title()->width(), 200);
    EXPECT_EQ(rows[0]->status()->width(), 120);
    EXPECT_EQ(rows[0]->status()->geometry().right(), 999);
    EXPECT_EQ(rows[0]->title()->geometry().left(), 0);
    // The body starts after the title column and one gap, 200 + 24; the status takes the last 120
    // pixels, up to 999.
    EXPECT_EQ(rows[0]->body()->geometry().left(), 224);

    // Both statuses read "Always", so only the row's flag can explain the different colours.
    EXPECT_EQ(rows[0]->status()->currentColor(), TWPalette::base().brand.toQColor());
    EXPECT_EQ(rows[1]->status()->currentColor(), TWPalette::base().mutedForeground.opacity(0.8).toQColor());
    // The row is announced as one phrase: title, body and status joined by commas, with the body's
    // own full stop kept.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rows[0])->text(QAccessible::Name), "Local, Stays here., Always");
}

} // namespace
} // namespace tw
