// Hover help: where the bubble goes, and that it never stands in the way or outlives its element.

#include "offscreen_application.hpp"

#include "widgets/help_overlay.hpp"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>

namespace pv {
namespace {

using test::OffscreenApplicationTest;

// Checks where the help bubble is placed, then its life on real widgets. The fixture puts an
// overlay and a button with help text in one container and sends enter and leave events by hand,
// so no pointer is needed. Entering the button shows the bubble; leaving, hiding or deleting it
// takes the bubble away. Tests with a separate window that has no overlay cover the fallback to
// the ordinary tooltip.
TEST(HelpBubbleGeometry, WidthAndPlacementTable) {
    const struct {
        double container;
        QRectF element;
        bool leading;
        double width;
        QPointF origin;
    } table[] = {
        {1000, QRectF(40, 100, 60, 20), true, 270, {40, 129}},
        {1000, QRectF(140, 100, 60, 20), false, 270, {12, 129}},
        {1000, QRectF(900, 0, 90, 30), true, 270, {718, 39}},
        {1000, QRectF(500, 0, 100, 30), false, 270, {330, 39}},
        {200, QRectF(150, 0, 40, 10), true, 176, {12, 19}},
        {200, QRectF(0, 0, 40, 10), false, 176, {12, 19}},
        {10, QRectF(0, 0, 5, 5), true, 0, {12, 14}},
    };
    // The expected width is 270, or the container less 24 when that is smaller, and not below 0.
    // The bubble starts 9 under the element, aligned to its left or right edge, and is kept 12
    // from the container's sides. At left 900 it would run past 1000, so it moves to 1000 - 12 -
    // 270 = 718; aligned right at 200 it would start at -70, so it moves to 12. In a container of
    // 10 the left margin wins.
    for (const auto& row : table) {
        EXPECT_DOUBLE_EQ(HelpBubbleGeometry::width(row.container), row.width) << row.container;
        EXPECT_EQ(HelpBubbleGeometry::origin(row.container, row.element, row.leading), row.origin)
            << row.container << " " << row.element.left();
    }
}

class HoverHelp : public OffscreenApplicationTest {
protected:
    void SetUp() override {
        container.resize(1000, 600);
        // The overlay is created before the button, so it does not start out on top by creation
        // order. The container owns both through Qt's parent links.
        overlay = new HelpOverlay(&container);
        button = new QPushButton("Stop", &container);
        button->setGeometry(40, 100, 60, 20);
        visibleHelp(button, "Stops the selected processes after a review.");
        container.show();
        processEvents();
    }
    void enter(QWidget* widget) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &event);
    }
    void leave(QWidget* widget) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }

    QWidget container;
    HelpOverlay* overlay = nullptr;
    QPushButton* button = nullptr;
};

TEST_F(HoverHelp, TheBubbleShowsUnderTheHoveredElementAndGoesOnLeave) {
    EXPECT_EQ(button->toolTip(), "Stops the selected processes after a review.");
    EXPECT_FALSE(overlay->showing());
    enter(button);
    ASSERT_TRUE(overlay->showing());
    const QRectF frame = overlay->bubbleFrame();
    // This matches the table's first row: the button's left edge is 40 and its bottom 120, plus 9.
    EXPECT_EQ(frame.topLeft(), QPointF(40, 129));
    EXPECT_DOUBLE_EQ(frame.width(), 270);
    EXPECT_GE(frame.height(), 24 + 12);
    // The bubble follows its element.
    button->move(60, 200);
    // The button's bottom is now 220, so the bubble starts at 229. No events are processed in
    // between, so it has to follow the move immediately.
    EXPECT_EQ(overlay->bubbleFrame().topLeft(), QPointF(60, 229));
    leave(button);
    EXPECT_FALSE(overlay->showing());
    EXPECT_TRUE(overlay->bubbleFrame().isEmpty());
}

TEST_F(HoverHelp, ItNeverTakesAClickAndStaysOnTop) {
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* later = new QPushButton("Later", &container);
    later->show();
    processEvents();
    // Qt keeps child widgets in stacking order with the topmost last, so the overlay must have
    // raised itself above a button added later.
    EXPECT_EQ(container.children().last(), overlay);
    enter(button);
    // What lies under the bubble is still what the pointer finds.
    const QPoint underBubble = overlay->bubbleFrame().center().toPoint();
    // Centres a 20 by 10 button on the middle of the bubble, so the lookup hits a point both of
    // them cover.
    later->setGeometry(QRect(underBubble - QPoint(10, 5), QSize(20, 10)));
    EXPECT_EQ(container.childAt(underBubble), later);
}

TEST_F(HoverHelp, HidingOrDestroyingTheElementLeavesNoBubble) {
    enter(button);
    // No leave event is sent here or before the deletion below, so the bubble has to notice both
    // by itself.
    button->hide();
    EXPECT_FALSE(overlay->showing());
    button->show();
    // The bubble must be showing again before the delete, or the checks after it would pass
    // without testing anything.
    enter(button);
    delete button;
    EXPECT_FALSE(overlay->showing());
    EXPECT_TRUE(overlay->bubbleFrame().isEmpty());
}

TEST_F(HoverHelp, OneHoverShowsOneHelpTheBubbleInAPageElseTheTooltip) {
    // The desktop asks an element for its tooltip after the pointer rests: inside a page the bubble already
    // says it, so the element declines; outside one the tooltip is the only help and shows.
    const auto askTooltip = [](QWidget* element) {
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), element->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(element, &event);
        // Tooltips are shared by the whole application, so the text is compared too; a visible
        // tooltip of another element does not count.
        const bool shown = QToolTip::isVisible() && QToolTip::text() == element->toolTip();
        QToolTip::hideText();
        return shown;
    };
    enter(button);
    EXPECT_TRUE(overlay->showing());
    EXPECT_FALSE(askTooltip(button));
    EXPECT_TRUE(overlay->showing());

    QWidget plain;
    auto* other = new QPushButton("Memory", &plain);
    visibleHelp(other, "Resident memory.");
    plain.show();
    processEvents();
    EXPECT_TRUE(askTooltip(other));
}

TEST_F(HoverHelp, AnElementOutsideAnyOverlayHasOnlyTheTooltip) {
    QWidget plain;
    auto* label = new QPushButton("Memory", &plain);
    visibleHelp(label, "Resident memory.");
    // Entering an element that has no overlay around it must do no harm.
    enter(label);
    EXPECT_EQ(label->toolTip(), "Resident memory.");
    EXPECT_EQ(HelpOverlay::of(label), nullptr);
}

} // namespace
} // namespace pv
