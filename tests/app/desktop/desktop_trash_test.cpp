/*
 * Moves a launch file to the desktop trash inside a temporary home and checks what lands on disk.
 * HOME and XDG_DATA_HOME are redirected first, so the trash resolves to a folder under that home.
 * The candidate is built from an audit item and the configuration folder, and it hands the move to
 * DesktopTrash. Leaving the test restores the variables before the temporary home goes.
 */
#include "audits/reviewed_access_actions.hpp"
#include "desktop/desktop_trash.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace pv {
namespace {

namespace fs = std::filesystem;

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // Copied into a string at once, because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) saved_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps over a newer value.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    // Empty means the variable was unset, which differs from set to an empty string.
    std::optional<std::string> saved_;
};

TEST(DesktopTrash, MovesAReviewedLaunchFileIntoTheUsersTrashWithItsInformation) {
    const test::TempFolder home;
    const ScopedVariable homeVariable("HOME", home.path().string());
    const ScopedVariable dataVariable("XDG_DATA_HOME", (home / ".local/share").string());
    // A fresh account: no ~/.local/share yet.
    const fs::path file = home.write(".config/autostart/com.example.agent.desktop", "[Desktop Entry]\n");

    StartupAuditItem item;
    item.id = item.source = file.string();
    const LaunchFileTrashCandidate candidate(item, (home / ".config").string());
    DesktopTrash trash;
    const std::string moved = candidate.moveToTrash(trash);

    const fs::path trashFolder = home / ".local/share/Trash";
    // The returned path is the file's new place, under its own name because the trash holds no
    // namesake.
    EXPECT_EQ(fs::path(moved), trashFolder / "files/com.example.agent.desktop");
    EXPECT_TRUE(fs::is_regular_file(trashFolder / "files/com.example.agent.desktop"));
    EXPECT_FALSE(fs::exists(file));
    std::ifstream info(trashFolder / "info/com.example.agent.desktop.trashinfo");
    const std::string text((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Trash Info]"), std::string::npos);
    EXPECT_NE(text.find("Path=" + file.string()), std::string::npos);

    // Nothing left to move: the desktop refuses without a reason.
    EXPECT_EQ(trash.moveToTrash(file.string()), std::nullopt);
}

} // namespace
} // namespace pv
