// The main window's dashboard: the routing table, the sidebar as a user sees it, and what the live model is
// told (the ports flag, navigation requests consumed once).

#include "build_fonts.hpp"
#include "shell_fixture.hpp"

#include "shell/dashboard_view.hpp"
#include "shell/navigation_item.hpp"
#include "shell/sidebar.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>

namespace pv {
namespace {

using test::ShellTest;

// Checks how a destination name becomes a page, then how the sidebar, the live model and the owner
// follow the page shown. The routing table is tried on its own; the other tests build a view
// through the fixture and drive it with clicks, key events or model changes. A click or a model
// request changes the destination, and from it follow the selected entry, the ports flag and the
// callback that fills the fixture's record. Views made in one test share one live model, so a flag
// or request left by an earlier step is what the next view finds.
TEST(DashboardRouting, EveryDestinationGoesToItsPageAndAnythingElseToDiagnosis) {
    const struct {
        const char* destination;
        DashboardPage page;
    } table[] = {
        {"Processes", {DashboardRoute::live, LivePage::workloads}},
        {"Ports", {DashboardRoute::live, LivePage::ports}},
        {"Agent sessions", {DashboardRoute::live, LivePage::agents}},
        {"Memory", {DashboardRoute::live, LivePage::memory}},
        {"Fans & heat", {DashboardRoute::fans, std::nullopt}},
        {"App access", {DashboardRoute::appAccess, std::nullopt}},
        {"Configuration", {DashboardRoute::configuration, std::nullopt}},
        {"Diagnose", {DashboardRoute::diagnosis, std::nullopt}},
        {"processes", {DashboardRoute::diagnosis, std::nullopt}},
        {"", {DashboardRoute::diagnosis, std::nullopt}},
        {"Settings", {DashboardRoute::diagnosis, std::nullopt}},
    };
    // The match is exact and case-sensitive. "Processes" reaches the workloads page, while
    // "processes", the form the sidebar displays, falls through to diagnosis just as the empty
    // text and "Settings" do. Pages outside the live route carry no live page.
    for (const auto& row : table) EXPECT_EQ(routeFor(row.destination), row.page) << row.destination;
}

// Builds dashboards whose callbacks write into the fixture. Those callbacks hold a pointer to the
// fixture, so a view must not outlive the test that made it.
class Dashboard : public ShellTest {
protected:
    // Destinations reported to the owner, oldest first. Tests clear it when reports from setup
    // steps would blur the result.
    std::vector<QString> told;
    // How often a view asked for the live model to be started.
    int starts = 0;

    // The view comes back sized but not shown, because showing has effects of its own: it loads
    // history and starts the live model. Tests that need neither leave it hidden, since clicks and
    // requests work without a visible window.
    std::unique_ptr<DashboardView> make(const QString& destination = "Processes", bool startupCheck = false) {
        DashboardView::Options options{
            .destination = destination,
            .onDestinationChanged = [this](const QString& d) { told.push_back(d); },
            .pages = {},
            .startupCheck = startupCheck,
            .startLive = [this] { ++starts; },
        };
        auto view = std::make_unique<DashboardView>(diagnosis, live, std::move(options));
        view->resize(1180, 800);
        return view;
    }

    // Gathers each selected title instead of stopping at the first, so comparing with a one-item
    // list also fails when two entries are selected at once.
    static QStringList selected(const DashboardView& view) {
        QStringList titles;
        for (const NavigationItem* item : view.sidebar()->entries())
            if (item->isSelected()) titles << item->title();
        return titles;
    }
    // Looks up the capitalised title, not the lower-case text on screen. An unknown title gives
    // null and the callers use the result unchecked, so they must pass a title the sidebar has.
    static NavigationItem* entry(const DashboardView& view, const QString& title) {
        for (NavigationItem* item : view.sidebar()->entries())
            if (item->title() == title) return item;
        return nullptr;
    }
};

TEST_F(Dashboard, TheSidebarShowsItsEntriesInOrderInLowerCase) {
    // The face check below reads the font Qt actually resolved, not the one requested, so the
    // theme's fonts have to be registered before the view is built.
    ASSERT_TRUE(test::registerBuildFonts());
    auto view = make();
    view->show();
    // Lets layout finish; the heights and widths checked below are not settled before that.
    processEvents();
    QStringList shown, accessible;
    for (const NavigationItem* item : view->sidebar()->entries()) {
        // The visible text is lower case while the accessible name keeps its capitals, so the two
        // lists are collected and compared separately.
        shown << item->text();
        accessible << item->accessibleName();
        EXPECT_GE(item->height(), NavigationItem::minimumHeight);
        // The entry's title has no style of its own: the theme's face.
        EXPECT_EQ(QFontInfo(item->font()).family(), PulseTheme::palette().sansFont);
    }
    EXPECT_EQ(shown, QStringList({"processes", "ports", "agent sessions", "memory", "fans & heat", "app access",
                                  "configuration", "diagnose"}));
    EXPECT_EQ(accessible, QStringList({"Processes", "Ports", "Agent sessions", "Memory", "Fans & heat",
                                       "App access", "Configuration", "Diagnose"}));
    QStringList labels;
    // The search goes through nested children too, and the check is for presence alone, so labels
    // may move within the sidebar without breaking it.
    for (const QLabel* label : view->sidebar()->findChildren<QLabel*>()) labels << label->text();
    for (const char* text : {"pulsevorix", "live", "investigate", "Symptom", "On your computer. Under your control.",
                             "0 recent observations in memory. Nothing stops until you review it."})
        EXPECT_TRUE(labels.contains(text)) << text;
    EXPECT_GE(view->sidebar()->width(), Sidebar::minimumWidth);
    EXPECT_LE(view->sidebar()->width(), Sidebar::maximumWidth);

    QComboBox* picker = view->sidebar()->symptomPicker();
    QStringList symptoms;
    for (int i = 0; i < picker->count(); ++i) symptoms << picker->itemText(i);
    // The order matters beyond looks: another test picks index 1 and expects the typing symptom.
    EXPECT_EQ(symptoms, QStringList({"Whole computer felt slow", "Typing lag", "App switching lag", "Scrolling stalls",
                                     "Spinning busy cursors", "Loud fans"}));
    EXPECT_EQ(view->sidebar()->feelsSlowButton()->text(), "feels slow now");
    EXPECT_EQ(view->sidebar()->feelsSlowButton()->height(), 28);
}

TEST_F(Dashboard, PickingAnEntrySelectsItShowsItsPageAndTellsThePortsFlagAndTheOwner) {
    auto view = make();
    view->show();
    EXPECT_EQ(selected(*view), QStringList{"Processes"});
    // Every live page has a ports column, so each keeps the sockets scanned; the other pages do not.
    EXPECT_TRUE(live.state().inspectPorts);
    // The order makes the flag flip. It starts true on Processes, stays true for Memory, drops for
    // "Fans & heat", returns for "Agent sessions" and drops again for Configuration, so a flag
    // that was set once and left alone would fail.
    for (const auto& [title, ports] : std::vector<std::pair<QString, bool>>{
             {"Memory", true}, {"Fans & heat", false}, {"Agent sessions", true}, {"Configuration", false}}) {
        entry(*view, title)->click();
        EXPECT_EQ(live.state().inspectPorts, ports) << title.toStdString();
    }
    // Returns to a known page, then replaces the reports gathered so far with a single
    // hand-written "Processes", so the final comparison reads as a path from that page.
    entry(*view, "Processes")->click();
    told.clear();
    told.push_back("Processes");
    entry(*view, "Ports")->click();
    EXPECT_EQ(view->destination(), "Ports");
    EXPECT_EQ(selected(*view), QStringList{"Ports"});
    EXPECT_TRUE(live.state().inspectPorts);
    EXPECT_NE(view->page(), nullptr);
    entry(*view, "App access")->click();
    EXPECT_FALSE(live.state().inspectPorts);
    // Clicking the selected entry again keeps it selected.
    entry(*view, "App access")->click();
    EXPECT_EQ(selected(*view), QStringList{"App access"});
    // Three clicks followed the reset but two reports were added: the second click on "App access"
    // changed nothing and must not be reported.
    EXPECT_EQ(told, (std::vector<QString>{"Processes", "Ports", "App access"}));

    // Opening on "Ports" sets the flag when the content is built.
    live.setInspectPorts(false);
    // The view is never shown here, so the flag has to be set during construction.
    auto onPorts = make("Ports");
    EXPECT_TRUE(live.state().inspectPorts);
    // A text that names no entry selects nothing.
    auto elsewhere = make("Somewhere");
    EXPECT_TRUE(selected(*elsewhere).isEmpty());
}

TEST_F(Dashboard, NavigationRequestsAreConsumedOnceIncludingOneMadeBeforeTheViewExisted) {
    auto view = make();
    // No event loop runs between the request and the checks, so the view must act on it and clear
    // it at once.
    live.setRequestedDestination("Memory");
    EXPECT_EQ(view->destination(), "Memory");
    EXPECT_EQ(selected(*view), QStringList{"Memory"});
    EXPECT_FALSE(live.state().requestedDestination);
    // Moves away and asks for the same page again. A request that was remembered as already served
    // would leave the view on Processes.
    entry(*view, "Processes")->click();
    live.setRequestedDestination("Memory");
    EXPECT_EQ(view->destination(), "Memory");
    EXPECT_FALSE(live.state().requestedDestination);
    // Destroys the view so that nothing is left to consume the next request.
    view.reset();

    // Made while no dashboard exists (the window is closed): the next one opens there, and the ports flag
    // follows the page that finally shows.
    live.setRequestedDestination("Ports");
    // Emptied so that the last report checked below comes from the reopened view and not from the
    // earlier navigation.
    told.clear();
    auto reopened = make("Processes");
    // The pending request beats the "Processes" passed to the constructor, and the owner hears of
    // the page that won.
    EXPECT_EQ(reopened->destination(), "Ports");
    EXPECT_TRUE(live.state().inspectPorts);
    EXPECT_FALSE(live.state().requestedDestination);
    EXPECT_EQ(told.back(), "Ports");
}

TEST_F(Dashboard, FeelsSlowNowGoesToDiagnoseAndThePickerWaitsForARecording) {
    auto view = make();
    view->show();
    view->sidebar()->feelsSlowButton()->click();
    EXPECT_EQ(view->destination(), "Diagnose");
    EXPECT_EQ(selected(*view), QStringList{"Diagnose"});

    // Setting the index from code does not make a combo box emit its activated signal, which Qt
    // keeps for a user's choice, so the test emits it. Index 1 is "Typing lag".
    view->sidebar()->symptomPicker()->setCurrentIndex(1);
    emit view->sidebar()->symptomPicker()->activated(1);
    EXPECT_EQ(diagnosis.selectedSymptom(), ReportedSymptom::typing);

    // Recording locks the symptom picker but not the button, which must still lead to Diagnose
    // from another page. Ending the recording unlocks the picker.
    diagnosis.setRecording(true);
    EXPECT_FALSE(view->sidebar()->symptomPicker()->isEnabled());
    entry(*view, "Memory")->click();
    view->sidebar()->feelsSlowButton()->click();
    EXPECT_TRUE(view->sidebar()->feelsSlowButton()->isEnabled());
    EXPECT_EQ(view->destination(), "Diagnose");
    diagnosis.setRecording(false);
    EXPECT_TRUE(view->sidebar()->symptomPicker()->isEnabled());
}

// A key pressed and released on `target`, as the keyboard delivers it to the focused widget.
void keyClick(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    // Both halves are sent because a Qt button answers Space on release, not on press. Delivery is
    // synchronous, so an event on the stack is enough and the result can be checked right after.
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(target, &event);
    }
}

TEST_F(Dashboard, ReturnEnterAndSpacePressAFocusedEntryOrButton) {
    auto view = make();
    view->show();
    // A widget has keyboard focus only inside the active window, and activation may arrive through
    // the event loop, hence the wait before any focus is set.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(waitFor([&] { return view->isActiveWindow(); }));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        // Each pass starts from Processes, since the previous one ended on Diagnose. The first key
        // press must then reach Memory and the second Diagnose, so neither check can pass on a
        // page left from before.
        entry(*view, "Processes")->click();
        NavigationItem* memory = entry(*view, "Memory");
        memory->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(memory->hasFocus());
        keyClick(memory, k.key, k.modifiers);
        EXPECT_EQ(view->destination(), "Memory");
        VorixButton* slow = view->sidebar()->feelsSlowButton();
        slow->setFocus(Qt::TabFocusReason);
        keyClick(slow, k.key, k.modifiers);
        EXPECT_EQ(view->destination(), "Diagnose");
    }

    // In a sheet the keys belong to the sheet: a focused button there answers Space only.
    QDialog sheet(view.get());
    auto* confirm = new VorixButton(QStringLiteral("Stop"), false, &sheet);
    int presses = 0;
    QObject::connect(confirm, &QAbstractButton::clicked, [&] { ++presses; });
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(waitFor([&] { return sheet.isActiveWindow(); }));
    confirm->setFocus(Qt::TabFocusReason);
    // Return and keypad Enter must leave the count at 0, so the 1 expected at the end can come
    // from Space alone.
    keyClick(confirm, Qt::Key_Return);
    keyClick(confirm, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(presses, 0);
    keyClick(confirm, Qt::Key_Space);
    EXPECT_EQ(presses, 1);
}

TEST_F(Dashboard, TheFooterFollowsTheEvidenceCount) {
    auto view = make();
    // The test writes the count and then emits the signal the footer listens to. 42 takes the
    // plural and 1 the singular; the sidebar test covers 0, which is plural.
    live.editableState().recentEvidenceCount = 42;
    emit live.recentEvidenceCountChanged();
    EXPECT_EQ(view->sidebar()->observationsLine()->text(),
              "42 recent observations in memory. Nothing stops until you review it.");
    live.editableState().recentEvidenceCount = 1;
    emit live.recentEvidenceCountChanged();
    EXPECT_EQ(view->sidebar()->observationsLine()->text(),
              "1 recent observation in memory. Nothing stops until you review it.");
}

TEST_F(Dashboard, TheFirstShowingLoadsHistoryAndStartsTheLiveModelOnceExceptUnderTheStartupCheck) {
    auto view = make();
    // Building the view starts nothing. The show, hide and show that follow must give one start,
    // not two.
    EXPECT_EQ(starts, 0);
    view->show();
    view->hide();
    view->show();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(diagnosis.historyLoaded());

    // A separate controller is needed because the fixture's own has loaded its history by now,
    // which would hide whether the startup check held that back.
    test::RecordingDiagnosis fresh{scripted.folder};
    int checkStarts = 0;
    DashboardView checking(fresh, live,
                           {.destination = "Processes", .onDestinationChanged = {}, .pages = {}, .startupCheck = true,
                            .startLive = [&] { ++checkStarts; }});
    checking.show();
    EXPECT_EQ(checkStarts, 0);
    EXPECT_FALSE(fresh.historyLoaded());
}

} // namespace
} // namespace pv
