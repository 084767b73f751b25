// main() of every widget test program: one QApplication on the offscreen platform for the whole run.

#include "temp_folder.hpp"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A private runtime folder, removed at the end, so tests never touch the user's session.
    const pv::test::TempFolder runtime("pv-test-runtime");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
