/*
 * Tests the kit's buttons, cards, status pills and section headers for size, colour and spacing.
 * Nothing is shown on a screen: sizes are set by hand, layouts are run with activate and
 * animations are moved to their end. Expected text widths are computed from the same registered
 * fonts the widgets use, not written down as pixels. Static functions derive colours, radii and
 * shadows from a palette and are checked without drawing, while the pill is also rendered into an
 * image and read pixel by pixel.
 */
#include "build_fonts.hpp"
#include "kit/tw_button.hpp"
#include "kit/tw_card.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_lede.hpp"
#include "kit/tw_section_header.hpp"
#include "kit/tw_status_pill.hpp"
#include "kit/tw_theme.hpp"
#include "offscreen_application.hpp"

#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace tw {
namespace {

class Components : public pv::test::OffscreenApplicationTest {
protected:
    // Widths below come from Figtree and Geist Mono metrics; with a font missing, Qt would measure
    // a substitute.
    void SetUp() override { ASSERT_TRUE(pv::test::registerBuildFonts()); }
};

TEST_F(Components, ButtonsSizesAndColoursByKind) {
    QWidget host;
    twTheme(&host, TWPalette::base());
    for (const auto kind :
         {TWButton::Kind::brand, TWButton::Kind::solid, TWButton::Kind::outline, TWButton::Kind::link}) {
        auto* button = new TWButton("Export", kind, &host);
        // The width is measured on "export", the label as the base palette shows it, not as it was
        // passed in. Rounding up keeps a fraction of a pixel from cutting the text.
        const QFontMetricsF metrics(kitFont("Figtree", 16, QFont::DemiBold));
        const int inset = kind == TWButton::Kind::link ? 4 : 22;
        EXPECT_EQ(button->sizeHint().width(),
                  static_cast<int>(std::ceil(2 * inset + metrics.horizontalAdvance("export"))));
        EXPECT_EQ(button->sizeHint().height(), kind == TWButton::Kind::link ? 32 : 46);
        EXPECT_EQ(button->shownText(), "export");
    }
    const auto base = TWPalette::base();
    // Brand and solid have a fill and no border, outline a border and no fill, and link neither.
    EXPECT_EQ(TWButton::look(TWButton::Kind::brand, base),
              (TWButton::Look{base.brandForeground, base.brand, std::nullopt}));
    EXPECT_EQ(TWButton::look(TWButton::Kind::solid, base),
              (TWButton::Look{base.primaryForeground, base.primary, std::nullopt}));
    EXPECT_EQ(TWButton::look(TWButton::Kind::outline, base),
              (TWButton::Look{base.foreground, std::nullopt, base.border}));
    EXPECT_EQ(TWButton::look(TWButton::Kind::link, base),
              (TWButton::Look{base.brand, std::nullopt, std::nullopt}));
}

TEST_F(Components, APressedButtonShrinksAndFadesThenSpringsBack) {
    TWButton button("Go", TWButton::Kind::solid);
    button.resize(button.sizeHint());
    EXPECT_EQ(button.pressAmount(), 0);
    button.setDown(true);
    // setDown changes the state without emitting pressed, so the signal that starts the animation
    // is sent by hand.
    emit button.pressed();
    auto* animation = button.pressAnimation();
    EXPECT_EQ(animation->duration(), 220);
    // Moves the animation to its end at once, so the test needs no event loop or waiting.
    animation->setCurrentTime(animation->duration());
    EXPECT_DOUBLE_EQ(button.pressAmount(), 1);
    EXPECT_DOUBLE_EQ(TWButton::pressedScale(button.pressAmount()), 0.98);
    EXPECT_DOUBLE_EQ(TWButton::pressedOpacity(button.pressAmount()), 0.9);
    button.setDown(false);
    emit button.released();
    // This relies on the release running the same animation object that was fetched after the
    // press.
    animation->setCurrentTime(animation->duration());
    EXPECT_DOUBLE_EQ(button.pressAmount(), 0);
    // The capsule is the hit area: its rounded corner is not.
    EXPECT_TRUE(button.rect().contains(0, 0));
    // At a height of 46 the corner's radius is 23 and its centre (23, 23). The point (1, 1) is
    // about 31 px from there, outside the capsule though inside the widget's rectangle.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      {});
    QCoreApplication::sendEvent(&button, &press);
    EXPECT_FALSE(button.isDown());
}

TEST_F(Components, CardsFollowThePalette) {
    // Radius and shadow opacity vary by palette, with ink's shadow the strongest; blur and offset
    // are the same for the four.
    const struct {
        TWPalette palette;
        double radius;
        double shadow;
    } cases[] = {{TWPalette::base(), 16, 0.06},
                 {TWPalette::ink(), 14, 0.3},
                 {TWPalette::paper(), 10, 0.06},
                 {TWPalette::gallery(), 24, 0.06}};
    for (const auto& c : cases) {
        EXPECT_EQ(TWCard::cornerRadius(c.palette), c.radius);
        const auto shadow = TWCard::shadow(c.palette);
        EXPECT_EQ(shadow.opacity, c.shadow);
        EXPECT_EQ(shadow.blur, 18);
        EXPECT_EQ(shadow.offset, QPointF(0, 8));
    }
    QWidget host;
    twTheme(&host, TWPalette::paper());
    auto* card = new TWCard(20, &host);
    auto* content = new QWidget;
    content->setFixedHeight(30);
    card->contentLayout()->addWidget(content);
    card->resize(400, card->sizeHint().height());
    // The card is not shown, so its layout has to be run before the content's position means
    // anything.
    card->contentLayout()->activate();
    EXPECT_EQ(card->cornerRadius(), 10);
    // Content inset by the padding inside the card's shape, which leaves room for the shadow.
    const QRectF shape = card->cardRect();
    EXPECT_EQ(content->geometry().topLeft(), (shape.topLeft() + QPointF(20, 20)).toPoint());
    // Below the shape the shadow needs its offset of 8 plus its blur of 18, so 26 px, with one
    // pixel of slack for rounding.
    EXPECT_GE(card->height() - shape.bottom(), 8 + 18 - 1);
    EXPECT_EQ(card->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(Components, ADangerPillUnderEditorialDarkIsDrawnInItsToneColour) {
    QWidget host;
    twTheme(&host, TWPalette::editorialDark());
    auto* pill = new TWStatusPill("lost", TWStatusPill::Tone::danger, &host);
    const auto tone = TWPalette::editorialDark().destructive;
    // Pins the palette's value, since the pixel checks below compare with these three numbers.
    EXPECT_EQ(tone, (TWColor{0.981, 0.533, 0.503}));
    EXPECT_EQ(TWStatusPill::toneColor(TWStatusPill::Tone::neutral, TWPalette::base()),
              TWPalette::base().mutedForeground);
    EXPECT_EQ(TWStatusPill::toneColor(TWStatusPill::Tone::brand, TWPalette::base()), TWPalette::base().brand);
    const QFontMetricsF metrics(kitFont("Geist Mono", 11, QFont::Medium));
    // From left to right: 8 of padding, a dot of 5, a gap of 5, the text and 8 of padding. The
    // dot's centre is therefore read near x 10 further down.
    EXPECT_EQ(pill->sizeHint(),
              QSize(static_cast<int>(std::ceil(8 + 5 + 5 + metrics.horizontalAdvance("lost") + 8)),
                    static_cast<int>(std::ceil(3 + metrics.height() + 3))));
    pill->resize(pill->sizeHint());
    QImage image(pill->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without the flag for the window background, the pill is drawn on the transparent image
    // alone. An opaque background would hide the 0.12 alpha checked below.
    pill->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The dot's centre is the tone itself; the capsule beside it is the tone at 0.12.
    const QColor dot = image.pixelColor(8 + 2, pill->height() / 2);
    EXPECT_NEAR(dot.redF(), 0.981, 0.01);
    EXPECT_NEAR(dot.greenF(), 0.533, 0.01);
    EXPECT_NEAR(dot.blueF(), 0.503, 0.01);
    // Four pixels from the right edge is inside the padding of 8, where no letter can colour the
    // sample.
    const QColor wash = image.pixelColor(pill->width() - 4, pill->height() / 2);
    EXPECT_NEAR(wash.alphaF(), 0.12, 0.01);
    // The tolerance is wider than for the dot because premultiplied storage at 0.12 alpha leaves
    // about 31 colour levels, steps of roughly 0.03.
    EXPECT_NEAR(wash.redF(), 0.981, 0.03);
    EXPECT_NEAR(wash.greenF(), 0.533, 0.03);
}

TEST_F(Components, SectionHeaderSpacingAndAlignment) {
    TWSectionHeader titleOnly(std::nullopt, "Memory & thermals", std::nullopt, std::nullopt, Qt::AlignLeading,
                              22);
    // heightForWidth gives -1 when a widget's height does not depend on its width; 200 then stands
    // in.
    titleOnly.resize(500, titleOnly.heightForWidth(500) > 0 ? titleOnly.heightForWidth(500) : 200);
    titleOnly.layout()->activate();
    EXPECT_EQ(titleOnly.eyebrow(), nullptr);
    EXPECT_EQ(titleOnly.lede(), nullptr);
    EXPECT_EQ(titleOnly.title()->y(), 0);
    // A missing eyebrow or lede leaves no spacing behind: the header is as tall as its title.
    EXPECT_EQ(titleOnly.sizeHint().height(), titleOnly.title()->sizeHint().height());

    TWSectionHeader full("Live", "Processes", std::nullopt, "Everything the user can see.", Qt::AlignLeading,
                         32);
    full.resize(600, 300);
    full.layout()->activate();
    // QRect's bottom is the last row inside, hence the extra 1: an eyebrow ending on row 13 and a
    // title starting at 26 are 12 apart.
    EXPECT_EQ(full.title()->y() - full.eyebrow()->geometry().bottom() - 1, 12);
    EXPECT_EQ(full.lede()->y() - full.title()->geometry().bottom() - 1, 16);

    TWSectionHeader trailing(std::nullopt, "Right", std::nullopt, "Lines stay leading", Qt::AlignTrailing,
                             22);
    trailing.resize(600, 200);
    trailing.layout()->activate();
    // In a width of 600 the last column is 599, so the title touches the trailing edge.
    EXPECT_EQ(trailing.title()->geometry().right(), 599);
    EXPECT_LT(trailing.title()->x(), 599);
    // Trailing alignment moves the blocks but leaves the lede's lines aligned left, whereas a
    // centred header centres its lines too. The mask drops the vertical alignment bits before
    // comparing.
    EXPECT_EQ(trailing.lede()->document().begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);

    TWSectionHeader centred(std::nullopt, "Middle", std::nullopt, "Centred lines", Qt::AlignHCenter, 22);
    EXPECT_EQ(centred.lede()->document().begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
}

} // namespace
} // namespace tw
