/*
 * Tests the opt-in for completion notices, the posting of a notice and the click on it, against a
 * fake notification server on a private bus. The fixture swaps the process-wide environment for
 * one whose installed flag the tests flip and whose notifier talks over the private bus. A toggle
 * asks through that environment and stores the answer in a defaults file, which the posting code
 * reads later. Replies arrive through the event loop, so tests pump events until a condition holds
 * instead of checking straight after a call. Where nothing should arrive, a later message that is
 * sure to arrive marks the point at which to look.
 */
#include "lifecycle/lifecycle_texts.hpp"
#include "lifecycle/vorix_completion_notices.hpp"
#include "fake_notification_server.hpp"
#include "offscreen_application.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "private_bus.hpp"
#include "stores/user_defaults.hpp"
#include "temp_folder.hpp"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace pv {
namespace {

using test::FakeNotificationServer;

// Owns the bus, both connections to it, the fake server and the settings file. A test picks its
// situation by calling serve() or not, and by setting installed.
class CompletionNotices : public test::OffscreenApplicationTest {
protected:
    // The program's side and the server get a named connection each, so messages really cross the
    // bus between two peers. The old environment is saved before it is replaced, because it is
    // shared by the whole process.
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty());
        saved = VorixCompletionNotices::environment();
        client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("pv-notices-client"));
        serverBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                                  QStringLiteral("pv-notices-server"));
        ASSERT_TRUE(client.isConnected());
        VorixCompletionNotices::environment() = {
            [this] { return installed; },
            std::make_shared<FreedesktopNotifier>(lifecycle_texts::appName, client),
        };
    }
    // The server goes before the connection it serves on is closed. The environment must be put
    // back because its installed check captures this fixture, which does not outlive the test.
    void TearDown() override {
        server.reset();
        VorixCompletionNotices::environment() = saved;
        QDBusConnection::disconnectFromBus(QStringLiteral("pv-notices-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("pv-notices-server"));
    }
    // A new server is constructed before the assignment destroys the old one, so tests that change
    // servers call server.reset() first.
    void serve(QStringList capabilities, int delayMs = 0) {
        server = std::make_unique<FakeNotificationServer>(serverBus, std::move(capabilities), delayMs);
        ASSERT_TRUE(server->serving());
    }
    template <typename Condition>
    static bool waitFor(Condition condition) {
        // Bounded only so a broken build ends; the events decide, not the clock.
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        // Evaluated once more, so a condition that came true in the last round counts even when
        // the time is up.
        return condition();
    }
    // Flips the toggle on and waits for the answer.
    void optIn(VorixCompletionNoticeToggle& toggle) {
        bool answered = false;
        // Connected before the click, so an answer cannot slip by unheard.
        auto connection = QObject::connect(&toggle, &VorixCompletionNoticeToggle::answered, [&] { answered = true; });
        toggle.toggle()->click();
        EXPECT_FALSE(toggle.toggle()->isChecked()) << "shows the stored state until the answer";
        EXPECT_TRUE(waitFor([&] { return answered; }));
        // The lambda refers to a local of this function, while the toggle lives on and answers
        // again later.
        QObject::disconnect(connection);
    }

    // Declared first and so destroyed last, after the connections and the server that use it.
    test::PrivateBus bus;
    // QDBusConnection has no default constructor; SetUp assigns the connections that are used.
    QDBusConnection client{QString()};
    QDBusConnection serverBus{QString()};
    std::unique_ptr<FakeNotificationServer> server;
    const test::TempFolder folder{"pv-notices"};
    // Built from the folder's path, so it must stay declared after folder.
    UserDefaults defaults{folder / "defaults.json"};
    VorixCompletionNotices::Environment saved;
    bool installed = true;
};

TEST_F(CompletionNotices, OptingInAsksTheServerAndStoresItsAnswer) {
    // The server's capabilities decide the answer: "actions" grants, "body" alone does not, and no
    // server at all counts as a refusal.
    const struct {
        const char* name;
        bool serverRuns;
        QStringList capabilities;
        bool granted;
    } cases[] = {
        {"server with actions", true, {QStringLiteral("body"), QStringLiteral("actions")}, true},
        {"server without actions", true, {QStringLiteral("body")}, false},
        {"no server", false, {}, false},
    };
    for (const auto& c : cases) {
        // Clears the answer of the case before. After a granted case the next toggle would
        // otherwise start out on, and the click in optIn would turn it off.
        defaults.remove(VorixCompletionNotices::defaultsKey);
        if (c.serverRuns) serve(c.capabilities);
        VorixCompletionNoticeToggle toggle(lifecycle_texts::notifyWhenDiagnosisFinishes, defaults);
        optIn(toggle);
        EXPECT_EQ(toggle.toggle()->isChecked(), c.granted) << c.name;
        // A refusal has to be stored as false: the value is optional, and an unset one does not
        // equal false.
        EXPECT_EQ(defaults.boolean(VorixCompletionNotices::defaultsKey), c.granted) << c.name;
        EXPECT_EQ(toggle.note()->isVisibleTo(&toggle), !c.granted) << c.name;
        if (!c.granted) {
            EXPECT_EQ(toggle.note()->text(),
                      QStringLiteral("No notification server with actions answers on this desktop."))
                << c.name;
        }
        // Leaves the bus without a server, which the "no server" case relies on since it never
        // calls serve().
        server.reset();
    }
}

TEST_F(CompletionNotices, DenialCanBeRetriedAndTurningOffOrABareExecutableAsksNothing) {
    serve({QStringLiteral("body")});
    VorixCompletionNoticeToggle toggle(lifecycle_texts::notifyWhenDiagnosisFinishes, defaults);
    optIn(toggle);
    EXPECT_EQ(server->asked(), 1);
    EXPECT_TRUE(toggle.unavailable());
    server.reset();
    serve({QStringLiteral("actions")});
    optIn(toggle);
    // The count belongs to the new server object, so 1 is the retry alone.
    EXPECT_EQ(server->asked(), 1);
    EXPECT_TRUE(toggle.enabled());
    EXPECT_FALSE(toggle.unavailable());
    EXPECT_FALSE(toggle.note()->isVisibleTo(&toggle));

    // Off: stored off at once, the server is not asked.
    bool answered = false;
    QObject::connect(&toggle, &VorixCompletionNoticeToggle::answered, [&] { answered = true; });
    toggle.toggle()->click();
    EXPECT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(defaults.boolean(VorixCompletionNotices::defaultsKey), false);
    EXPECT_FALSE(toggle.unavailable());

    // A bare executable: on is stored as off with the note, and nothing is asked.
    installed = false;
    VorixCompletionNoticeToggle bare(lifecycle_texts::notifyWhenDiagnosisFinishes, defaults);
    optIn(bare);
    // Still the 1 from the retry, which covers both steps since: neither turning off nor the bare
    // executable's click reached the server.
    EXPECT_EQ(server->asked(), 1);
    EXPECT_FALSE(bare.enabled());
    EXPECT_TRUE(bare.note()->isVisibleTo(&bare));
    EXPECT_EQ(bare.note()->text(), QStringLiteral("Only the installed PulseVorix can post notifications."));
}

TEST_F(CompletionNotices, PostsOnlyWhenOptedInInstalledAndNoWindowShows) {
    serve({QStringLiteral("actions")});
    // The first case meets all three conditions; the others break one apiece. An unset choice is
    // tested apart from a stored false, and neither may post.
    const struct {
        const char* name;
        bool installed;
        std::optional<bool> choice;
        bool windowVisible;
        bool posted;
    } cases[] = {
        {"hidden window", true, true, false, true},
        {"visible window", true, true, true, false},
        {"opted out", true, false, false, false},
        {"never chosen", true, std::nullopt, false, false},
        {"bare executable", false, true, false, false},
    };
    // Counts notices and markers together: 2 after the first case, then one marker for each of the
    // other four, 6 at the end. A notice posted wrongly would put the server's count ahead of
    // this.
    int expected = 0;
    int reportsOpened = 0;
    VorixCompletionNoticeClicks clicks([&] { ++reportsOpened; });
    QWidget window;
    window.resize(200, 100);
    for (const auto& c : cases) {
        installed = c.installed;
        window.setVisible(c.windowVisible);
        processEvents();
        if (c.choice)
            defaults.set(VorixCompletionNotices::defaultsKey, *c.choice);
        else
            defaults.remove(VorixCompletionNotices::defaultsKey);
        VorixCompletionNotices::postIfWindowHidden(lifecycle_texts::diagnosisCompleteTitle,
                                                   lifecycle_texts::diagnosisCompleteBody, defaults, {&window}, clicks);
        if (c.posted) ++expected;
        // A marker notice sent straight after, so the server has seen everything before it.
        FreedesktopNotifier(QStringLiteral("marker"), client).post(QString(), QString());
        ++expected;
        ASSERT_TRUE(waitFor([&] { return server->notices().size() == expected; })) << c.name;
        EXPECT_EQ(server->notices().size(), expected) << c.name;
    }
    // The first notice the server received is the one from the "hidden window" case.
    const auto notice = server->notices().front();
    EXPECT_EQ(notice.appName, QStringLiteral("PulseVorix"));
    EXPECT_EQ(notice.replacesId, 0u);
    EXPECT_EQ(notice.title, QStringLiteral("Performance diagnosis complete"));
    EXPECT_EQ(notice.body, QStringLiteral("Open PulseVorix to review the report."));
    // A click on the notice is its default action; the desktop entry and the icon name the program.
    EXPECT_EQ(notice.actions, (QStringList{QStringLiteral("default"), QString()}));
    EXPECT_EQ(notice.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.brightfold.pulsevorix"));
    EXPECT_EQ(notice.icon, QStringLiteral("com.brightfold.pulsevorix"));
    EXPECT_EQ(notice.timeout, -1);

    // The server numbers its notices from 1: the first is ours, the second the marker of another program.
    const auto clicked = [&](uint id, const QString& action) {
        const int before = reportsOpened;
        server->invoke(id, action);
        // The server's signals come in order: once the closing of a notice of no one's is heard, the click was.
        FreedesktopNotificationEvents heard(client);
        bool closed = false;
        QObject::connect(&heard, &FreedesktopNotificationEvents::closed, [&](uint gone) { closed = closed || gone == 999; });
        server->close(999);
        EXPECT_TRUE(waitFor([&] { return closed; }));
        return reportsOpened - before;
    };
    EXPECT_EQ(clicked(1, QStringLiteral("default")), 1);
    EXPECT_EQ(clicked(2, QStringLiteral("default")), 0) << "another program's notice";
    EXPECT_EQ(clicked(1, QStringLiteral("other")), 0) << "not a click on the notice";
    // Sent before the next click on the same bus, so the closing is handled first.
    server->close(1);
    EXPECT_EQ(clicked(1, QStringLiteral("default")), 0) << "a closed notice is forgotten";
}

TEST_F(CompletionNotices, EveryToggleShowsTheChoiceAnyOfThemStored) {
    serve({QStringLiteral("actions")});
    VorixCompletionNoticeToggle panel(lifecycle_texts::notifyWhenDiagnosisFinishes, defaults);
    VorixCompletionNoticeToggle settings(lifecycle_texts::notifyWhenDiagnosisFinishes, defaults);
    optIn(settings);
    // Nobody clicked this toggle; it follows the choice that the other one stored in the shared
    // defaults.
    EXPECT_TRUE(panel.toggle()->isChecked());
    EXPECT_TRUE(panel.enabled());
    // Off from the other one.
    bool answered = false;
    QObject::connect(&panel, &VorixCompletionNoticeToggle::answered, [&] { answered = true; });
    panel.toggle()->click();
    EXPECT_TRUE(waitFor([&] { return answered; }));
    EXPECT_FALSE(settings.toggle()->isChecked());
    EXPECT_EQ(defaults.boolean(VorixCompletionNotices::defaultsKey), false);

    // A refusal shows its note where it was asked; turning notices on elsewhere clears it.
    server.reset();
    // With no server left this ends in a refusal, stored as false, so both toggles stay off. That
    // lets optIn start from off again on the panel below.
    optIn(settings);
    EXPECT_TRUE(settings.note()->isVisibleTo(&settings));
    EXPECT_FALSE(panel.note()->isVisibleTo(&panel));
    serve({QStringLiteral("actions")});
    optIn(panel);
    EXPECT_TRUE(settings.toggle()->isChecked());
    EXPECT_FALSE(settings.note()->isVisibleTo(&settings));
}

TEST_F(CompletionNotices, ASlowServerNeverHoldsTheCaller) {
    serve({QStringLiteral("actions")}, 5000);
    // Stored directly, because opting in through a toggle would first have to wait for this
    // server's slow answer.
    defaults.set(VorixCompletionNotices::defaultsKey, true);
    VorixCompletionNoticeClicks clicks({});
    // With an empty window list no window counts as shown, so the notice is posted.
    VorixCompletionNotices::postIfWindowHidden(QStringLiteral("t"), QStringLiteral("b"), defaults, {}, clicks);
    // The call has returned; its answer is still 5 s away, yet the server already has the notice.
    EXPECT_TRUE(waitFor([&] { return server->notices().size() == 1; }));
    // The notice has arrived while no answer has gone out, so the post cannot have waited for its
    // reply.
    EXPECT_EQ(server->answered(), 0);
    // Asking for availability does not wait either.
    bool answered = false;
    QObject context;
    VorixCompletionNotices::environment().notifier->askAvailability(&context, [&](bool) { answered = true; });
    // Checked without pumping events in between: the callback must not run inside the call itself.
    EXPECT_FALSE(answered);
}

TEST_F(CompletionNotices, OnlyAShownUnminimisedWindowOfTheProgramsOwnCountsAsVisible) {
    QWidget window, other;
    window.resize(200, 100);
    // The list holds a null entry and a window that is never shown; neither may count as visible,
    // and the null must be tolerated.
    const auto shown = [&] { return VorixCompletionNotices::anyWindowShown({nullptr, &window, &other}); };
    EXPECT_FALSE(shown());
    // Any other top-level widget, such as the tray icon an X tray docks (a frameless top-level window), a
    // popup or a tool window, is not one of the program's windows.
    QWidget docked(nullptr, Qt::Window | Qt::FramelessWindowHint);
    docked.resize(22, 22);
    docked.show();
    QWidget popup(nullptr, Qt::Popup);
    popup.show();
    processEvents();
    EXPECT_FALSE(shown());
    // A minimised window still counts as visible to Qt, so checking isVisible() alone would not
    // pass here.
    window.showMinimized();
    processEvents();
    EXPECT_FALSE(shown());
    window.showNormal();
    processEvents();
    EXPECT_TRUE(shown());
    window.hide();
    EXPECT_FALSE(shown());
}

} // namespace
} // namespace pv
