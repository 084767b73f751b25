// The App access page over a fixture tree: its states at their edges, the lists, the detail panes with their
// review rows and code evidence, and the two reviewed actions from their sheets to their outcome.

#include "audits/app_access_view.hpp"

#include "../live/live_model_services.hpp"
#include "audits/access_review_sheet.hpp"
#include "audits/audits_look.hpp"
#include "desktop/desktop_workspace.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"
#include "temp_folder.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/search_field.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

namespace pv {
namespace {

namespace fs = std::filesystem;

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

std::string dict(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}
std::string entry(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

struct RecordingTrash : Trash {
    std::atomic<int> calls{0};
    std::optional<std::string> moveToTrash(const std::string& path) override {
        ++calls;
        const std::string moved = path + ".trashed";
        fs::rename(path, moved);
        return moved;
    }
};

// A fixture of one user agent started by a bundled tool, a plain app and a system daemon.
class AppAccessViewTest : public test::OffscreenApplicationTest {
protected:
    test::TempFolder tree;
    fs::path home = tree.path() / "home";
    fs::path root = tree.path() / "root";
    std::string toolApp = (root / "Applications/Tool.app").string();
    std::string agent = (home / "Library/LaunchAgents/com.example.tool.agent.plist").string();
    test::ScriptedServices scripted;
    std::unique_ptr<LiveViewModel> live = std::make_unique<LiveViewModel>(scripted.services());
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
    std::atomic<int> scans{0};
    std::shared_future<void> scanGate; // when set, scans wait for it
    std::vector<QString> opened;
    std::vector<QStringList> launched;
    DesktopWorkspace desktop{DesktopWorkspace::Options{
        .bus = [] { return QDBusConnection(QStringLiteral("none")); },
        .launch = [this](const QString& p, const QStringList& a) {
            launched.push_back(QStringList{p} + a);
            return true;
        },
        .openUrl = [this](const QUrl& url) { opened.push_back(url.toLocalFile()); },
        .currentDesktop = [] { return QStringLiteral("GNOME"); },
    }};

    void SetUp() override {
        tree.write("home/Library/LaunchAgents/com.example.tool.agent.plist",
                   dict(entry("Label", "com.example.tool.agent") + entry("Program", toolApp + "/Contents/MacOS/tool") +
                        "<key>RunAtLoad</key><true/>"));
        tree.write("root/Applications/Tool.app/Contents/Info.plist",
                   dict(entry("CFBundleName", "Tool") + entry("CFBundleIdentifier", "com.example.tool") +
                        entry("NSCameraUsageDescription", "calls")));
        tree.write("root/Applications/Plain.app/Contents/Info.plist", dict(entry("CFBundleName", "Plain")));
        tree.write("root/Library/LaunchDaemons/com.example.daemon.plist",
                   dict(entry("Label", "com.example.daemon") + entry("Program", "/usr/sbin/daemon")));
    }

    AppAccessController::Services services(const std::string& tool = "/nonexistent/tccutil") {
        AppAccessController::Services s;
        s.home = home.string();
        s.systemRoot = root.string();
        s.notesFile = tree.path() / "data/PulseVorix/app-access-review-v1.json";
        s.trash = trash;
        s.resetTool = tool;
        s.scanner = [this, reader = std::make_shared<AppAccessAuditReader>(root.string())](
                        const std::string& h, std::span<const LiveProcess> p, bool l, std::stop_token stop) {
            ++scans;
            if (scanGate.valid()) scanGate.wait();
            return reader->scan(h, p, l, std::move(stop));
        };
        return s;
    }

    std::unique_ptr<AppAccessView> page(AppAccessController::Services s) {
        auto view = std::make_unique<AppAccessView>(*live, std::move(s), desktop);
        view->resize(1200, 900);
        view->show();
        settle();
        return view;
    }
    std::unique_ptr<AppAccessView> scannedPage(const std::string& tool = "/nonexistent/tccutil") {
        auto view = page(services(tool));
        EXPECT_TRUE(waitFor([&] { return view->controller().audit() != nullptr && !view->controller().scanning(); }));
        settle();
        return view;
    }

    static QStringList texts(QWidget* widget) {
        QStringList out;
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (!label->text().isEmpty() && label->isVisibleTo(widget)) out << label->text();
        return out;
    }
    template <class B = QAbstractButton> static B* button(QWidget* widget, const QString& text) {
        for (B* b : widget->findChildren<B*>())
            if (b->text() == text && b->isVisibleTo(widget)) return b;
        return nullptr;
    }
    // The status menu of a review row, found by its accessible name's area.
    static QToolButton* statusMenu(QWidget* detail, const QString& area) {
        for (QToolButton* b : detail->findChildren<QToolButton*>())
            if (b->accessibleName().startsWith(area + ": ")) return b;
        return nullptr;
    }
    void select(AppAccessView& view, const std::string& id) {
        view.controller().setSelectedPath(id);
        settle();
    }
    void choose(AppAccessView& view, const QString& area, const QString& item) {
        QToolButton* menu = statusMenu(view.detail(), area);
        ASSERT_NE(menu, nullptr) << area.toStdString();
        const auto before = view.controller().reviewNotes();
        for (QAction* action : menu->menu()->actions())
            if (action->text() == item) {
                action->trigger();
                ASSERT_TRUE(waitFor([&] {
                    return view.controller().reviewNotes() != before || view.controller().reviewSaveFailed();
                }));
                settle();
                return;
            }
        FAIL() << "no item " << item.toStdString();
    }
};

TEST_F(AppAccessViewTest, BeforeTheFirstScanItSaysItIsChecking) {
    std::promise<void> release;
    scanGate = release.get_future().share();
    auto view = page(services());
    ASSERT_TRUE(waitFor([&] { return view->controller().scanning(); }));
    settle();
    EXPECT_EQ(view->refreshButton()->text(), "Checking…");
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    EXPECT_EQ(view->overlay()->title(), "Checking app and startup metadata…");
    EXPECT_TRUE(texts(view->detail()).contains("Choose an app to review"));
    EXPECT_FALSE(view->summary()->isVisibleTo(view.get()));
    view->controller().refresh(); // no second scan while one runs
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return view->controller().audit() != nullptr; }));
    settle();
    EXPECT_EQ(scans.load(), 1);
    EXPECT_TRUE(view->summary()->text().startsWith("2 top-level apps · 2 launch files checked · 0 unavailable entries · "));
    EXPECT_EQ(view->startupSummary()->text(),
              "1 user agents · 0 all-user agents · 1 system daemons · Open at Login is reviewed in Settings");
}

TEST_F(AppAccessViewTest, ListsSearchAndSelectionFollowTheSectionAndScans) {
    auto view = scannedPage();
    ASSERT_EQ(view->list()->count(), 2);
    // The app with a launch file ranks first.
    EXPECT_EQ(view->rowTexts(0), (QStringList{"Tool", "Launch file found · approval unknown"}));
    EXPECT_EQ(view->rowTexts(1), (QStringList{"Plain", "No launch-file match · grants unverified"}));

    view->list()->setCurrentRow(0);
    settle();
    EXPECT_EQ(view->controller().selectedPath(), toolApp);
    EXPECT_TRUE(texts(view->detail()).contains("Bundle ID: com.example.tool"));
    // A search that hides it shows the placeholder and keeps the selection.
    view->searchField()->edit()->setText("plain");
    settle();
    EXPECT_TRUE(texts(view->detail()).contains("Choose an app to review"));
    EXPECT_EQ(view->controller().selectedPath(), toolApp);
    view->searchField()->edit()->setText("nothing like it");
    settle();
    EXPECT_EQ(view->overlay()->title(), "No matching apps");
    view->searchField()->edit()->setText("");
    settle();
    EXPECT_TRUE(texts(view->detail()).contains("Tool"));

    // A rescan clears the selection, even though the row is still there.
    view->refreshButton()->click();
    ASSERT_TRUE(waitFor([&] { return scans.load() == 2 && !view->controller().scanning(); }));
    settle();
    EXPECT_FALSE(view->controller().selectedPath().has_value());

    // Launch files: a section switch clears the selection; a bundle-less launch file has no app icon.
    view->list()->setCurrentRow(1);
    view->sections()->button(1)->click();
    settle();
    EXPECT_FALSE(view->controller().selectedPath().has_value());
    ASSERT_EQ(view->list()->count(), 2);
    EXPECT_EQ(view->rowTexts(0), (QStringList{"com.example.daemon", "System startup daemon · Configured service; "
                                                                    "trigger or enabled state unknown"}));
    view->searchField()->edit()->setText("Plain");
    settle();
    EXPECT_EQ(view->overlay()->title(), "No matching launch files");
    // A launch file's label finds the launch file, never its app.
    view->searchField()->edit()->setText("tool.agent");
    settle();
    EXPECT_EQ(view->list()->count(), 1);
    view->sections()->button(0)->click();
    settle();
    EXPECT_EQ(view->overlay()->title(), "No matching apps");
}

TEST_F(AppAccessViewTest, ReviewRowsRecordClearAndOfferTheRightAction) {
    auto view = scannedPage();
    select(*view, toolApp);
    QToolButton* menu = statusMenu(view->detail(), "Accessibility");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), "Not checked");
    EXPECT_EQ(menu->menu()->actions().size(), 3);

    choose(*view, "Accessibility", "Shown allowed");
    menu = statusMenu(view->detail(), "Accessibility");
    EXPECT_EQ(menu->text(), "Shown allowed");
    // Separator and "Clear note" with a note; a reset candidate offers "Reset…"; the cue shows at rank 4.
    ASSERT_EQ(menu->menu()->actions().size(), 5);
    EXPECT_TRUE(menu->menu()->actions()[3]->isSeparator());
    EXPECT_EQ(menu->menu()->actions()[4]->text(), "Clear note");
    EXPECT_NE(button(view->detail(), "Reset…"), nullptr);
    EXPECT_TRUE(texts(view->detail()).join("\n").contains("Review cue: a sensitive category was marked allowed"));
    EXPECT_EQ(view->rowTexts(0).at(1), "Review access + startup · Settings notes");
    const QStringList shown = texts(view->detail());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& t) {
        return t.startsWith("You checked ") && t.endsWith(" · recheck if settings changed");
    }));

    // Startup applications: "Shown enabled", and no service to reset: "Change in Settings" opens the folder.
    choose(*view, "Startup Applications", "Shown enabled");
    EXPECT_EQ(statusMenu(view->detail(), "Startup Applications")->text(), "Shown enabled");
    QAbstractButton* change = button(view->detail(), "Change in Settings");
    ASSERT_NE(change, nullptr);
    change->click();
    EXPECT_EQ(opened.size(), 1u);

    choose(*view, "Accessibility", "Clear note");
    EXPECT_EQ(statusMenu(view->detail(), "Accessibility")->text(), "Not checked");
    EXPECT_EQ(view->controller().reviewNotes().size(), 1u);

    // An app without an identifier never offers a reset.
    select(*view, (root / "Applications/Plain.app").string());
    choose(*view, "Screen Recording", "Shown allowed");
    EXPECT_EQ(button(view->detail(), "Reset…"), nullptr);
    button(view->detail(), "Change in Settings")->click();
    EXPECT_EQ(launched, (std::vector<QStringList>{{"gnome-control-center"}}));
}

TEST_F(AppAccessViewTest, ASaveThatFailsSaysSoAndKeepsTheNotes) {
    auto view = scannedPage();
    select(*view, toolApp);
    // The notes folder is a file: nothing can be written below it.
    tree.write("data/PulseVorix", "not a folder");
    choose(*view, "Camera", "Shown off");
    ASSERT_TRUE(waitFor([&] { return view->controller().reviewSaveFailed(); }));
    settle();
    EXPECT_TRUE(texts(view->detail()).contains(
        "Could not save the Settings note. Try again; the previous notes are unchanged."));
    EXPECT_TRUE(view->controller().reviewNotes().empty());
}

TEST_F(AppAccessViewTest, CodeEvidenceAndRunningStateAreWordedForWhatIsKnown) {
    auto view = scannedPage();
    select(*view, toolApp);
    QStringList shown = texts(view->detail());
    // The scan ran with the live model's (absent) snapshot.
    EXPECT_TRUE(shown.contains("Live process sample unavailable. Running state is unknown."));
    EXPECT_TRUE(shown.contains("Live process sample unavailable"));
    EXPECT_TRUE(shown.contains("App declares possible requests for: Camera. These are not current grants."));

    button(view->detail(), "Inspect app bundle code")->click();
    ASSERT_TRUE(waitFor([&] { return view->controller().codeEvidence().has_value(); }));
    settle();
    shown = texts(view->detail());
    EXPECT_TRUE(shown.contains("Code identity unavailable. This does not establish that the app is unsafe."));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& t) { return t.startsWith("Checked "); }));

    // A reading that ends after another app was selected is dropped.
    view->controller().inspectCode(*view->controller().selectedApp());
    select(*view, (root / "Applications/Plain.app").string());
    ASSERT_TRUE(waitFor([&] { return !view->controller().checkingCode(); }));
    EXPECT_FALSE(view->controller().codeEvidence().has_value());

    // With a snapshot, the counts of the processes in the bundle.
    live->publishSnapshot(test::liveSnapshot({test::Proc{.executable = toolApp + "/Contents/MacOS/tool"}.build()}));
    view->refreshButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view->controller().scanning() && view->controller().audit()->liveSampleAvailable; }));
    select(*view, toolApp);
    shown = texts(view->detail());
    EXPECT_TRUE(shown.contains("1 process(es) observed in the latest live sample."));
    EXPECT_TRUE(shown.contains("Exact executable observed running"));
    EXPECT_TRUE(view->rowTexts(0).contains("Observed"));
}

TEST_F(AppAccessViewTest, TheTrashRunnerMovesOnceAndRescans) {
    auto view = scannedPage();
    view->sections()->button(1)->click();
    settle();
    select(*view, agent);
    button(view->detail(), "Move launch file to Trash…")->click();
    settle();
    ASSERT_NE(view->sheet(), nullptr);
    EXPECT_TRUE(view->sheet()->lines().contains("Move launch file to Trash?"));
    EXPECT_TRUE(view->sheet()->lines().contains(QString::fromStdString(agent)));
    const int before = scans.load();
    view->sheet()->confirmButton()->click();
    view->controller().moveToTrash(); // a second press while the first runs does nothing
    ASSERT_TRUE(waitFor([&] { return !view->controller().acting(); }));
    settle();
    EXPECT_EQ(trash->calls.load(), 1);
    EXPECT_EQ(scans.load(), before + 1);
    EXPECT_EQ(view->sheet(), nullptr);
    EXPECT_EQ(view->messageLabel()->text(), "Moved com.example.tool.agent's launch file to Trash. A running process "
                                            "was not stopped; the app may recreate the file.");
    EXPECT_EQ(view->startupSummary()->text().left(13), "0 user agents");
}

TEST_F(AppAccessViewTest, ARefusedOrChangedFileStaysWhereItIs) {
    auto view = scannedPage();
    // A file in a subfolder: refused before any sheet.
    StartupAuditItem nested;
    nested.id = nested.source = (home / "Library/LaunchAgents/sub/x.plist").string();
    view->controller().prepareTrash(nested);
    settle();
    EXPECT_EQ(view->sheet(), nullptr);
    EXPECT_EQ(view->messageLabel()->text(),
              "Only a single file in your own LaunchAgents folder can be moved to Trash here.");

    view->sections()->button(1)->click();
    settle();
    select(*view, agent);
    button(view->detail(), "Move launch file to Trash…")->click();
    settle();
    ASSERT_NE(view->sheet(), nullptr);
    EXPECT_FALSE(view->messageLabel()->isVisibleTo(view.get()));
    std::ofstream(agent, std::ios::app) << "<!-- edited -->";
    const int before = scans.load();
    view->sheet()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view->controller().acting(); }));
    settle();
    EXPECT_EQ(view->messageLabel()->text(),
              "The launch file changed or is no longer an owned regular file. Refresh and review it again.");
    EXPECT_EQ(trash->calls.load(), 0);
    EXPECT_TRUE(fs::exists(agent));
    EXPECT_EQ(scans.load(), before);
    EXPECT_EQ(view->sheet(), nullptr);
}

TEST_F(AppAccessViewTest, TheResetRunnerClearsOnlyItsNoteOnSuccessAndNeverRescans) {
    const std::string stub = tree.write("tccutil", "#!/bin/sh\n[ \"$2\" = Accessibility ] && exit 0\nexit 1\n").string();
    fs::permissions(stub, fs::perms::owner_all);
    auto view = scannedPage(stub);
    select(*view, toolApp);
    choose(*view, "Accessibility", "Shown allowed");
    choose(*view, "Camera", "Shown allowed");
    choose(*view, "Screen Recording", "Shown allowed");
    const int before = scans.load();

    // The stub refuses Camera: the failure is shown and the note stays.
    button(view->detail(), "Reset…") ->click(); // the first "Reset…" is the Accessibility row's
    settle();
    ASSERT_NE(view->sheet(), nullptr);
    EXPECT_TRUE(view->sheet()->lines().contains("Reset Linux permission decision?"));
    EXPECT_TRUE(view->sheet()->lines().contains("Accessibility · com.example.tool"));
    view->sheet()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view->controller().acting(); }));
    settle();
    EXPECT_EQ(view->messageLabel()->text(), "Linux reset Accessibility for Tool. The app may ask again; recheck Settings.");
    EXPECT_EQ(view->controller().reviewNotes().size(), 2u);
    EXPECT_EQ(statusMenu(view->detail(), "Screen Recording")->text(), "Shown allowed");

    const auto camera = PermissionResetCandidate::make(*view->controller().selectedApp(), "Camera");
    view->controller().reviewPermission(*camera);
    settle();
    view->sheet()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view->controller().acting(); }));
    settle();
    EXPECT_EQ(view->messageLabel()->text(),
              "Linux did not reset this app's permission decision. Check the exact entry in Settings.");
    EXPECT_EQ(view->controller().reviewNotes().size(), 2u);
    EXPECT_EQ(scans.load(), before);

    // Escape cancels a sheet.
    view->controller().reviewPermission(*camera);
    settle();
    view->sheet()->reject();
    settle();
    EXPECT_EQ(view->sheet(), nullptr);
    EXPECT_FALSE(view->controller().permissionReview().has_value());
}

TEST_F(AppAccessViewTest, ConcurrentSavesShowTheListOfTheLastOneToFinish) {
    auto view = scannedPage();
    select(*view, toolApp);
    const AppAccessAuditItem app = *view->controller().selectedApp();
    for (const char* area : {"Camera", "Microphone", "Photos", "Contacts"})
        view->controller().record(AppAccessReviewStatus::shownOff, app, area);
    ASSERT_TRUE(waitFor([&] { return view->controller().reviewNotes().size() == 4; }));
    EXPECT_EQ(view->controller().reviewNotes().back().area, "Contacts");
}

} // namespace
} // namespace pv
