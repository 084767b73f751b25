/*
 * Checks the motion arithmetic without any widget: geometry gives a phase, and the phase gives a
 * scale or a reveal look. No phase means in view; negative phases belong to the top edge, positive
 * ones to the bottom.
 */
#include "kit/tw_motion.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(TWMotion, ZoomAndRevealByPhase) {
    const struct {
        TWScrollPhase phase;
        double scale;
        TWRevealLook reveal;
    } cases[] = {
        {-1.0, 0.82, {0, 32}}, {-0.5, 0.91, {0, 32}}, {0.0, 1, {0, 32}},
        {0.7, 1, {0, 32}},     {1.0, 1, {0, 32}},     {std::nullopt, 1, {1, 0}},
    };
    // Only the top edge shrinks: half a phase out gives 1 - 0.5 * 0.18 = 0.91, while positive
    // phases keep 1.
    for (const auto& c : cases) {
        EXPECT_NEAR(twZoomScale(c.phase, false), c.scale, 1e-12);
        EXPECT_EQ(twRevealLook(c.phase, false), c.reveal);
        // Reduce motion: nothing changes, at any phase.
        EXPECT_EQ(twZoomScale(c.phase, true), 1);
        EXPECT_EQ(twRevealLook(c.phase, true), (TWRevealLook{1, 0}));
    }
}

TEST(TWMotion, PhasesFromGeometry) {
    const QRect viewport(0, 0, 100, 400);
    EXPECT_EQ(twRevealPhase(QRect(0, 100, 100, 100), viewport), std::nullopt);
    // 15 % visible counts as in view; less does not, on either side.
    EXPECT_EQ(twRevealPhase(QRect(0, 385, 100, 100), viewport), std::nullopt);
    // Only 10 of its 100 pixels are inside.
    EXPECT_EQ(twRevealPhase(QRect(0, 390, 100, 100), viewport), 1.0);
    EXPECT_EQ(twRevealPhase(QRect(0, -90, 100, 100), viewport), -1.0);
    // Half of the height is past the top, hence -0.5; further out the phase stops at -1.
    EXPECT_EQ(twZoomPhase(QRect(0, -50, 100, 100), viewport), -0.5);
    EXPECT_EQ(twZoomPhase(QRect(0, -300, 100, 100), viewport), -1.0);
    EXPECT_EQ(twZoomPhase(QRect(0, 350, 100, 100), viewport), 0.5);
    EXPECT_EQ(twZoomPhase(QRect(0, 10, 100, 100), viewport), std::nullopt);
}

TEST(TWMotion, SpringsSettleAtTheirDurationAndRevealIsACubicCurve) {
    EXPECT_EQ(TWMotion::press().durationMs, 220);
    EXPECT_EQ(TWMotion::state().durationMs, 441);
    for (const auto* animation : {&TWMotion::press(), &TWMotion::state()}) {
        EXPECT_EQ(animation->curve.valueForProgress(0), 0);
        double last = 0;
        for (int i = 1; i <= 100; ++i) {
            const double v = animation->curve.valueForProgress(i / 100.0);
            // The curve may never step back, so these springs do not overshoot.
            EXPECT_GE(v, last);
            last = v;
        }
        EXPECT_EQ(last, 1.0);
        // Already this close just before the end, the final step to exactly 1 cannot be seen.
        EXPECT_GE(animation->curve.valueForProgress(0.999), 0.999);
    }
    // The duration is the moment the spring has covered 99.9 % of its way.
    EXPECT_NEAR(TWMotion::springProgress(TWMotion::springDuration(0.15), 0.15), 0.999, 1e-5);
    EXPECT_EQ(TWMotion::reveal().durationMs, 900);
    EXPECT_EQ(TWMotion::reveal().curve.type(), QEasingCurve::BezierSpline);
    EXPECT_NEAR(TWMotion::reveal().curve.valueForProgress(1), 1, 1e-9);
    // Fast out, slow in: most of the way within the first third.
    EXPECT_GT(TWMotion::reveal().curve.valueForProgress(0.3), 0.8);
}

} // namespace
} // namespace tw
