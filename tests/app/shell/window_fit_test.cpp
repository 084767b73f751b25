// A window of the program sized for its screen: whole, frame included, on a 1366 x 768 laptop under a
// 32 px panel; as large as it asks on a large screen; never below its least size.

#include "shell/window_fit.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

TEST(WindowFit, AWindowFitsItsScreenWithRoomForItsFrame) {
    const QSize laptop(1366, 768 - 32);
    const struct {
        const char* window;
        QSize wanted, available, minimum, expected;
    } cases[] = {
        {"agent wall on a laptop", {1080, 720}, laptop, {520, 360}, {1080, 688}},
        {"Settings on a laptop", {600, 700}, laptop, {600, 400}, {600, 688}},
        {"agent wall on a large screen", {1080, 720}, {2560, 1400}, {520, 360}, {1080, 720}},
        {"narrow screen", {1080, 720}, {1000, 700}, {520, 360}, {988, 652}},
        {"smaller than the least size", {600, 700}, {640, 400}, {600, 400}, {600, 400}},
    };
    for (const auto& c : cases) {
        const QSize size = window_fit::fitted(c.wanted, c.available, c.minimum);
        EXPECT_EQ(size, c.expected) << c.window;
        if (c.expected != c.minimum) {
            EXPECT_LE(size.height() + window_fit::frameAllowanceHeight, c.available.height()) << c.window;
            EXPECT_LE(size.width() + window_fit::frameAllowanceWidth, c.available.width()) << c.window;
        }
    }
}

} // namespace
} // namespace pv
