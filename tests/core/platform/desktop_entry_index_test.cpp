#include "platform/desktop_entry_index.hpp"
#include "platform/desktop_entry_refresher.hpp"
#include "platform/frontmost_application.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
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
    // A folder's time moves on a clock tick, which a fast change can fall within: moved on explicitly, so the
    // refresh after it sees the change however fast the machine is.
    static void touch(const fs::path& folder) {
        fs::last_write_time(folder, fs::last_write_time(folder) + std::chrono::seconds(1));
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

// One stray link back up (here three) made every path through the links a new folder: k links gave k^16
// listings and the first refresh never ended. Each folder is listed once, whatever number of paths lead to
// it, so each entry is found once, under the first path the walk takes to it.
TEST_F(DesktopEntries, LinkLoopsAreListedOnceAndTheirEntriesFoundOnce) {
    write(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    write(root / "a/kde4/okular.desktop", "[Desktop Entry]\nName=Okular\n");
    for (const char* link : {"a", "b", "c"})
        fs::create_directory_symlink(".", root / "a" / link);
    fs::create_directory_symlink("..", root / "a/kde4/up");
    fs::create_directory_symlink("../a", root / "b/same"); // another applications folder's path to the first
    DesktopEntryIndex index({root / "a", root / "b"});
    index.refresh();
    ASSERT_TRUE(index.built());
    EXPECT_FALSE(index.limited());
    EXPECT_EQ(name(index.byId("org.example.Editor")), "Editor");
    EXPECT_EQ(name(index.byId("kde4-okular")), "Okular");
    EXPECT_EQ(index.apps().size(), 2u); // no "a-org.example.Editor", "kde4-up-kde4-okular", "same-..."
    for (const char* id : {"a-org.example.Editor", "c-kde4-okular", "kde4-up-org.example.Editor", "same-kde4-okular"})
        EXPECT_FALSE(index.byId(id)) << id;
    const auto generation = index.generation();
    index.refresh();
    EXPECT_EQ(index.generation(), generation); // nothing changed, nothing listed again
}

// A folder reached by two links is listed under the first; when that link goes, the other path lists it.
TEST_F(DesktopEntries, AFolderLinkedTwiceMovesToTheOtherLinkWhenTheFirstGoes) {
    write(root / "tree/tools/x.desktop", "[Desktop Entry]\nName=Tool\n");
    fs::create_directory_symlink(root / "tree/tools", root / "a/first");
    fs::create_directory_symlink(root / "tree/tools", root / "a/second");
    DesktopEntryIndex index({root / "a"});
    index.refresh();
    EXPECT_EQ(name(index.byId("first-x")), "Tool");
    EXPECT_FALSE(index.byId("second-x"));
    fs::remove(root / "a/first");
    touch(root / "a");
    index.refresh();
    EXPECT_FALSE(index.byId("first-x"));
    EXPECT_EQ(name(index.byId("second-x")), "Tool");
}

// A link to a huge tree (a link to "/" walked /proc and /sys) is walked only up to the folder budget, and
// after the top of every applications folder: the entries of the later folders are all found. (A budget of
// 40 folders stands for the real one, which a tree of thousands of folders would meet.)
TEST_F(DesktopEntries, ALinkToAHugeTreeStopsAtTheFolderBudgetAfterTheRealEntries) {
    for (int i = 0; i < 10; ++i) {
        const fs::path outer = root / "tree" / ("d" + std::to_string(i));
        for (int j = 0; j < 10; ++j)
            write(outer / ("e" + std::to_string(j)) / "deeper.desktop", "[Desktop Entry]\nName=Deeper\n");
        write(outer / "deep.desktop", "[Desktop Entry]\nName=Deep\n");
    }
    fs::create_directory_symlink(root / "tree", root / "a/aaa-tree"); // sorted before the real subfolder
    write(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    write(root / "a/kde4/okular.desktop", "[Desktop Entry]\nName=Okular\n");
    write(root / "b/org.example.Viewer.desktop", "[Desktop Entry]\nName=Viewer\n");
    write(root / "b/tools/x.desktop", "[Desktop Entry]\nName=Tool\n");
    std::size_t listed = 0;
    DesktopEntryIndex index({root / "a", root / "b"}, {40, [&](const std::string&, const std::stop_token&) { ++listed; }});
    index.refresh();
    ASSERT_TRUE(index.built());
    EXPECT_TRUE(index.limited());
    EXPECT_LE(listed, 40u);
    for (const char* id : {"org.example.Editor", "kde4-okular", "org.example.Viewer", "tools-x", "aaa-tree-d9-deep"})
        EXPECT_TRUE(index.byId(id)) << id;
    EXPECT_LT(index.apps().size(), 5u + 10u + 100u); // not every deeper entry
}

// Quitting destroys the refresher while it may be walking: the walk ends before the next folder, without
// listing anything more, and the index keeps the last whole walk (none, the first time). The walk is held
// at one folder until the stop request comes, so the test does not depend on how fast folders are listed.
TEST_F(DesktopEntries, ARefresherStoppedMidWalkReturnsAtOnce) {
    for (const char* folder : {"a/s1", "a/s2", "a/s3", "a/s4"})
        write(root / folder / "x.desktop", "[Desktop Entry]\nName=X\n");
    write(root / "a/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    std::mutex mutex;
    std::condition_variable_any held;
    std::string holdAt;
    std::vector<std::string> listed;
    std::size_t listedAtStop = 0;
    bool holding = false;
    const auto observer = [&](const std::string& folder, const std::stop_token& stop) {
        std::unique_lock lock(mutex);
        listed.push_back(folder);
        if (folder != holdAt) return;
        holding = true;
        held.notify_all();
        held.wait(lock, stop, [] { return false; }); // until the refresher is destroyed
        listedAtStop = listed.size();
    };
    auto index = std::make_shared<DesktopEntryIndex>(std::vector<fs::path>{root / "a"},
                                                     DesktopEntryIndex::Walk{DesktopEntryIndex::maximumFolders, observer});
    const auto walkStoppedAt = [&](const fs::path& folder) {
        {
            std::lock_guard lock(mutex);
            holdAt = folder.string();
            holding = false;
            listed.clear();
        }
        auto refresher = std::make_unique<DesktopEntryRefresher>(index);
        std::unique_lock lock(mutex);
        held.wait(lock, [&] { return holding; }); // no deadline of our own: ctest's ends a hung run
        lock.unlock();
        refresher.reset();
        std::lock_guard after(mutex);
        EXPECT_EQ(listed.size(), listedAtStop) << "folders listed after the stop request";
        holdAt.clear(); // the refreshes that follow run through
    };

    walkStoppedAt(root / "a/s2");
    EXPECT_FALSE(index->built());
    EXPECT_FALSE(index->byId("org.example.Editor"));

    index->refresh();
    ASSERT_TRUE(index->built());
    EXPECT_EQ(name(index->byId("s4-x")), "X");

    // A later walk stopped in a new folder: the lookups keep what they had, and the next refresh reads all.
    write(root / "a/s5/x.desktop", "[Desktop Entry]\nName=X\n");
    fs::remove(root / "a/org.example.Editor.desktop");
    touch(root / "a");
    walkStoppedAt(root / "a/s5");
    EXPECT_EQ(name(index->byId("org.example.Editor")), "Editor");
    EXPECT_FALSE(index->byId("s5-x"));
    index->refresh();
    EXPECT_FALSE(index->byId("org.example.Editor"));
    EXPECT_EQ(name(index->byId("s5-x")), "X");
    EXPECT_EQ(name(index->byId("s1-x")), "X");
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
