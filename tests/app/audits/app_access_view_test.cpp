// The App access page over a fixture tree: its states at their edges, the lists, the detail panes with their
// review rows and code evidence, and the two reviewed actions from their sheets to their outcome.

#include "audits/app_access_view.hpp"

#include "../live/live_model_services.hpp"
#include "audits/access_review_sheet.hpp"
#include "audits/audits_look.hpp"
#include "desktop/desktop_workspace.hpp"
#include "desktop/portal_permission_store.hpp"
#include "fake_permission_store.hpp"
#include "live_fixtures.hpp"
#include "private_bus.hpp"
#include "offscreen_application.hpp"
#include "temp_folder.hpp"
#include "theme/process_icon.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/elided_line.hpp"
#include "widgets/search_field.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

namespace pv {
namespace {

namespace fs = std::filesystem;

// Handling one event can post another, so the queue is run several times. This does not wait for
// work on other threads: tests first use waitFor on the controller's state, then settle to let the
// widgets catch up.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// `keys` must hold whole lines, each with its own line end, since they are appended unchanged
// after the group header.
std::string desktopEntry(const std::string& keys) {
    return "[Desktop Entry]\nType=Application\n" + keys;
}

// Stands in for the desktop's trash by renaming the file beside itself, so "x.desktop" becomes
// "x.desktop.trashed" and the next scan no longer finds the launch file. The counter is atomic so
// that the test can read it whichever thread makes the move.
struct RecordingTrash : Trash {
    std::atomic<int> calls{0};
    std::optional<std::string> moveToTrash(const std::string& path) override {
        ++calls;
        const std::string moved = path + ".trashed";
        fs::rename(path, moved);
        return moved;
    }
};

// A fixture of one autostart entry that starts a Flatpak tool, a plain app and a system daemon, with a
// permission store on a private bus that holds the tool's camera and microphone decisions.
class AppAccessViewTest : public test::OffscreenApplicationTest {
protected:
    // Members are initialised in the order they are declared, so the folder must come before the
    // paths built from it. It is also destroyed after them and after everything below that may
    // still use its files.
    test::TempFolder tree;
    fs::path home = tree.path() / "home";
    fs::path root = tree.path() / "root";
    fs::path flatpak = root / "var/lib/flatpak";
    std::string toolApp = (flatpak / "exports/share/applications/org.example.Tool.desktop").string();
    std::string plainApp = (root / "usr/share/applications/plain.desktop").string();
    std::string agent = (home / ".config/autostart/org.example.Tool.desktop").string();
    // Used both as the name of the deployed folder and as the target of the `active` link, and
    // expected again in the package line of the code evidence.
    std::string commit = std::string(64, 'e');
    test::ScriptedServices scripted;
    std::unique_ptr<LiveViewModel> live = std::make_unique<LiveViewModel>(scripted.services());
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
    // Counts the scans that have started, including one still held at the gate; tests compare it
    // to prove that an action did or did not cause a rescan.
    std::atomic<int> scans{0};
    // A default-made future is not valid, so scans run straight through unless a test sets the
    // gate before it opens the page.
    std::shared_future<void> scanGate; // when set, scans wait for it
    std::vector<QString> opened;
    std::vector<QStringList> launched;
    // Nothing here reaches the real desktop: launches and opened folders are only recorded. A
    // launch is stored as the program followed by its arguments, so a program started without
    // arguments is a list of one.
    DesktopWorkspace desktop{DesktopWorkspace::Options{
        .bus = [] { return QDBusConnection(QStringLiteral("none")); },
        .launch = [this](const QString& p, const QStringList& a) {
            launched.push_back(QStringList{p} + a);
            return true;
        },
        .openUrl = [this](const QUrl& url) { opened.push_back(url.toLocalFile()); },
        .currentDesktop = [] { return QStringLiteral("GNOME"); },
    }};
    // Named connections are kept by name for the whole process: each fixture's are its own and leave with it.
    test::PrivateBus bus;
    // The counter goes up here and is only read on the next line, so both names of one fixture
    // share a number: the first gets store-server-1 and store-client-1. Swapping the two lines
    // would break the pairing.
    QString serverName = QStringLiteral("store-server-%1").arg(++connections);
    QString clientName = QStringLiteral("store-client-%1").arg(connections);
    QDBusConnection storeBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), serverName);
    QDBusConnection clientBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), clientName);
    // The fake serves on one connection and the page asks through another, so lookups really cross
    // the private bus.
    std::unique_ptr<test::FakePermissionStore> store = std::make_unique<test::FakePermissionStore>(storeBus);
    inline static int connections = 0;

    // The store goes first, while the connection it serves on is still open. A test that has
    // already reset it loses nothing, as resetting an empty pointer does nothing.
    void TearDown() override {
        store.reset();
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(serverName);
    }

    // Checks the store before anything else, since a fake that failed to register would make the
    // later permission checks fail for a misleading reason.
    void SetUp() override {
        ASSERT_TRUE(store->serving());
        tree.write(agent, desktopEntry("Name=Tool agent\nX-Flatpak=org.example.Tool\nExec=/usr/bin/flatpak run "
                                       "org.example.Tool\n"));
        // The layout follows Flatpak's installation folder: application, architecture, branch,
        // then one folder for each deployed commit.
        const fs::path deploy = flatpak / "app/org.example.Tool/x86_64/stable" / commit;
        tree.write(deploy / "metadata", "[Application]\nname=org.example.Tool\n[Context]\ndevices=all;\n");
        tree.write(deploy / "deploy", "d");
        tree.write(toolApp, desktopEntry("Name=Tool\nX-Flatpak=org.example.Tool\nExec=/usr/bin/flatpak run "
                                         "org.example.Tool\n"));
        // Both links are relative. `current` leads to x86_64/stable and `active` in there to the
        // commit, so current/active ends in the folder that holds the metadata. The files are
        // written first because create_symlink makes no parent folders.
        fs::create_symlink("x86_64/stable", flatpak / "app/org.example.Tool/current");
        fs::create_symlink(commit, flatpak / "app/org.example.Tool/x86_64/stable/active");
        tree.write(plainApp, desktopEntry("Name=Plain\nExec=/usr/bin/plain-tool\n"));
        // The unit has no [Install] section and no link that enables it, which is why its row
        // reads as not enabled at login or boot.
        tree.write(root / "etc/systemd/system/daemon.service",
                   "[Unit]\nDescription=com.example.daemon\n[Service]\nExecStart=/usr/sbin/daemon\n");
        // The tool gets one allowed and one denied decision so that both wordings appear. The
        // third belongs to another app under the same camera entry and must not show up as a
        // decision of the tool or of the plain app.
        store->set("devices", "camera", "org.example.Tool", {"yes"});
        store->set("devices", "microphone", "org.example.Tool", {"no"});
        store->set("devices", "camera", "org.example.Other", {"yes"});
    }

    // Points every location at the temporary tree, so neither the user's own files nor the
    // machine's installed apps can change a result. Each call builds a fresh set, which a test may
    // adjust before handing it to page().
    AppAccessController::Services services() {
        AppAccessController::Services s;
        s.home = home.string();
        s.locations.configHome = (home / ".config").string();
        s.locations.dataHome = (home / ".local/share").string();
        s.locations.dataDirs = {(root / "usr/share").string(), (flatpak / "exports/share").string()};
        s.locations.systemRoot = root.string();
        s.locations.procRoot = (tree.path() / "proc").string();
        // The folder does not exist yet. One test puts a plain file in its place to make saving
        // fail.
        s.notesFile = tree.path() / "data/PulseVorix/app-access-review-v1.json";
        s.trash = trash;
        s.permissionStore = std::make_shared<PortalPermissionStore>(clientBus);
        // The dpkg folder is never written, so a program outside Flatpak has no package record to
        // be found in.
        s.codeReader = std::make_shared<InstalledAppCodeEvidenceReader>(
            InstalledAppCodeEvidence::Records{(tree.path() / "dpkg").string(), {}}, Clock::system());
        // Wraps the real reader. The reader is built from the locations as they are at this point,
        // so they must be complete before this line. The lambda keeps `this`, so the fixture has
        // to outlive the page.
        s.scanner = [this, reader = std::make_shared<AppAccessAuditReader>(s.locations)](
                        const std::string& h, std::span<const LiveProcess> p, bool l, std::stop_token stop) {
            // Counted before the gate, so a test can hold a scan and still see that it began.
            ++scans;
            if (scanGate.valid()) scanGate.wait();
            return reader->scan(h, p, l, std::move(stop));
        };
        return s;
    }

    // Returns once the first events are handled, without waiting for the scan. Tests that look at
    // the page while it is still loading use this one; the others use scannedPage().
    std::unique_ptr<AppAccessView> page(AppAccessController::Services s) {
        auto view = std::make_unique<AppAccessView>(*live, std::move(s), desktop);
        view->resize(1200, 900);
        view->show();
        settle();
        return view;
    }
    std::unique_ptr<AppAccessView> scannedPage() { return scannedPage(services()); }
    // Waits for both the scan and the reading of the permission store, which end separately. A
    // store that could not be read also counts as finished, so this works in the tests where the
    // store fails. A timeout is reported by EXPECT, because ASSERT cannot be used in a function
    // that returns a value.
    std::unique_ptr<AppAccessView> scannedPage(AppAccessController::Services s) {
        auto view = page(std::move(s));
        EXPECT_TRUE(waitFor([&] {
            return view->controller().audit() != nullptr && !view->controller().scanning() &&
                   view->controller().storedDecisions().has_value();
        }));
        settle();
        return view;
    }

    // Visibility is judged relative to `widget`, so a label hidden by a parent inside it is left
    // out, while the state of the window around it does not matter.
    static QStringList texts(QWidget* widget) {
        QStringList out;
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (!label->text().isEmpty() && label->isVisibleTo(widget)) out << label->text();
        return out;
    }
    // Gives the first visible button with exactly this text, or null, which tests use to prove
    // that an action is not offered. Where several rows carry the same button, the first one found
    // is the one pressed.
    template <class B = QAbstractButton> static B* button(QWidget* widget, const QString& text) {
        for (B* b : widget->findChildren<B*>())
            if (b->text() == text && b->isVisibleTo(widget)) return b;
        return nullptr;
    }
    // The status menu of a review row, found by its accessible name's area.
    static QToolButton* statusMenu(QWidget* detail, const QString& area) {
        // The colon is part of the prefix, so an area is matched by its whole name and not by the
        // start of a longer one.
        for (QToolButton* b : detail->findChildren<QToolButton*>())
            if (b->accessibleName().startsWith(area + ": ")) return b;
        return nullptr;
    }
    // Goes through the controller and not the list, so it works whatever row the item is in and
    // even while a search hides it.
    void select(AppAccessView& view, const std::string& id) {
        view.controller().setSelectedPath(id);
        settle();
    }
    // Picks an item from an area's status menu and returns when the note has been saved or the
    // save has failed. A failed ASSERT in here ends only this helper, not the test that called it.
    void choose(AppAccessView& view, const QString& area, const QString& item) {
        QToolButton* menu = statusMenu(view.detail(), area);
        ASSERT_NE(menu, nullptr) << area.toStdString();
        // A copy, not a reference: the wait below compares it with the controller's notes as they
        // change.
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
        // Reached only if no item had the text, since a match returns from inside the loop.
        FAIL() << "no item " << item.toStdString();
    }
    // Return and Enter, whatever in the sheet has the focus, go to its cancel: the sheet `open` brings up
    // closes each time, and nothing is confirmed.
    void expectReturnCancels(AppAccessView& view, const std::function<void()>& open) {
        // Three places for the focus and two keys make six rounds. Each round opens the sheet
        // anew, because the one before must have closed it.
        for (int target = 0; target < 3; ++target)
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                open();
                settle();
                AccessReviewSheet* sheet = view.sheet();
                ASSERT_NE(sheet, nullptr);
                // The confirm button is the case that matters most: a key press meant for the
                // focused button must still not confirm.
                QWidget* focus = target == 0   ? static_cast<QWidget*>(sheet)
                                 : target == 1 ? static_cast<QWidget*>(sheet->confirmButton())
                                               : static_cast<QWidget*>(sheet->cancelButton());
                focus->setFocus();
                // The Enter key of the number pad arrives with the keypad modifier, so it is sent
                // the way a real keyboard sends it.
                QTest::keyClick(focus, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                settle();
                // The sheet being gone is not enough, as confirming could close it too; acting()
                // would show that an action had started.
                EXPECT_EQ(view.sheet(), nullptr) << "focus " << target << ", key " << key;
                EXPECT_FALSE(view.controller().acting());
            }
    }
};

TEST_F(AppAccessViewTest, BeforeTheFirstScanItSaysItIsChecking) {
    // Holding the scan at a gate keeps the page in its first state for as long as the checks need.
    // The gate must be set before page() is called, because the page starts its scan on its own.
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
    // The audit arrives only after the gate opens. The count of one then proves that the refresh()
    // above was ignored and not merely put off.
    ASSERT_TRUE(waitFor([&] { return view->controller().audit() != nullptr; }));
    settle();
    EXPECT_EQ(scans.load(), 1);
    // The two apps are Tool and Plain; the two launch files are the autostart entry and the
    // daemon's unit, which the startup summary splits into one of the user's and one system
    // service.
    EXPECT_TRUE(view->summary()->text().startsWith("2 top-level apps · 2 launch files checked · 0 unavailable entries · "));
    EXPECT_EQ(view->startupSummary()->text(),
              "1 in your folders · 0 in all-user folders · 1 system service · Startup Applications are your autostart "
              "entries");
}

TEST_F(AppAccessViewTest, ListsSearchAndSelectionFollowTheSectionAndScans) {
    auto view = scannedPage();
    ASSERT_EQ(view->list()->count(), 2);
    // The app with a launch file ranks first.
    EXPECT_EQ(view->rowTexts(0), (QStringList{"Tool", "Launch file found · approval unknown"}));
    EXPECT_EQ(view->rowTexts(1), (QStringList{"Plain", "No launch-file match · grants unverified"}));

    // Selects through the list itself, unlike select(), so the path from a row to the controller
    // is covered as well.
    view->list()->setCurrentRow(0);
    settle();
    EXPECT_EQ(view->controller().selectedPath(), toolApp);
    EXPECT_TRUE(texts(view->detail()).contains("App ID: org.example.Tool"));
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
    // The page's first scan was number one, so two means that the click's scan has started.
    // scanning() alone could still be false from before it.
    ASSERT_TRUE(waitFor([&] { return scans.load() == 2 && !view->controller().scanning(); }));
    settle();
    EXPECT_FALSE(view->controller().selectedPath().has_value());

    // Launch files: a section switch clears the selection.
    view->list()->setCurrentRow(1);
    // Button 1 is the launch files and button 0 the apps. The row chosen just before gives the
    // switch a selection to clear.
    view->sections()->button(1)->click();
    settle();
    EXPECT_FALSE(view->controller().selectedPath().has_value());
    ASSERT_EQ(view->list()->count(), 2);
    EXPECT_EQ(view->rowTexts(0), (QStringList{"com.example.daemon", "System service · Not enabled at login or boot; "
                                                                    "may start on demand or with another unit"}));
    EXPECT_EQ(view->rowTexts(1), (QStringList{"Tool agent", "Your autostart entry · Starts at login"}));
    view->searchField()->edit()->setText("Plain");
    settle();
    EXPECT_EQ(view->overlay()->title(), "No matching launch files");
    // A launch file's label finds the launch file, never its app.
    view->searchField()->edit()->setText("Tool agent");
    settle();
    EXPECT_EQ(view->list()->count(), 1);
    // The search text stays when the section changes. "Tool agent" names only the launch file, so
    // the app list comes up empty although it holds an app called Tool.
    view->sections()->button(0)->click();
    settle();
    EXPECT_EQ(view->overlay()->title(), "No matching apps");
}

TEST_F(AppAccessViewTest, ReviewRowsRecordClearAndOfferTheRightAction) {
    auto view = scannedPage();
    select(*view, toolApp);
    QToolButton* menu = statusMenu(view->detail(), "Location");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), "Not checked");
    // Without a note the menu holds only its three statuses; the separator and "Clear note" come
    // with the first note and make it five.
    EXPECT_EQ(menu->menu()->actions().size(), 3);
    // The store's decisions show in their rows, and a stored decision is what Reset forgets.
    view->controller().setShowOtherAreas(true);
    settle();
    const QStringList shown = texts(view->detail());
    // Camera is the allowed one and Microphone the denied one. Counting instead of searching also
    // proves that the other app's camera decision is not listed.
    EXPECT_EQ(shown.count("Desktop permission store: allowed"), 1);
    EXPECT_EQ(shown.count("Desktop permission store: denied"), 1);
    EXPECT_NE(button(view->detail(), "Reset…"), nullptr);

    choose(*view, "Location", "Shown allowed");
    // Looked up again after choosing, since the row may have been rebuilt and the earlier pointer
    // may be stale.
    menu = statusMenu(view->detail(), "Location");
    EXPECT_EQ(menu->text(), "Shown allowed");
    // Separator and "Clear note" with a note; no stored decision in that area: "Change in Settings".
    ASSERT_EQ(menu->menu()->actions().size(), 5);
    EXPECT_TRUE(menu->menu()->actions()[3]->isSeparator());
    EXPECT_EQ(menu->menu()->actions()[4]->text(), "Clear note");
    EXPECT_TRUE(texts(view->detail()).join("\n").contains("Review cue: a sensitive category was marked allowed"));
    EXPECT_EQ(view->rowTexts(0).at(1), "Review access + startup · Settings notes");
    const QStringList dated = texts(view->detail());
    EXPECT_TRUE(std::any_of(dated.begin(), dated.end(), [](const QString& t) {
        return t.startsWith("You checked ") && t.endsWith(" · recheck if settings changed");
    }));
    // Only Location has a note and no stored decision at this point, so its button is the one
    // found. It starts the settings app of the GNOME desktop that the fixture reports.
    button(view->detail(), "Change in Settings")->click();
    EXPECT_EQ(launched, (std::vector<QStringList>{{"gnome-control-center"}}));

    // Startup applications: "Shown enabled"; without a stored decision it opens the startup folder.
    choose(*view, "Startup Applications", "Shown enabled");
    EXPECT_EQ(statusMenu(view->detail(), "Startup Applications")->text(), "Shown enabled");
    opened.clear();
    // Location still has the same button, but the Startup Applications row comes first, so the
    // loop stops after one click. Going on would press Location's too, and the click may already
    // have changed the rows.
    for (QAbstractButton* b : view->detail()->findChildren<QAbstractButton*>())
        if (b->text() == "Change in Settings" && b->isVisibleTo(view->detail())) {
            b->click();
            break;
        }
    EXPECT_EQ(opened.size(), 1u);

    choose(*view, "Location", "Clear note");
    EXPECT_EQ(statusMenu(view->detail(), "Location")->text(), "Not checked");
    // Two areas were noted and Location's was cleared, so only the one for Startup Applications is
    // left.
    EXPECT_EQ(view->controller().reviewNotes().size(), 1u);

    // An app the store holds nothing for, and whose desktop id has no dot, never offers a reset.
    select(*view, plainApp);
    choose(*view, "Camera", "Shown allowed");
    EXPECT_EQ(button(view->detail(), "Reset…"), nullptr);
    EXPECT_FALSE(texts(view->detail()).join("\n").contains("Desktop permission store"));
}

TEST_F(AppAccessViewTest, ASaveThatFailsSaysSoAndKeepsTheNotes) {
    auto view = scannedPage();
    select(*view, toolApp);
    // The notes folder is a file: nothing can be written below it.
    tree.write("data/PulseVorix", "not a folder");
    // The blocking file has to be in place before the first note, because a save that worked would
    // have made the folder. choose() then returns through its failed-save condition, as the notes
    // never change.
    choose(*view, "Camera", "Shown off");
    ASSERT_TRUE(waitFor([&] { return view->controller().reviewSaveFailed(); }));
    settle();
    EXPECT_TRUE(texts(view->detail()).contains(
        "Could not save the Settings note. Try again; the previous notes are unchanged."));
    // There were no notes before, so unchanged means empty: the failed note must not linger in
    // memory as if it had been stored.
    EXPECT_TRUE(view->controller().reviewNotes().empty());
}

TEST_F(AppAccessViewTest, CodeEvidenceAndRunningStateAreWordedForWhatIsKnown) {
    auto view = scannedPage();
    select(*view, toolApp);
    QStringList shown = texts(view->detail());
    // The scan ran with the live model's (absent) snapshot.
    EXPECT_TRUE(shown.contains("Live process sample unavailable. Running state is unknown."));
    EXPECT_TRUE(shown.contains("Live process sample unavailable"));
    EXPECT_TRUE(shown.contains("App declares possible requests for: Devices. These are not current grants."));

    button(view->detail(), "Inspect app package code")->click();
    // The evidence is read in the background, so the click only starts it.
    ASSERT_TRUE(waitFor([&] { return view->controller().codeEvidence().has_value(); }));
    settle();
    shown = texts(view->detail());
    EXPECT_TRUE(shown.contains("App deployed from a recorded Flatpak commit. This does not verify running code or safety."));
    EXPECT_TRUE(shown.contains(QString::fromStdString("Package: org.example.Tool commit " + commit)));
    EXPECT_TRUE(shown.contains("Flatpak sandbox declared"));
    // Its metadata's [Context] is its declared permissions, not "no mapped capabilities".
    EXPECT_TRUE(shown.contains("Declared Flatpak permissions: devices=all. These are not grants the desktop recorded."));
    // The time in this line depends on the run, so only its start is compared.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& t) { return t.startsWith("Checked "); }));

    // A plain app's program is in no package record here: unavailable, with why.
    select(*view, plainApp);
    // The evidence shown for the tool must be gone after the new selection, otherwise the wait
    // below would end at once on the old result.
    button(view->detail(), "Inspect app package code")->click();
    ASSERT_TRUE(waitFor([&] { return view->controller().codeEvidence().has_value(); }));
    settle();
    shown = texts(view->detail());
    EXPECT_TRUE(shown.contains("Code identity unavailable. This does not establish that the app is unsafe."));
    EXPECT_TRUE(shown.contains("No package record could be read for it."));

    // A reading that ends after another app was selected is dropped.
    view->controller().inspectCode(*view->controller().selectedApp());
    // No events are handled between starting the reading and changing the selection, so its result
    // can only be delivered when the other app is already selected.
    select(*view, toolApp);
    // Waits for the reading to end before checking that nothing was kept; checking earlier would
    // pass merely because no result had come yet.
    ASSERT_TRUE(waitFor([&] { return !view->controller().checkingCode(); }));
    EXPECT_FALSE(view->controller().codeEvidence().has_value());

    // With a snapshot, the processes that run the app's program.
    live->publishSnapshot(test::liveSnapshot({test::Proc{.executable = "/usr/bin/plain-tool"}.build()}));
    view->refreshButton()->click();
    // The earlier audit was made without a live sample, so this flag tells the new one from the
    // old.
    ASSERT_TRUE(waitFor([&] { return !view->controller().scanning() && view->controller().audit()->liveSampleAvailable; }));
    select(*view, plainApp);
    shown = texts(view->detail());
    EXPECT_TRUE(shown.contains("1 process observed in the latest live sample."));
    EXPECT_TRUE(view->rowTexts(1).contains("Observed"));
}

TEST_F(AppAccessViewTest, NarrowListRowsEndTheirCaptionsInAnEllipsisAndKeepObservedWhole) {
    // Published before the page opens, so that its first scan already finds the plain app running.
    live->publishSnapshot(test::liveSnapshot({test::Proc{.executable = "/usr/bin/plain-tool"}.build()}));
    auto view = scannedPage();
    view->resize(600, 700);
    settle();
    bool sawObserved = false, sawEllipsis = false;
    // Returns nothing, so ASSERT may be used inside it; a failed one leaves only the lambda.
    const auto look = [&] {
        const QWidget* viewport = view->list()->viewport();
        for (int i = 0; i < view->list()->count(); ++i) {
            const QWidget* row = view->list()->itemWidget(view->list()->item(i));
            ASSERT_NE(row, nullptr);
            // Nothing wider than the list: it never scrolls sideways.
            EXPECT_LE(row->geometry().right(), viewport->width()) << i;
            for (const QLabel* label : row->findChildren<QLabel*>()) {
                if (label->text() == QStringLiteral("Observed")) {
                    sawObserved = true;
                    // The badge must get at least the width it asks for, and end inside the row,
                    // so the caption beside it is what has to give way.
                    EXPECT_GE(label->width(), label->sizeHint().width());
                    EXPECT_LE(label->geometry().right(), row->width());
                }
                // An ElidedLine is also found as a QLabel, so the cast picks out the captions that
                // can shorten themselves. What is compared is the text really drawn, not the full
                // text behind it.
                if (const auto* line = dynamic_cast<const ElidedLine*>(label)) {
                    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->shownText()), line->width());
                    sawEllipsis = sawEllipsis || line->shownText().endsWith(QChar(0x2026));
                }
            }
        }
    };
    look();
    view->sections()->button(1)->click();
    settle();
    look();
    // The loops would pass without meeting a single badge or shortened caption. The two flags,
    // gathered over both sections, make sure that each case occurred.
    EXPECT_TRUE(sawObserved);
    EXPECT_TRUE(sawEllipsis);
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
    expectReturnCancels(*view, [&] { button(view->detail(), "Move launch file to Trash…")->click(); });
    // None of the six cancelled sheets may have touched the file.
    EXPECT_EQ(trash->calls.load(), 0);
    button(view->detail(), "Move launch file to Trash…")->click();
    settle();
    ASSERT_NE(view->sheet(), nullptr);
    // Taken just before confirming, so the comparison below counts only the scans that the move
    // causes.
    const int before = scans.load();
    view->sheet()->confirmButton()->click();
    // Called before any event is handled, so the first move has not been reported as finished yet.
    // The single call to the trash and the single rescan show that this one was dropped.
    view->controller().moveToTrash(); // a second press while the first runs does nothing
    ASSERT_TRUE(waitFor([&] { return !view->controller().acting(); }));
    settle();
    EXPECT_EQ(trash->calls.load(), 1);
    EXPECT_EQ(scans.load(), before + 1);
    EXPECT_EQ(view->sheet(), nullptr);
    EXPECT_EQ(view->messageLabel()->text(), "Moved Tool agent's launch file to Trash. A running process "
                                            "was not stopped; the app may recreate the file.");
    // The summary counted one such entry before. The rescan no longer finds it, because the fake
    // trash renamed the file.
    EXPECT_TRUE(view->startupSummary()->text().startsWith("0 in your folders"));
}

TEST_F(AppAccessViewTest, ARefusedOrChangedFileStaysWhereItIs) {
    auto view = scannedPage();
    // A file in a subfolder: refused before any sheet.
    StartupAuditItem nested;
    // The entry is made by hand and its file never exists: its place in a subfolder of autostart
    // is what the message refuses.
    nested.id = nested.source = (home / ".config/autostart/sub/x.desktop").string();
    view->controller().prepareTrash(nested);
    settle();
    EXPECT_EQ(view->sheet(), nullptr);
    EXPECT_EQ(view->messageLabel()->text(),
              "Only a single file in your own autostart or systemd user folder can be moved to Trash here.");

    view->sections()->button(1)->click();
    settle();
    select(*view, agent);
    button(view->detail(), "Move launch file to Trash…")->click();
    settle();
    ASSERT_NE(view->sheet(), nullptr);
    // The refusal from the first part must not stay on the page once a new review is open.
    EXPECT_FALSE(view->messageLabel()->isVisibleTo(view.get()));
    // Changes the file after the sheet was opened and before it is confirmed. The temporary stream
    // is closed at the end of this statement, so the added line is on disk when the button is
    // pressed.
    std::ofstream(agent, std::ios::app) << "Hidden=true\n";
    const int before = scans.load();
    view->sheet()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view->controller().acting(); }));
    settle();
    EXPECT_EQ(view->messageLabel()->text(),
              "The launch file changed or is no longer an owned regular file. Refresh and review it again.");
    // The refusal has to leave everything as it was: no call to the trash, the file still there
    // and no new scan.
    EXPECT_EQ(trash->calls.load(), 0);
    EXPECT_TRUE(fs::exists(agent));
    EXPECT_EQ(scans.load(), before);
    EXPECT_EQ(view->sheet(), nullptr);
}

TEST_F(AppAccessViewTest, TheResetRunnerForgetsTheStoredDecisionAndClearsOnlyItsNote) {
    auto view = scannedPage();
    select(*view, toolApp);
    view->controller().setShowOtherAreas(true);
    settle();
    // Two notes are made so that the reset can be seen to clear its own area's and leave the other
    // alone.
    choose(*view, "Camera", "Shown allowed");
    choose(*view, "Screenshots", "Shown allowed");
    const int before = scans.load();

    button(view->detail(), "Reset…")->click(); // the first: the Camera row's
    settle();
    ASSERT_NE(view->sheet(), nullptr);
    EXPECT_TRUE(view->sheet()->lines().contains("Reset Linux permission decision?"));
    EXPECT_TRUE(view->sheet()->lines().contains("Camera · org.example.Tool"));
    expectReturnCancels(*view, [&] { button(view->detail(), "Reset…")->click(); });
    EXPECT_TRUE(store->deleted().isEmpty());
    // Both notes survive the cancelled sheets, so the drop to one further down comes from the
    // confirmed reset.
    EXPECT_EQ(view->controller().reviewNotes().size(), 2u);
    button(view->detail(), "Reset…")->click();
    settle();
    ASSERT_NE(view->sheet(), nullptr);
    view->sheet()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view->controller().acting(); }));
    settle();
    EXPECT_EQ(view->messageLabel()->text(), "Linux reset Camera for Tool. The app may ask again; recheck Settings.");
    // The fake records a deletion as table, entry and app. Exactly one is listed, so neither the
    // microphone decision nor the other app's camera decision was deleted.
    EXPECT_EQ(store->deleted(), QStringList{"devices/camera/org.example.Tool"});
    EXPECT_EQ(view->controller().reviewNotes().size(), 1u);
    EXPECT_EQ(statusMenu(view->detail(), "Screenshots")->text(), "Shown allowed");
    // The store is read again: the camera decision is gone and its Reset with it; the other app's stays.
    ASSERT_TRUE(waitFor([&] { return view->controller().storedDecision(*view->controller().selectedApp(), "Camera") == nullptr; }));
    settle();
    EXPECT_FALSE(texts(view->detail()).contains("Desktop permission store: allowed"));
    // A reset reads only the permission store again; unlike a move to the trash it does not start
    // a new scan.
    EXPECT_EQ(scans.load(), before);

    // The store refuses the microphone decision: its own words are shown, the note stays.
    choose(*view, "Microphone", "Shown allowed");
    store->failTable("devices", "Permission store is read-only here");
    // With the camera decision gone, the first such button is now the microphone's.
    button(view->detail(), "Reset…")->click();
    settle();
    view->sheet()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view->controller().acting(); }));
    settle();
    EXPECT_EQ(view->messageLabel()->text(), "Permission store is read-only here");
    // The notes for Screenshots and Microphone: a refused reset must not clear the note of its
    // area.
    EXPECT_EQ(view->controller().reviewNotes().size(), 2u);

    // Escape cancels a sheet.
    const auto microphone = view->controller().resetCandidate(*view->controller().selectedApp(), "Microphone");
    ASSERT_TRUE(microphone);
    view->controller().reviewPermission(*microphone);
    settle();
    // The review must be gone from the controller as well as from the screen, or the next action
    // could find a review that was already cancelled.
    view->sheet()->reject();
    settle();
    EXPECT_EQ(view->sheet(), nullptr);
    EXPECT_FALSE(view->controller().permissionReview().has_value());
}

TEST_F(AppAccessViewTest, WithoutAPermissionStoreThePageSaysItIsUnavailableAndOffersNoReset) {
    // Done before the page opens, so that its very first reading meets a bus without the service.
    // The failure still ends the reading, so scannedPage() returns as usual.
    store.reset(); // nobody owns the store's name on this bus
    auto view = scannedPage();
    select(*view, toolApp);
    view->controller().setShowOtherAreas(true);
    settle();
    const QString all = texts(view->detail()).join("\n");
    EXPECT_TRUE(all.contains("Desktop permission store could not be read: no permission store runs in this session "
                             "(org.freedesktop.DBus.Error.ServiceUnknown)"))
        << all.toStdString();
    EXPECT_EQ(button(view->detail(), "Reset…"), nullptr);
}

TEST_F(AppAccessViewTest, AHostileStoreGetsAShortCleanLineAndNeverTheDecisions) {
    using Lookups = test::FakePermissionStore::Lookups;
    // Each case pairs a way of answering with the one line the page may show for it. For the huge
    // error that is only the error's name, without the message it carries.
    const struct {
        Lookups mode;
        QString line;
    } cases[] = {
        {Lookups::hugeError, "Desktop permission store could not be read: org.example.Error.Huge"},
        {Lookups::otherShape, "Desktop permission store could not be read: an answer of another shape"},
        {Lookups::flood, "Desktop permission store could not be read: an answer over the size this program reads"},
        {Lookups::valueFlood, "Desktop permission store could not be read: an answer over the size this program reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Set before the page is made, because the page reads the store as it opens. Each case
        // gets a new page, so nothing from the last answer can remain.
        store->answerLookups(c.mode);
        auto view = scannedPage();
        select(*view, toolApp);
        const QStringList shown = texts(view->detail());
        EXPECT_TRUE(shown.contains(c.line)) << shown.join("\n").toStdString();
        // Checks every visible label and not only the store's, in case the oversized text turns up
        // elsewhere on the page.
        for (const QString& line : shown)
            EXPECT_LT(line.size(), 400) << line.left(80).toStdString();
        EXPECT_EQ(button(view->detail(), "Reset…"), nullptr);
        // The colon right after "store" matters: decisions are worded that way, while the failure
        // line says "could not be read" first and so does not match.
        EXPECT_FALSE(shown.join("\n").contains("Desktop permission store: "));
    }
}

TEST_F(AppAccessViewTest, AStoreThatDoesNotAnswerIsReadAgainstOneDeadlineWhileThePageSaysSo) {
    store->answerLookups(test::FakePermissionStore::Lookups::silent);
    auto s = services();
    // Short enough for the test to wait out, yet long enough to look at the page while the reading
    // is still going on.
    s.storeDeadline = std::chrono::milliseconds(1500);
    auto view = page(std::move(s));
    // Uses page() above because scannedPage() would wait until the reading is over. The scan has
    // to be finished while the store is still being read, so that an app can be selected in
    // between.
    ASSERT_TRUE(waitFor([&] { return view->controller().audit() != nullptr && view->controller().readingDecisions(); }));
    settle();
    select(*view, toolApp);
    EXPECT_TRUE(texts(view->detail()).contains("Reading the desktop permission store…"));
    ASSERT_TRUE(waitFor([&] { return view->controller().storedDecisions().has_value(); }));
    settle();
    const QString all = texts(view->detail()).join("\n");
    EXPECT_FALSE(all.contains("Reading the desktop permission store…"));
    // The lookup waited only what was left of the reading's deadline.
    EXPECT_TRUE(all.contains("Desktop permission store could not be read: no answer in time (org.freedesktop.DBus.Error.NoReply)"))
        << all.toStdString();
    // After the first lookup goes unanswered no other is tried, so a silent store costs one
    // deadline in all and not one for each table.
    EXPECT_EQ(store->lookupsSeen(), 1);
}

TEST_F(AppAccessViewTest, TheReviewListsTheAreasLinuxRecordsUnderTheirLinuxNames) {
    // The tool (a Flatpak app) has its declared-access rows; notifications show only once the store holds
    // such a decision; no macOS category is listed.
    auto view = scannedPage();
    select(*view, toolApp);
    view->controller().setShowOtherAreas(true);
    settle();
    // Collects the areas in the order they are found by cutting each accessible name at its first
    // colon and space, which leaves the part before the status.
    const auto rows = [&] {
        QStringList out;
        for (QToolButton* b : view->detail()->findChildren<QToolButton*>())
            if (b->accessibleName().contains(": ") && b->isVisibleTo(view->detail()))
                out << b->accessibleName().section(QStringLiteral(": "), 0, 0);
        return out;
    };
    EXPECT_EQ(rows(), (QStringList{"Startup Applications", "Camera", "Microphone", "Screenshots", "Location", "Background",
                                   "Files", "Devices", "Sockets", "Network"}));
    EXPECT_TRUE(texts(view->detail()).contains("App declares possible requests for: Devices. These are not current grants."));
    select(*view, plainApp);
    view->controller().setShowOtherAreas(true);
    settle();
    // The same list without Files, Devices, Sockets and Network, since the plain app is not a
    // Flatpak app and declares nothing.
    EXPECT_EQ(rows(), (QStringList{"Startup Applications", "Camera", "Microphone", "Screenshots", "Location", "Background"}));

    store->set("notifications", "notification", "org.example.Tool", {"no"});
    // The location decision holds two values. The page shows the first as the accuracy, "exact
    // location", and does not print the second in that line.
    store->set("location", "location", "org.example.Tool", {"EXACT", "0"});
    view->refreshButton()->click();
    // The last condition looks for the new decision itself, so the reading made when the page
    // opened cannot satisfy the wait.
    ASSERT_TRUE(waitFor([&] { return !view->controller().scanning() && !view->controller().readingDecisions() &&
                                     view->controller().storeHolds("Notifications"); }));
    // The refresh cleared the selection, so the tool has to be chosen again before its rows can be
    // read.
    select(*view, toolApp);
    view->controller().setShowOtherAreas(true);
    settle();
    EXPECT_TRUE(rows().contains("Notifications"));
    const QStringList shown = texts(view->detail());
    EXPECT_TRUE(shown.contains("Desktop permission store: allowed (exact location)"));
    // Settings on a known desktop; the button says so where none is known.
    ASSERT_NE(button(view->detail(), "Open Settings"), nullptr);
    EXPECT_TRUE(button(view->detail(), "Open Settings")->isEnabled());
}

TEST_F(AppAccessViewTest, WithoutAKnownSettingsAppTheButtonSaysSo) {
    // This workspace reports a desktop with no known settings app. The page is built by hand below
    // because page() always passes the fixture's own GNOME workspace.
    DesktopWorkspace elsewhere{DesktopWorkspace::Options{
        .bus = [] { return QDBusConnection(QStringLiteral("none")); },
        .launch = [](const QString&, const QStringList&) { return false; },
        .openUrl = [](const QUrl&) {},
        .currentDesktop = [] { return QStringLiteral("sway"); },
    }};
    auto view = std::make_unique<AppAccessView>(*live, services(), elsewhere);
    view->resize(1200, 900);
    view->show();
    ASSERT_TRUE(waitFor([&] { return view->controller().audit() != nullptr && view->controller().storedDecisions(); }));
    select(*view, plainApp);
    EXPECT_EQ(button(view->detail(), "Open Settings"), nullptr);
    // The button is still there but disabled, and its text gives the reason.
    QAbstractButton* none = button(view->detail(), "No settings app known for this desktop");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isEnabled());
    // A row marked allowed offers no "Change in Settings" there is nothing to open with.
    choose(*view, "Location", "Shown allowed");
    EXPECT_EQ(button(view->detail(), "Change in Settings"), nullptr);
}

TEST_F(AppAccessViewTest, AnAppWithoutAnIconGetsTheMonogramTheProcessesPageDraws) {
    // "Plain" declares no Icon=: its icon is the monogram a process named "Plain" gets, pixel for pixel.
    const auto render = [](const std::function<void(QPainter&)>& paint) {
        // Both icons are painted on a transparent image of the same size and format, so comparing
        // the images compares their pixels and nothing else.
        QImage image(28, 28, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(painter);
        return image;
    };
    const QImage app = render([&](QPainter& p) {
        AppBundleIcon::paint(p, QRectF(0, 0, 28, 28), QString::fromStdString(plainApp), QStringLiteral("Plain"));
    });
    // Only the name is shared with the app, so a match means that the drawing follows the name and
    // not the pid.
    const LiveProcess process = test::Proc{.pid = 4242, .name = "Plain"}.build();
    const QImage monogram = render([&](QPainter& p) { ProcessIcon::paint(p, QRectF(0, 0, 28, 28), process, -1); });
    EXPECT_EQ(app, monogram);
    // Without a name the same call draws something else, which shows that the comparison above can
    // fail.
    const QImage symbol = render([&](QPainter& p) { AppBundleIcon::paint(p, QRectF(0, 0, 28, 28), QString::fromStdString(plainApp)); });
    EXPECT_NE(app, symbol);
}

TEST_F(AppAccessViewTest, ConcurrentSavesShowTheListOfTheLastOneToFinish) {
    auto view = scannedPage();
    select(*view, toolApp);
    // A copy, so the records below do not depend on the selection staying as it is.
    const AppAccessAuditItem app = *view->controller().selectedApp();
    // All four are recorded without handling events in between, so the saves can overlap. If one
    // wrote back a list it had read too early, a note would be lost and the count would not reach
    // four.
    for (const char* area : {"Camera", "Microphone", "Photos", "Contacts"})
        view->controller().record(AppAccessReviewStatus::shownOff, app, area);
    ASSERT_TRUE(waitFor([&] { return view->controller().reviewNotes().size() == 4; }));
    // The area recorded last must also be last in the list, so the list on show is the newest one
    // and not that of a save overtaken by another.
    EXPECT_EQ(view->controller().reviewNotes().back().area, "Contacts");
}

TEST_F(AppAccessViewTest, ListRowsDrawTheirNamesInTheirOwnInkWhateverTheListsTextColour) {
    auto view = scannedPage();
    view->resize(900, 700);
    settle();
    ASSERT_GT(view->list()->count(), 0);
    QWidget* row = view->list()->itemWidget(view->list()->item(0));
    ASSERT_NE(row, nullptr);
    // In the main window a row inside the list's viewport inherits a Text colour as dark as the list's
    // base; its names must keep their own ink.
    QPalette dark = row->palette();
    // Only the Text role is made black. The names are expected to draw with WindowText, which is
    // read from each line below.
    dark.setColor(QPalette::Text, Qt::black);
    row->setPalette(dark);
    settle();
    bool sawName = false;
    for (ElidedLine* line : row->findChildren<ElidedLine*>()) {
        if (line->text().isEmpty()) continue;
        const QColor ink = line->palette().color(QPalette::WindowText);
        // Painted over a blue field, so only the text itself can come near the ink.
        QImage image(line->size(), QImage::Format_RGB32);
        // Blue is the background to search against; it has to differ from the ink, or an empty
        // line would count as drawn.
        image.fill(QColor(0, 0, 255));
        // The empty flags leave out the widget's own background, which would otherwise cover the
        // blue field.
        line->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Smoothed letter edges mix ink and background, so each channel may be off by up
                // to 23: a red of 200 in the ink accepts 177 to 223. One such pixel is enough and
                // ends both loops.
                inked = std::abs(pixel.red() - ink.red()) < 24 && std::abs(pixel.green() - ink.green()) < 24 &&
                        std::abs(pixel.blue() - ink.blue()) < 24;
            }
        EXPECT_TRUE(inked) << line->text().toStdString();
        sawName = true;
    }
    // Lines without text are skipped, so this makes sure that at least one name was really
    // examined.
    EXPECT_TRUE(sawName);
}

} // namespace
} // namespace pv
