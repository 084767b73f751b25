// main() of every widget test program: one QApplication on the offscreen platform for the whole run.

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A private runtime folder, removed at the end, so tests never touch the user's session.
    std::string runtime = (std::filesystem::temp_directory_path() / "pv-test-runtime-XXXXXX").string();
    const bool madeRuntime = ::mkdtemp(runtime.data()) != nullptr;
    if (madeRuntime) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int status = 0;
    {
        QApplication application(argc, argv);
        status = RUN_ALL_TESTS();
    }
    if (madeRuntime) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return status;
}
