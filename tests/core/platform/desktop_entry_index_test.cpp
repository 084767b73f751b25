#include "platform/desktop_entry_index.hpp"
#include "platform/desktop_entry_refresher.hpp"
#include "platform/frontmost_application.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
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
    static void write(const fs::path& file, const std::string& body) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << body;
    }
    // Written beside the file and renamed over it, as package managers and most editors save.
    static void replace(const fs::path& file, const std::string& body) {
        write(file.string() + ".new", body);
        fs::rename(file.string() + ".new", file);
    }
    static std::string name(const std::shared_ptr<const DesktopEntryIndex::App>& app) {
        return app ? app->name : "<none>";
    }
    const test::TempFolder temp{"pv-desktop"};
    const fs::path root = temp.path();
};

TEST_F(DesktopEntries, FindsApplicationsByIdFileAndWindowClassInSearchOrder) {
    write(root / "a/org.example.Editor.desktop",
          "[Desktop Entry]\nName=Editor\nStartupWMClass=Jedit\nIcon=editor\nExec=\"/opt/ed it/ed\" %F\n");
    write(root / "b/firefox-esr.desktop", "[Desktop Entry]\nName=Firefox ESR\n[Desktop Action new]\nName=New\n");
    write(root / "b/nameless.desktop", "[Desktop Entry]\nExec=x\n");
    write(root / "b/org.example.Editor.desktop", "[Desktop Entry]\nName=System Editor\n");
    write(root / "a/gone.desktop", "[Desktop Entry]\nHidden=true\n");
    write(root / "b/gone.desktop", "[Desktop Entry]\nName=Gone\n");
    write(root / "b/kde4/okular.desktop", "[Desktop Entry]\nName=Okular\n");
    write(root / "b/jedit.desktop", "[Desktop Entry]\nName=Other Jedit\n");
    write(root / "b/notes.txt", "[Desktop Entry]\nName=Notes\n");
    DesktopEntryIndex index({root / "a", root / "b", root / "missing"});
    EXPECT_FALSE(index.byId("org.example.Editor")); // nothing before the first refresh
    index.refresh();
    ASSERT_TRUE(index.built());

    const auto editor = index.byId("org.example.Editor"); // the earlier folder's entry wins
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name, "Editor");
    EXPECT_EQ(editor->path, (root / "a/org.example.Editor.desktop").string());
    EXPECT_EQ(editor->icon, "editor");
    EXPECT_EQ(editor->program, "/opt/ed it/ed");
    EXPECT_EQ(name(index.byPath((root / "b/org.example.Editor.desktop").string())), "System Editor");
    EXPECT_EQ(name(index.byId("kde4-okular")), "Okular");
    EXPECT_FALSE(index.byId("gone"));     // deleted by the user's hidden entry
    EXPECT_FALSE(index.byId("nameless")); // no name to show
    EXPECT_FALSE(index.byId("notes"));

    // The class a window carries: StartupWMClass first, then the id in any case.
    EXPECT_EQ(name(index.byWindowClass("Jedit")), "Editor");
    EXPECT_EQ(name(index.byWindowClass("jedit")), "Other Jedit");
    EXPECT_EQ(name(index.byWindowClass("Firefox-ESR")), "Firefox ESR");
    EXPECT_FALSE(index.byWindowClass("nameless"));
    EXPECT_FALSE(index.byWindowClass("Unknown"));
    EXPECT_FALSE(index.byWindowClass("../a/org.example.Editor"));
    EXPECT_FALSE(index.byWindowClass(""));
    EXPECT_EQ(index.apps().size(), 4u); // Editor, Firefox ESR, Okular, Other Jedit
}

// Later refreshes read only what changed: a new or replaced entry, a removed one, a new subfolder, an
// applications folder that appears. An entry edited in place is not read again until its folder changes.
TEST_F(DesktopEntries, RefreshReadsOnlyTheEntriesThatChanged) {
    write(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\nStartupWMClass=Jedit\n");
    write(root / "a/org.example.Old.desktop", "[Desktop Entry]\nName=Old\n");
    DesktopEntryIndex index({root / "late", root / "a"});
    index.refresh();
    const auto generation = index.generation();
    index.refresh();
    EXPECT_EQ(index.generation(), generation); // nothing changed, nothing read

    std::ofstream(root / "a/org.example.Old.desktop", std::ios::trunc) << "[Desktop Entry]\nName=Edited\n";
    replace(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Renamed\nStartupWMClass=Jedit\n");
    write(root / "a/org.example.Viewer.desktop", "[Desktop Entry]\nName=Viewer\n");
    write(root / "a/tools/x.desktop", "[Desktop Entry]\nName=Tool\n");
    write(root / "late/org.example.Viewer.desktop", "[Desktop Entry]\nName=Own Viewer\n");
    index.refresh();
    EXPECT_GT(index.generation(), generation);
    EXPECT_EQ(name(index.byWindowClass("Jedit")), "Renamed");
    EXPECT_EQ(name(index.byId("org.example.Old")), "Old"); // edited in place: not read again
    EXPECT_EQ(name(index.byId("org.example.Viewer")), "Own Viewer");
    EXPECT_EQ(name(index.byId("tools-x")), "Tool");

    fs::remove(root / "late/org.example.Viewer.desktop");
    fs::remove_all(root / "a/tools");
    fs::remove(root / "a/org.example.Editor.desktop");
    index.refresh();
    EXPECT_EQ(name(index.byId("org.example.Viewer")), "Viewer");
    EXPECT_FALSE(index.byId("tools-x"));
    EXPECT_FALSE(index.byWindowClass("Jedit"));
    EXPECT_FALSE(index.byPath((root / "a/org.example.Editor.desktop").string()));
    EXPECT_EQ(name(index.byId("org.example.Old")), "Old"); // still the same file
}

// Files named like entries that are no entry are skipped, and looking at them never waits.
TEST_F(DesktopEntries, AFifoOrAFolderNamedLikeAnEntryIsSkippedWithoutBlocking) {
    ASSERT_EQ(::mkfifo((root / "a/org.example.Editor.desktop").c_str(), 0600), 0);
    fs::create_directories(root / "a/org.example.Dir.desktop");
    write(root / "b/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    DesktopEntryIndex index({root / "a", root / "b"});
    index.refresh();
    EXPECT_EQ(name(index.byId("org.example.Editor")), "Editor");
    EXPECT_FALSE(index.byId("org.example.Dir"));
}

// A desktop with tens of thousands of entries is read once; looking up window classes never seen before
// then reads no file at all (the folder is moved away to show it), however many classes are asked for.
// (The benchmark foreground_lookup measures the lookups over a hundred thousand entries.)
TEST_F(DesktopEntries, LookupsInAHugeFolderReadNothing) {
    constexpr int count = 20'000;
    for (int i = 0; i < count; ++i)
        std::ofstream(root / "a" / ("org.example.App" + std::to_string(i) + ".desktop"))
            << "[Desktop Entry]\nName=App " << i << "\nStartupWMClass=Class" << i << "\n";
    DesktopEntryIndex index({root / "a"});
    index.refresh();
    fs::rename(root / "a", root / "moved");
    for (int i = 0; i < count; i += 197)
        EXPECT_EQ(name(index.byWindowClass("Class" + std::to_string(i))), "App " + std::to_string(i));
    for (int i = 0; i < 10'000; ++i)
        EXPECT_FALSE(index.byWindowClass("flip-" + std::to_string(i)));
    EXPECT_EQ(name(index.byWindowClass("org.example.app19999")), "App 19999");
    EXPECT_FALSE(index.limited());
}

// The refresher builds the index on its own thread and refreshes it when asked, without the asker waiting.
TEST_F(DesktopEntries, TheRefresherBuildsAndRefreshesOnItsOwnThread) {
    write(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    auto index = std::make_shared<DesktopEntryIndex>(std::vector<fs::path>{root / "a"});
    DesktopEntryRefresher refresher(index);
    // Generous deadlines, only so that a broken refresher fails instead of hanging.
    const auto until = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    ASSERT_TRUE(until([&] { return index->built(); }));
    EXPECT_EQ(name(index->byId("org.example.Editor")), "Editor");
    write(root / "a/org.example.Viewer.desktop", "[Desktop Entry]\nName=Viewer\n");
    refresher.request();
    EXPECT_TRUE(until([&] { return index->byId("org.example.Viewer") != nullptr; }));
}

TEST_F(DesktopEntries, OneShotLookupOfAWindowClass) {
    write(root / "b/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\nStartupWMClass=Jedit\n");
    const auto entry = FrontmostApplication::desktopEntry("Jedit", {root / "a", root / "b"});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "org.example.Editor");
    EXPECT_EQ(entry->name, "Editor");
    EXPECT_FALSE(FrontmostApplication::desktopEntry("Viewer", {root / "a", root / "b"}));
}

TEST(FrontmostApplication, NoDisplayMeansNoApplication) {
    const char* saved = std::getenv("DISPLAY");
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
