/*
 * Checks how a window class is resolved to a desktop entry, first by reading the folders directly
 * and then through a cache, and that no frontmost application is reported without a reachable
 * display. The entry tests share a fixture that creates folders a and b in a temporary folder;
 * each test writes its own entries and passes the search path itself. The display test changes the
 * process environment and restores it at the end.
 */
#include "platform/frontmost_application.hpp"
#include "platform/desktop_entry_cache.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace pv {
namespace {

namespace fs = std::filesystem;

class DesktopEntries : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
    }
    void write(const fs::path& file, const std::string& body) { std::ofstream(file) << body; }
    // Must stay declared before root: members are initialised in declaration order, and root takes
    // its value from temp.path().
    const test::TempFolder temp{"pv-desktop"};
    const fs::path root = temp.path();
};

TEST_F(DesktopEntries, MatchesByIdOrStartupClassInFolderOrder) {
    write(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\nStartupWMClass=Jedit\n");
    write(root / "b/firefox-esr.desktop",
          "[Desktop Entry]\nName=Firefox ESR\n[Desktop Action new]\nName=New\n");
    // Without a Name key this entry cannot be found, even by its exact id.
    write(root / "b/nameless.desktop", "[Desktop Entry]\nExec=x\n");
    const std::vector<fs::path> folders{root / "a", root / "b", root / "missing"};

    auto byClass = FrontmostApplication::desktopEntry("Jedit", folders);
    ASSERT_TRUE(byClass);
    EXPECT_EQ(byClass->id, "org.example.Editor");
    EXPECT_EQ(byClass->name, "Editor");

    // The id matches regardless of case, and the name comes from the main group, not the "New" of
    // the action group.
    auto byId = FrontmostApplication::desktopEntry("Firefox-ESR", folders);
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->name, "Firefox ESR");

    EXPECT_FALSE(FrontmostApplication::desktopEntry("nameless", folders));
    EXPECT_FALSE(FrontmostApplication::desktopEntry("Unknown", folders));
    // From folder b this path leads to a file that exists, so a class pasted unchecked into a path
    // would find it.
    EXPECT_FALSE(FrontmostApplication::desktopEntry("../a/org.example.Editor", folders));
}

TEST_F(DesktopEntries, CacheAnswersFromMemoryUntilAFolderChanges) {
    write(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\nStartupWMClass=Jedit\n");
    DesktopEntryCache cache({root / "a", root / "missing"});
    EXPECT_EQ(cache.lookup("Jedit")->name, "Editor");
    EXPECT_FALSE(cache.lookup("Viewer"));

    // Editing an entry in place is not seen (the folder did not change)...
    write(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Renamed\nStartupWMClass=Jedit\n");
    EXPECT_EQ(cache.lookup("Jedit")->name, "Editor");
    // ...installing another one is, for known and unknown classes alike.
    write(root / "a/org.example.Viewer.desktop", "[Desktop Entry]\nName=Viewer\n");
    // Moves the folder's time two seconds on, so the change shows even where the file system's
    // timestamps are too coarse.
    fs::last_write_time(root / "a", fs::last_write_time(root / "a") + std::chrono::seconds(2));
    EXPECT_EQ(cache.lookup("Jedit")->name, "Renamed");
    EXPECT_EQ(cache.lookup("org.example.viewer")->id, "org.example.Viewer");
}

// A fifo named like an entry in a folder on the search path is no entry, and looking at it never waits.
TEST_F(DesktopEntries, AFifoNamedLikeAnEntryIsSkippedWithoutBlocking) {
    ASSERT_EQ(::mkfifo((root / "a/org.example.Editor.desktop").c_str(), 0600), 0);
    write(root / "b/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    // Folder a comes first, so the fifo is met before the real entry.
    const auto entry = FrontmostApplication::desktopEntry("org.example.Editor", {root / "a", root / "b"});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Editor");
}

// A client that names its window with a new class at every activation cannot grow the cache without end.
TEST_F(DesktopEntries, TheCacheHoldsABoundedNumberOfClasses) {
    write(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    DesktopEntryCache cache({root / "a"});
    for (int i = 0; i < 100'000; ++i)
        cache.lookup("flip-" + std::to_string(i));
    EXPECT_EQ(cache.size(), DesktopEntryCache::capacity);
    EXPECT_EQ(cache.lookup("org.example.Editor")->name, "Editor");
}

TEST(FrontmostApplication, NoDisplayMeansNoApplication) {
    const char* saved = std::getenv("DISPLAY");
    // Copied because changing the environment can invalidate the pointer from getenv.
    std::string keep = saved ? saved : "";
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(FrontmostApplication::current());
    ::setenv("DISPLAY", ":987", 1); // no server there
    EXPECT_FALSE(FrontmostApplication::current());
    if (saved)
        ::setenv("DISPLAY", keep.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

} // namespace
} // namespace pv
