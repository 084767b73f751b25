/*
 * Scrolls a shown QScrollArea and checks the effects that twReveal and twZoom attach to widgets
 * inside it. Moving the scroll bar drives both; the reveal is then run to its end by hand, while
 * the zoom scale can be read at once.
 */
#include "kit/tw_scroll_effects.hpp"
#include "offscreen_application.hpp"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tw {
namespace {

class ScrollEffects : public pv::test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        area.resize(200, 300);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        // Without margins or spacing the views stack to 700 pixels and the last one starts at
        // exactly y = 600, which the scroll offsets in the reveal test rely on.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        top = new QWidget;
        top->setFixedHeight(100);
        layout->addWidget(top);
        auto* filler = new QWidget;
        filler->setFixedHeight(500);
        layout->addWidget(filler);
        bottom = new QWidget;
        bottom->setFixedHeight(100);
        layout->addWidget(bottom);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.show();
        // The layout must have taken effect before a test reads the viewport height or scrolls, or
        // the range would be wrong.
        processEvents();
    }
    QScrollArea area;
    QWidget* top = nullptr;
    QWidget* bottom = nullptr;
};

TEST_F(ScrollEffects, RevealFadesInWhenAViewComesIntoView) {
    auto* effect = twReveal(bottom, false);
    ASSERT_NE(effect, nullptr);
    auto finish = [&] { effect->animation()->setCurrentTime(effect->animation()->duration()); };
    finish();
    EXPECT_EQ(effect->look(), (TWRevealLook{0, 32}));
    // A sliver in view is not yet in view; a third is.
    const int viewport = area.viewport()->height();
    // The viewport's lower edge lands at 610, showing 10 of the view's 100 pixels.
    area.verticalScrollBar()->setValue(600 - viewport + 10);
    finish();
    EXPECT_EQ(effect->look(), (TWRevealLook{0, 32}));
    area.verticalScrollBar()->setValue(600 - viewport + 33);
    EXPECT_EQ(effect->animation()->duration(), 900);
    finish();
    EXPECT_EQ(effect->look(), (TWRevealLook{1, 0}));
    EXPECT_EQ(twReveal(bottom, true), nullptr);
}

TEST_F(ScrollEffects, ZoomShrinksAViewLeavingAtTheTop) {
    auto* effect = twZoom(top, false);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->scale(), 1);
    area.verticalScrollBar()->setValue(50);
    // Half of the 100-pixel view is now above the top edge.
    EXPECT_DOUBLE_EQ(effect->scale(), 0.91);
    area.verticalScrollBar()->setValue(0);
    EXPECT_EQ(effect->scale(), 1);
    // Leaving at the bottom never scales.
    auto* low = twZoom(bottom, false);
    EXPECT_EQ(low->scale(), 1);
}

} // namespace
} // namespace tw
