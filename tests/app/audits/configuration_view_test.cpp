// The Configuration page over a temporary home folder: rows and pills, the overlay states, the footer, the
// detail with its reveal, sorting, and the one scan at a time.

#include "audits/configuration_view.hpp"

#include "audits/audits_look.hpp"
#include "offscreen_application.hpp"
#include "temp_folder.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/search_field.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <atomic>
#include <filesystem>
#include <future>

namespace pv {
namespace {

namespace fs = std::filesystem;
using Key = ConfigurationRows::SortKey;

// Each test starts from the same five entries: a .zshrc with content, an empty .gitconfig, a
// nested config.fish, a folder named .bashrc and a .profile link. Scans wait on one shared gate,
// so a test chooses whether to look at the page during a scan or after it.
class ConfigurationViewTest : public test::OffscreenApplicationTest {
protected:
    test::TempFolder home;
    // Atomic because the scan runs off the test's thread: the first test goes on while the scan
    // still waits at the gate.
    std::atomic<int> scans{0};
    std::promise<void> release;
    // Must stay below release, since members are initialised in declaration order. A shared future
    // can be waited on again and again, so once the gate opens, later scans pass straight through.
    std::shared_future<void> released = release.get_future().share();
    std::vector<QString> revealed;

    void SetUp() override {
        home.write(".zshrc", "export A=1\n");
        home.write(".gitconfig", "");
        home.write(".config/fish/config.fish", "set x 1\n");
        // A folder under a file's name, so the path exists but is no regular file.
        fs::create_directories(home.path() / ".bashrc");
        // The link points at a real file of 11 bytes; a scan that followed it would report a size
        // for .profile.
        fs::create_symlink(home.path() / ".zshrc", home.path() / ".profile");
    }

    // A page whose scans wait until the test lets the first one go.
    std::unique_ptr<ConfigurationView> page() {
        auto* controller = new ConfigurationController(home.path().string(), [this](const std::string& h) {
            // Counted before the wait, so a second scan would show in the count even while it is
            // held. The result then comes from the real scan; only its timing is controlled.
            ++scans;
            released.wait();
            return ConfigurationInventory::scan(h);
        });
        auto view = std::make_unique<ConfigurationView>(controller, [this](const QString& p) { revealed.push_back(p); });
        view->resize(1000, 800);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
};

TEST_F(ConfigurationViewTest, ScansOnceAtATimeAndShowsTheFilesFound) {
    auto view = page();
    // Before the first scan ends: the progress text, no footer, the button blocked.
    EXPECT_EQ(view->overlay()->title(), "Checking known configuration paths…");
    EXPECT_TRUE(view->overlay()->isVisible());
    EXPECT_FALSE(view->footer()->isVisible());
    EXPECT_EQ(view->refreshButton()->text(), "Scanning…");
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    // A refresh during a running scan must be dropped: the count below stays at 1 after the gate
    // opens.
    view->controller().refresh();
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return !view->controller().scanning(); }));
    EXPECT_EQ(scans.load(), 1);
    EXPECT_EQ(view->refreshButton()->text(), "Refresh");
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    EXPECT_FALSE(view->overlay()->isVisible());

    // Rows start in path order. By name alone config.fish would come last, but its path
    // .config/fish/config.fish puts it second, between .bashrc and .gitconfig.
    ASSERT_EQ(view->list()->count(), 5);
    EXPECT_EQ(view->rowTexts(0), (QStringList{".bashrc", "~/.bashrc", "Bash", "Not a regular file"}));
    EXPECT_EQ(view->rowTexts(1), (QStringList{"config.fish", "~/.config/fish/config.fish", "Fish", "Present"}));
    EXPECT_EQ(view->rowTexts(3), (QStringList{".profile", "~/.profile", "Shell", "Symlink · not followed"}));
    // The first number counts the visible rows, the second the places looked at, so filtering
    // changes only the first.
    EXPECT_EQ(view->footerCount()->text(), "5 shown · 12 paths checked");
    EXPECT_TRUE(view->footerTime()->text().startsWith("Metadata: "));

    // The count follows the filter; "user" matches every file.
    view->searchField()->edit()->setText("zsh");
    // Only .zshrc matches. The .profile link stays out although its target is .zshrc, so the
    // search does not cover link targets.
    EXPECT_EQ(view->footerCount()->text(), "1 shown · 12 paths checked");
    // Matching ignores case and also covers the scope, which appears as "User" in the detail line
    // and not among the row's texts.
    view->searchField()->edit()->setText("USER");
    EXPECT_EQ(view->list()->count(), 5);
    view->searchField()->edit()->setText("nothing of the kind");
    EXPECT_EQ(view->overlay()->title(), "No matching files");
    EXPECT_EQ(view->overlay()->description(), "Try another file name or tool.");
    view->searchField()->clearButton()->click();
    EXPECT_EQ(view->list()->count(), 5);
}

TEST_F(ConfigurationViewTest, TheDetailRevealsOnlyFilesAndLinksAndLastsUntilTheNextScan) {
    // Opened before the page exists, so its first scan is never held.
    release.set_value();
    auto view = page();
    ASSERT_TRUE(waitFor([&] { return view->controller().scan().has_value(); }));
    EXPECT_FALSE(view->detail()->isVisible());

    view->list()->setCurrentRow(4); // .zshrc
    ASSERT_TRUE(view->detail()->isVisible());
    EXPECT_EQ(view->detailPath()->text(), QString::fromStdString((home.path() / ".zshrc").string()));
    // "export A=1" is 10 characters and the newline makes 11 bytes.
    EXPECT_TRUE(view->detailLine()->text().startsWith("User · 11 bytes · Modified "));
    view->revealButton()->click();
    EXPECT_EQ(revealed, (std::vector<QString>{QString::fromStdString((home.path() / ".zshrc").string())}));

    view->list()->setCurrentRow(3); // .profile, a link
    // Size and time are not taken from the target. The link itself can still be shown in a file
    // manager, so reveal stays enabled.
    EXPECT_EQ(view->detailLine()->text(), "User · Size unavailable · Modified unavailable");
    EXPECT_TRUE(view->revealButton()->isEnabled());
    view->list()->setCurrentRow(0); // .bashrc, a folder
    EXPECT_FALSE(view->revealButton()->isEnabled());

    // A search hides the selected row and its detail; clearing it shows both again; sorting keeps it.
    view->searchField()->edit()->setText("fish");
    // The filter leaves only config.fish, so the selected .bashrc has no row. The selection is
    // hidden and not dropped, which is why clearing the text brings the detail back.
    EXPECT_FALSE(view->detail()->isVisible());
    view->searchField()->edit()->clear();
    EXPECT_TRUE(view->detail()->isVisible());
    // The first click on another column sorts it ascending and a second click reverses it. "Not a
    // regular file" comes first and "Symlink" last, so .bashrc moves from row 0 to row 4.
    view->sortButton(Key::status)->click();
    EXPECT_TRUE(view->detail()->isVisible());
    EXPECT_EQ(view->rowTexts(0).at(0), ".bashrc");
    EXPECT_EQ(view->sortButton(Key::status)->accessibleDescription(), "Ascending");
    EXPECT_EQ(view->sortButton(Key::path)->accessibleDescription(), "Not sorted");
    EXPECT_EQ(view->sortButton(Key::path)->accessibleName(), "Sort configurations by file");
    view->sortButton(Key::status)->click();
    EXPECT_EQ(view->sortButton(Key::status)->accessibleDescription(), "Descending");
    EXPECT_EQ(view->rowTexts(0).at(3), "Symlink · not followed");
    EXPECT_EQ(view->rowTexts(4).at(0), ".bashrc");

    // Only the end of a scan clears the selection.
    view->refreshButton()->click();
    // Read right after the click, before waitFor lets the scan's end arrive; the old detail must
    // stay until then.
    EXPECT_TRUE(view->detail()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !view->controller().scanning(); }));
    EXPECT_FALSE(view->detail()->isVisible());
    EXPECT_FALSE(view->controller().selection().has_value());
}

TEST_F(ConfigurationViewTest, AnEmptyHomeSaysTheInventoryIsBounded) {
    release.set_value();
    const test::TempFolder empty;
    // Without a scan function the controller uses its own, so no gate is involved here.
    auto* controller = new ConfigurationController(empty.path().string());
    ConfigurationView view(controller, [](const QString&) {});
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.controller().scan().has_value(); }));
    EXPECT_EQ(view.overlay()->title(), "No files found in checked paths");
    EXPECT_EQ(view.overlay()->description(), "This is a bounded inventory, not a whole-disk scan.");
    // The number of checked paths stays 12 when none of them exists.
    EXPECT_EQ(view.footerCount()->text(), "0 shown · 12 paths checked");
}

} // namespace
} // namespace pv
