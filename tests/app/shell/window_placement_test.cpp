// Where a window opens: centred over the window it belongs with, then moved inside the screen's available
// area, its corner kept inside when it is larger than the area.

#include "shell/window_placement.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

TEST(WindowPlacement, CentredOverItsWindowAndKeptInsideTheArea) {
    const QRect area(0, 32, 1600, 968); // a 1600x1000 screen under a 32 px panel
    const QSize settings(600, 724);     // 700 px of window and its title bar
    const struct {
        const char* what;
        QRect over;
        QSize frame;
        QPoint corner;
    } cases[] = {
        {"centred", QRect(300, 200, 1000, 700), settings, QPoint(499, 187)},
        {"past the bottom", QRect(300, 500, 1000, 700), settings, QPoint(499, 276)},
        {"past the right", QRect(1400, 200, 1000, 700), settings, QPoint(1000, 187)},
        {"above the panel", QRect(-500, -400, 800, 600), settings, QPoint(0, 32)},
        {"taller than the area", QRect(300, 200, 1000, 700), QSize(600, 1200), QPoint(499, 32)},
        {"wider than the area", QRect(300, 200, 1000, 700), QSize(2000, 500), QPoint(0, 299)},
        {"exactly the area", area, area.size(), area.topLeft()},
    };
    for (const auto& c : cases) EXPECT_EQ(placedWithin(c.over, c.frame, area), c.corner) << c.what;
}

} // namespace
} // namespace pv
