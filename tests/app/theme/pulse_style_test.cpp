// The program's scroll bars as a person meets them: drawn in shades of the palette they sit on (the dark
// application palette and a light one alike), the handle set apart from its track, lighter under the
// pointer and in the accent while dragged; and, with no arrow buttons, still scrolled by a click on the
// track and a drag of the handle to the very end. And a list's focus ring survives a change of style.

#include "offscreen_application.hpp"

#include "kit/tw_palette.hpp"
#include "kit/tw_theme.hpp"
#include "theme/pulse_style.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/scroll_area_focus_ring.hpp"

#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <cmath>
#include <memory>

namespace pv {
namespace {

int lightness(const QColor& colour) {
    return qGray(colour.rgb());
}

class ScrollBarLook : public test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        bar = std::make_unique<QScrollBar>(Qt::Vertical);
        bar->setStyle(&style);
        bar->setRange(0, 400);
        bar->setPageStep(100);
        bar->resize(PulseStyle::scrollBarExtent, 250);
    }
    QRect handle() const {
        QStyleOptionSlider option;
        option.initFrom(bar.get());
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.sliderPosition = option.sliderValue = bar->value();
        return style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar.get());
    }
    // What the style draws for the bar in `state`, with `active` the part under the pointer or pressed.
    QImage drawn(QStyle::State state, QStyle::SubControls active) const {
        QStyleOptionSlider option;
        option.initFrom(bar.get());
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = option.sliderValue = bar->value();
        option.state |= state;
        option.activeSubControls = active;
        QImage image(bar->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, bar.get());
        return image;
    }
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
        QApplication::sendEvent(bar.get(), &event);
    }

    PulseStyle style;
    std::unique_ptr<QScrollBar> bar;
};

TEST_F(ScrollBarLook, HandleAndTrackTakeThePalettesShadesAndReadOnDarkAndLight) {
    const struct {
        const char* name;
        tw::TWPalette palette;
    } palettes[] = {{"application", PulseTheme::palette()}, {"paper", tw::TWPalette::paper()}};
    QColor handles[2];
    int index = 0;
    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        bar->setPalette(tw::qtPalette(palette));
        const ScrollBarInk ink = ScrollBarInk::of(bar->palette());
        bar->setValue(0);
        const QImage image = bar->grab().toImage();
        const QRect shown = handle();
        // No arrow buttons: the handle starts at the top of the bar.
        EXPECT_LE(shown.top(), 0);
        EXPECT_EQ(image.pixelColor(shown.center()), ink.handle);
        EXPECT_EQ(image.pixelColor(bar->width() / 2, bar->height() - 6), ink.track);
        EXPECT_GE(std::abs(lightness(ink.handle) - lightness(ink.track)), 60);
        // The track is of the page it sits on, not a grey of its own.
        EXPECT_LE(std::abs(lightness(ink.track) - lightness(bar->palette().color(QPalette::Window))), 25);
        handles[index++] = ink.handle;
    }
    EXPECT_NE(handles[0], handles[1]);
}

TEST_F(ScrollBarLook, TheHandleBrightensUnderThePointerAndTakesTheAccentWhileDragged) {
    bar->setPalette(tw::qtPalette(PulseTheme::palette()));
    const ScrollBarInk ink = ScrollBarInk::of(bar->palette());
    const QPoint middle = handle().center();
    const QStyle::State enabled = QStyle::State_Enabled;
    const QColor resting = drawn(enabled, QStyle::SC_None).pixelColor(middle);
    const QColor pointed = drawn(enabled | QStyle::State_MouseOver, QStyle::SC_ScrollBarSlider).pixelColor(middle);
    const QColor pressed =
        drawn(enabled | QStyle::State_MouseOver | QStyle::State_Sunken, QStyle::SC_ScrollBarSlider).pixelColor(middle);
    EXPECT_EQ(resting, ink.handle);
    EXPECT_EQ(pointed, ink.hovered);
    EXPECT_EQ(pressed, ink.pressed);
    EXPECT_GT(lightness(pointed), lightness(resting));
    EXPECT_EQ(pressed, PulseTheme::brand.toQColor());

    // A list's faint highlight still gives a handle that shows while dragged.
    QPalette wash = bar->palette();
    wash.setColor(QPalette::Highlight, PulseTheme::mintInk.opacity(0.1).toQColor());
    EXPECT_EQ(ScrollBarInk::of(wash).pressed.alpha(), 255);

    // With nothing to scroll there is no handle to take.
    bar->setRange(0, 0);
    EXPECT_EQ(drawn(enabled, QStyle::SC_None).pixelColor(middle), ink.track);
}

TEST_F(ScrollBarLook, AClickOnTheTrackPagesAndADragReachesTheEnd) {
    bar->show();
    const QPoint track(bar->width() / 2, bar->height() - 10);
    send(QEvent::MouseButtonPress, track, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, track, Qt::NoButton);
    EXPECT_EQ(bar->value(), 100);

    bar->setValue(0);
    const QPoint grip = handle().center();
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(grip.x(), bar->height() + 40), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(grip.x(), bar->height() + 40), Qt::NoButton);
    EXPECT_EQ(bar->value(), bar->maximum());
    // At the end the handle meets the bar's end.
    EXPECT_EQ(handle().bottom(), bar->rect().bottom());
}

// A change of style takes every widget's polish off in one pass: the ring of a list goes with it without
// pulling a widget out from under that pass, and the new style gives the list one ring again.
TEST_F(ScrollBarLook, AListKeepsOneRingAcrossAChangeOfStyle) {
    QWidget window;
    QListWidget list(&window);
    list.addItem(QStringLiteral("one"));
    window.show();
    QApplication::setStyle(new PulseStyle);
    processEvents();
    ASSERT_NE(ScrollAreaFocusRing::of(&list), nullptr);
    QApplication::setStyle(new PulseStyle);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list.findChildren<ScrollAreaFocusRing*>().size(), 1);
    list.setStyle(&style);
    list.setStyle(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list.findChildren<ScrollAreaFocusRing*>().size(), 1);
}

} // namespace
} // namespace pv
