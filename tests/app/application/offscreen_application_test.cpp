/*
 * Checks that tests on the shared fixture run without a real display and outside the user's own
 * runtime folder.
 */
#include "offscreen_application.hpp"

#include <QGuiApplication>
#include <QStandardPaths>

namespace pv {
namespace {

using OffscreenApplication = test::OffscreenApplicationTest;

TEST_F(OffscreenApplication, RunsOnTheOffscreenPlatformWithAPrivateRuntimeFolder) {
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    // On Linux, Qt takes this path from XDG_RUNTIME_DIR.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_TRUE(runtime.contains("pv-test-runtime-")) << runtime.toStdString();
}

} // namespace
} // namespace pv
