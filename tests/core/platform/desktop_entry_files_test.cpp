// The direct look-up of a few desktop ids' entry files answers as the applications index does, over the
// same folders in the same order.

#include "platform/desktop_entry_files.hpp"
#include "platform/desktop_entry_index.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

namespace pv {
namespace {

namespace fs = std::filesystem;

TEST(DesktopEntryFiles, AnswersEachIdAsTheIndexDoes) {
    const test::TempFolder temp{"pv-entry-files"};
    const fs::path user = temp.path() / "user", system = temp.path() / "system";
    const auto write = [](const fs::path& file, const std::string& body) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << body;
    };
    const std::string entry = "[Desktop Entry]\nType=Application\nName=";
    write(system / "org.example.Top.desktop", entry + "Top\n");
    write(system / "vendor/tool.desktop", entry + "Vendor Tool\n");             // id "vendor-tool"
    write(user / "org.example.Hidden.desktop", entry + "Hidden\nHidden=true\n"); // the user deleted it
    write(system / "org.example.Hidden.desktop", entry + "Hidden\n");
    write(user / "org.example.Nameless.desktop", "[Desktop Entry]\nType=Application\n");
    write(system / "org.example.Nameless.desktop", entry + "Nameless\n");
    write(user / "org.example.Broken.desktop", "Name=before any group\n");        // passed over
    write(system / "org.example.Broken.desktop", entry + "Broken\n");
    write(user / "org.example.Mine.desktop", entry + "Mine\n");                 // the user's copy wins
    write(system / "org.example.Mine.desktop", entry + "Theirs\n");

    const std::vector<fs::path> folders{user, system};
    DesktopEntryIndex index(folders);
    index.refresh();
    DesktopEntryFiles files(folders);
    for (const std::string id : {"org.example.Top", "vendor-tool", "org.example.Hidden", "org.example.Nameless",
                                 "org.example.Broken", "org.example.Mine", "org.example.Missing", "vendor"}) {
        SCOPED_TRACE(id);
        const auto expected = index.byId(id);
        const auto found = files.byId(id);
        ASSERT_EQ(found != nullptr, expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(found->id, expected->id);
        EXPECT_EQ(found->path, expected->path);
        EXPECT_EQ(found->name, expected->name);
        EXPECT_EQ(files.byId(id), found); // kept
    }
    EXPECT_EQ(files.byId("vendor-tool")->name, "Vendor Tool");
    EXPECT_EQ(files.byId("org.example.Mine")->name, "Mine");
    EXPECT_FALSE(files.byId("org.example.Hidden"));
}

// The reader's searches share one budget: an id whose search runs out names nothing, even where a later
// folder holds it, and once the budget is spent later ids name nothing either.
TEST(DesktopEntryFiles, AnIdBeyondTheBudgetNamesNothing) {
    const test::TempFolder temp{"pv-entry-files-budget"};
    const fs::path user = temp.path() / "user", system = temp.path() / "system";
    const auto write = [](const fs::path& file, const std::string& name) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\n";
    };
    write(user / "vendor/tools/x-y.desktop", "Mine"); // found in six calls
    write(system / "vendor-tools-x-y.desktop", "Theirs");
    write(system / "org.example.Top.desktop", "Top"); // two calls in each folder
    struct Case {
        std::size_t calls;
        const char* vendor; // the name each id gets, or nullptr
        const char* top;
    };
    for (const Case& c : {Case{10, "Mine", "Top"}, Case{9, "Mine", nullptr}, Case{5, nullptr, nullptr},
                          Case{0, nullptr, nullptr}}) {
        SCOPED_TRACE(c.calls);
        DesktopEntryFiles files({user, system}, c.calls);
        for (const auto& [id, name] : {std::pair{"vendor-tools-x-y", c.vendor}, std::pair{"org.example.Top", c.top}}) {
            const auto app = files.byId(id);
            EXPECT_EQ(app ? app->name : "", name ? name : "") << id;
        }
    }
}

} // namespace
} // namespace pv
