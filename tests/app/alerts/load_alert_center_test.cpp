// The load-alert centre over a real live model fed by refresh passes of a scripted sampler, with its notices
// going to a fake notification server on a private bus.

#include "alerts/load_alert_center.hpp"

#include "../live/live_model_services.hpp"
#include "fake_notification_server.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"
#include "private_bus.hpp"

#include "actions/load_alert_quit.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "stores/user_defaults.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

#include <deque>
#include <fstream>
#include <mutex>

namespace pv {
namespace {

using test::FakeNotificationServer;
using Kind = LoadAlert::Kind;

constexpr double start = 8e8;

// Hands out the snapshots the test queued, one per pass; with none queued, an empty pass at the clock's date.
struct QueuedSampler : LiveSampler {
    std::mutex mutex;
    std::deque<LiveSnapshot> queued;
    const Date* now = nullptr;

    void push(LiveSnapshot snapshot) {
        std::lock_guard lock(mutex);
        queued.push_back(std::move(snapshot));
    }
    LiveSnapshot sample(bool) override {
        std::lock_guard lock(mutex);
        if (queued.empty()) return test::snapshotAt(*now, {});
        LiveSnapshot next = std::move(queued.front());
        queued.pop_front();
        return next;
    }
    void resetMeasurementWindow() override {}
};

// A process of this user that may be stopped.
LiveProcess busy(std::int32_t pid, std::string name, double cpuPercent, std::uint64_t memory = 1 << 20,
                 std::string executable = {}) {
    test::Proc p;
    p.pid = pid;
    p.started = 1'700'000'000'000'000ULL + static_cast<std::uint64_t>(pid);
    p.name = name;
    p.executable = executable.empty() ? "/usr/bin/pv-" + name : executable;
    p.cpu = cpuPercent;
    p.memory = memory;
    return p.build();
}

LiveSnapshot pass(double seconds, std::vector<LiveProcess> processes, double usedCores = 3.0,
                  ThermalCondition thermal = ThermalCondition::nominal) {
    SystemSample system;
    system.timestamp = Date{start + seconds};
    system.usedCPUCores = usedCores;
    system.thermal = thermal;
    return LiveSnapshot(Date{start + seconds}, std::move(processes), system, MemoryPressureLevel::normal,
                        std::nullopt, 0, LiveSnapshot::distantPast, 0.05, std::nullopt);
}

class LoadAlertCenterTest : public test::OffscreenApplicationTest {
protected:
    LoadAlertCenterTest() {
        sampler->now = &scripted.now;
        scripted.now = Date{start};
        client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("pv-alerts-client"));
        serverBus =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("pv-alerts-server"));
        auto services = scripted.services();
        services.sampler = sampler;
        defaults = services.defaults;
        services.stopProcesses = [this](const std::vector<LiveProcess>& targets, bool) {
            std::vector<StopResult> results;
            for (const LiveProcess& p : targets)
                results.push_back({p, "Stop requested; checking exit", true, scripted.now});
            std::lock_guard lock(stopMutex);
            stopped.push_back(results);
            return results;
        };
        live = std::make_unique<LiveViewModel>(std::move(services));
    }
    ~LoadAlertCenterTest() override {
        centre.reset();
        live.reset();
        server.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("pv-alerts-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("pv-alerts-server"));
    }

    LoadAlertCenter::Services centreServices() {
        return LoadAlertCenter::Services{
            .defaults = defaults,
            .installed = [this] { return installed; },
            .notifier = std::make_shared<FreedesktopNotifier>(QStringLiteral("PulseVorix"), client),
            .coreCount = [] { return 8; },
            .followUpDelay = std::chrono::milliseconds(0),
        };
    }
    // The centre as the program makes it, attached to the live model; the main window is a counter.
    LoadAlertCenter& make() {
        centre = std::make_unique<LoadAlertCenter>(centreServices());
        centre->attach(*live, [this] {
            ++opened;
            tokenAtOpen = qgetenv("XDG_ACTIVATION_TOKEN");
        });
        return *centre;
    }
    void serve(QStringList capabilities = {QStringLiteral("body"), QStringLiteral("actions")}, int delayMs = 0) {
        server = std::make_unique<FakeNotificationServer>(serverBus, std::move(capabilities), delayMs);
        ASSERT_TRUE(server->serving());
    }
    // Alerts on, workload and heat alerts after 20 s (three passes 10 s apart), with the server's answer in.
    void enableQuickAlerts() {
        WatchdogPolicy policy;
        policy.processSeconds = 20;
        policy.thermalSeconds = 20;
        policy.kinds.insert(Kind::largeMemory);
        policy.memoryGB = 1;
        centre->setWatchdogPolicy(policy);
        centre->setEnabled(true);
        if (server && installed) {
            ASSERT_TRUE(waitFor([&] { return centre->authorization() != NotificationAuthorization::notDetermined; }));
        }
    }
    // One refresh pass of the live model over `snapshot`.
    void run(LiveSnapshot snapshot) {
        scripted.now = snapshot.date();
        sampler->push(std::move(snapshot));
        const QFuture<void> done = live->refresh(false);
        ASSERT_TRUE(waitFor([&] { return done.isFinished(); }));
        processEvents();
    }
    // Three passes 10 s apart from `from` seconds: the third raises what stayed wrong through them.
    void sustain(double from, const std::vector<LiveProcess>& processes,
                 ThermalCondition thermal = ThermalCondition::nominal) {
        for (double t : {from, from + 10, from + 20})
            run(pass(t, processes, 3.0, thermal));
    }
    // The server's id of the notice whose body starts with `prefix`; 0 when none.
    uint noticeID(const QString& prefix) const {
        const auto notices = server->notices();
        for (qsizetype i = 0; i < notices.size(); ++i)
            if (notices[i].body.startsWith(prefix)) return uint(i + 1);
        return 0;
    }
    // Waits until the server has `count` notices and has answered every call, so each notice's id reaches
    // the centre before any signal the server sends afterwards.
    void settleNotices(qsizetype count) {
        ASSERT_TRUE(waitFor([&] {
            const auto notices = server->notices().size();
            return notices == count && server->answered() >= server->asked() + notices;
        }));
        processEvents();
    }
    std::vector<std::vector<StopResult>> stopCalls() {
        std::lock_guard lock(stopMutex);
        return stopped;
    }

    test::PrivateBus bus;
    QDBusConnection client{QString()};
    QDBusConnection serverBus{QString()};
    std::unique_ptr<FakeNotificationServer> server;
    test::ScriptedServices scripted;
    std::shared_ptr<QueuedSampler> sampler = std::make_shared<QueuedSampler>();
    std::shared_ptr<UserDefaults> defaults;
    std::mutex stopMutex;
    std::vector<std::vector<StopResult>> stopped;
    std::unique_ptr<LiveViewModel> live;
    std::unique_ptr<LoadAlertCenter> centre;
    bool installed = true;
    int opened = 0;
    QByteArray tokenAtOpen;
};

TEST_F(LoadAlertCenterTest, SettingsAreStoredAsEnteredAndTheWatchdogRunsClamped) {
    installed = false;
    LoadAlertCenter& c = make();
    // A first start writes nothing.
    EXPECT_FALSE(std::filesystem::exists(scripted.defaultsFile()));
    EXPECT_FALSE(c.enabled());
    EXPECT_EQ(c.cpuPercent(), 80);
    EXPECT_EQ(c.watchdog().loadPolicy, c.policy());
    EXPECT_EQ(c.watchdog().policy.cooldown, 900);

    const struct {
        const char* name;
        std::function<void()> assign;
        const char* key;
        std::int64_t stored;
        double cpuFraction, cooldown;
    } cases[] = {
        {"30 %", [&] { c.setCpuPercent(30); }, "loadAlerts.cpuPercent", 30, 0.5, 900},
        {"150 %", [&] { c.setCpuPercent(150); }, "loadAlerts.cpuPercent", 150, 1.0, 900},
        {"150 % again", [&] { c.setCpuPercent(150); }, "loadAlerts.cpuPercent", 150, 1.0, 900},
        {"cooldown 0", [&] { c.setCooldownMinutes(0); }, "loadAlerts.cooldownMinutes", 0, 1.0, 300},
        {"cooldown 500", [&] { c.setCooldownMinutes(500); }, "loadAlerts.cooldownMinutes", 500, 1.0, 7200},
    };
    int announced = 0;
    QObject::connect(&c, &LoadAlertCenter::cpuPercentChanged, [&] { ++announced; });
    QObject::connect(&c, &LoadAlertCenter::cooldownMinutesChanged, [&] { ++announced; });
    c.setEnabled(true);
    for (const auto& k : cases) {
        // An open window shows that the assignment restarts the watchdog, also for an equal value.
        run(pass(0 + 100 * (&k - cases), {busy(300, "tool", 150)}));
        ASSERT_GT(c.watchdog().openWindowCount(), 0u) << k.name;
        live->setNeedsCloserMonitoring(true);
        k.assign();
        EXPECT_EQ(c.watchdog().openWindowCount(), 0u) << k.name;
        EXPECT_FALSE(live->needsCloserMonitoring()) << k.name;
        EXPECT_EQ(UserDefaults(scripted.defaultsFile()).integer(k.key), k.stored) << k.name;
        EXPECT_EQ(c.watchdog().loadPolicy.cpuFraction, k.cpuFraction) << k.name;
        EXPECT_EQ(c.watchdog().loadPolicy.cooldown, k.cooldown) << k.name;
        EXPECT_EQ(c.watchdog().policy.cooldown, k.cooldown) << k.name;
        // The published and stored per-workload policy keeps its own cooldown.
        EXPECT_EQ(c.watchdogPolicy().cooldown, 900) << k.name;
    }
    EXPECT_EQ(announced, 5);
    EXPECT_EQ(c.settings().cpuPercent, 150);
    EXPECT_FALSE(UserDefaults(scripted.defaultsFile()).string("loadAlerts.watchdog"));

    // A bare executable asks nothing when alerts turn on.
    EXPECT_EQ(c.authorization(), NotificationAuthorization::notDetermined);
    EXPECT_FALSE(c.notificationsAvailable());

    // Snoozes are clamped to one minute ... one day from the live model's clock.
    scripted.now = Date{start + 5000};
    c.snooze(0);
    EXPECT_EQ(c.snoozedUntil(), Date{start + 5060});
    c.snooze(5000);
    EXPECT_EQ(c.snoozedUntil(), Date{start + 5000 + 86400});
}

TEST_F(LoadAlertCenterTest, StoredValuesReadBackAndABrokenPolicyIsKeptUntilTheNextAssignment) {
    installed = false;
    std::filesystem::create_directories(scripted.defaultsFile().parent_path());
    std::ofstream(scripted.defaultsFile())
        << R"({"loadAlerts.enabled":true,"loadAlerts.cpuPercent":"95","loadAlerts.cpuSeconds":120,)"
           R"("loadAlerts.ignored":{"app:/opt/A.app":"A","process:b":7},"loadAlerts.watchdog":"{broken"})";
    defaults = std::make_shared<UserDefaults>(scripted.defaultsFile());
    LoadAlertCenter& c = make();
    EXPECT_TRUE(c.enabled());
    EXPECT_EQ(c.cpuPercent(), 80);
    EXPECT_EQ(c.cpuSeconds(), 120);
    EXPECT_TRUE(c.ignored().empty());
    EXPECT_EQ(c.watchdogPolicy(), WatchdogPolicy{});
    EXPECT_EQ(defaults->string("loadAlerts.watchdog"), "{broken");
    c.setCpuSeconds(60);
    EXPECT_EQ(defaults->string("loadAlerts.watchdog"), "{broken");
    WatchdogPolicy policy;
    policy.fanPercent = 70;
    c.setWatchdogPolicy(policy);
    EXPECT_EQ(WatchdogPolicy::fromDocument(*UserDefaults(scripted.defaultsFile()).string("loadAlerts.watchdog")),
              policy);

    c.ignore("process:/usr/bin/pv-tool", "tool");
    c.ignore("app:/opt/B.app", "B");
    c.unignore("app:/opt/B.app");
    const std::map<std::string, std::string> muted{{"process:/usr/bin/pv-tool", "tool"}};
    EXPECT_EQ(c.ignored(), muted);
    EXPECT_EQ(UserDefaults(scripted.defaultsFile()).stringMap("loadAlerts.ignored"), muted);
}

TEST_F(LoadAlertCenterTest, ObservingFollowsTheSwitchTheSnoozeAndTheWatchdog) {
    installed = false;
    LoadAlertCenter& c = make();
    const std::vector<LiveProcess> working{busy(300, "tool", 150)};

    // Off: every snapshot restarts the watchdog and clears closer monitoring.
    live->setNeedsCloserMonitoring(true);
    run(pass(0, working));
    EXPECT_EQ(c.watchdog().openWindowCount(), 0u);
    EXPECT_FALSE(live->needsCloserMonitoring());

    // On: a building window asks for closer monitoring.
    c.setEnabled(true);
    run(pass(10, working));
    EXPECT_GT(c.watchdog().openWindowCount(), 0u);
    EXPECT_TRUE(live->needsCloserMonitoring());

    // Snoozed until one second after the next snapshot: not observed; at the boundary: cleared and observed.
    c.setSnoozedUntil(Date{start + 21});
    run(pass(20, working));
    EXPECT_EQ(c.watchdog().openWindowCount(), 0u);
    EXPECT_FALSE(live->needsCloserMonitoring());
    EXPECT_EQ(c.snoozedUntil(), Date{start + 21});
    run(pass(21, working));
    EXPECT_FALSE(c.snoozedUntil());
    EXPECT_GT(c.watchdog().openWindowCount(), 0u);

    // A new measurement window (a pause) restarts the watchdog through the live model's hook.
    live->setPaused(true);
    EXPECT_EQ(c.watchdog().openWindowCount(), 0u);
    live->setPaused(false);

    // New alerts go to the front; the 51st pushes the oldest out.
    std::vector<RecentAlert> full;
    for (int i = 0; i < 50; ++i)
        full.push_back(RecentAlert{std::to_string(i), Date{start - i}, Kind::cpu, "old", "old", std::nullopt});
    c.setRecent(full);
    c.setWatchdogPolicy([] {
        WatchdogPolicy p;
        p.processSeconds = 20;
        return p;
    }());
    sustain(100, working);
    ASSERT_EQ(c.recent().size(), 50u);
    EXPECT_EQ(c.recent().front().kind, Kind::processCPU);
    EXPECT_EQ(c.recent().front().title, "Sustained workload CPU");
    EXPECT_EQ(c.recent().front().identity, working[0].id());
    EXPECT_EQ(c.recent().front().date, Date{start + 120});
    EXPECT_EQ(c.recent()[1].id, "0");
    EXPECT_EQ(c.recent().back().id, "48");
    // Nothing was posted: not installed.
    EXPECT_EQ(c.pendingCount(), 0u);

    // A second attachment while the first model lives changes nothing, not even the callback.
    test::ScriptedServices other;
    LiveViewModel second(other.services());
    c.attach(second, [] { FAIL() << "the second callback was kept"; });
    EXPECT_EQ(c.live(), live.get());
    EXPECT_FALSE(second.sampleObserver);
    c.showApp(std::nullopt, std::nullopt);
    EXPECT_EQ(opened, 1);
}

TEST_F(LoadAlertCenterTest, NoticesCarryTheirCategoriesActionsAndHints) {
    serve();
    LoadAlertCenter& c = make();
    enableQuickAlerts();
    EXPECT_EQ(c.authorization(), NotificationAuthorization::authorized);
    const std::vector<LiveProcess> processes{busy(301, "tool", 150),
                                             busy(302, "Editor", 150, 1 << 20, "/opt/Editor.app/Contents/MacOS/Editor")};
    sustain(0, processes, ThermalCondition::serious);
    settleNotices(3);
    const auto notices = server->notices();
    ASSERT_EQ(notices.size(), 3);
    // The thermal alert ranks first; both workloads are posted too.
    EXPECT_EQ(notices[0].title, "Sustained thermal pressure");
    const QStringList click{QStringLiteral("default"), QString()};
    EXPECT_EQ(notices[0].actions, click);
    const uint tool = noticeID(QStringLiteral("tool \u00B7 20 seconds."));
    // An application of one process has no helpers to speak for.
    const uint editor = noticeID(QStringLiteral("Editor \u00B7 20 seconds."));
    ASSERT_NE(tool, 0u);
    ASSERT_NE(editor, 0u);
    const QStringList processActions = click + QStringList{"quit", "Stop Process", "mute", "Don't Alert for This Process"};
    const QStringList appActions = click + QStringList{"quit", "Quit App", "mute", "Don't Alert for This App"};
    EXPECT_EQ(notices[tool - 1].actions, processActions);
    EXPECT_EQ(notices[editor - 1].actions, appActions);
    // Every notice opens a page on a click, and names the program by its desktop entry and its icon.
    for (const auto& notice : notices) {
        EXPECT_EQ(notice.appName, "PulseVorix");
        EXPECT_EQ(notice.icon, "com.brightfold.pulsevorix");
        EXPECT_EQ(notice.actions.mid(0, 2), click);
        EXPECT_EQ(notice.replacesId, 0u);
        EXPECT_EQ(notice.timeout, -1);
        EXPECT_EQ(notice.hints.value("desktop-entry").toString(), "com.brightfold.pulsevorix");
        EXPECT_EQ(notice.hints.value("category").toString(), "x-pulsevorix.load");
        EXPECT_EQ(notice.hints.value("urgency").userType(), QMetaType::UChar);
        EXPECT_EQ(notice.hints.value("urgency").toInt(), 1);
        EXPECT_EQ(notice.hints.value("suppress-sound").toBool(), true);
        EXPECT_EQ(notice.hints.size(), 4);
    }
    // Every alert is listed, posted or not: the thermal one last raised, so first.
    ASSERT_EQ(c.recent().size(), 3u);
    EXPECT_EQ(c.recent().front().kind, Kind::thermal);
    EXPECT_EQ(c.pendingCount(), 3u);
}

TEST_F(LoadAlertCenterTest, NothingIsPostedWithoutTheInstalledProgramOrTheServersActions) {
    const struct {
        const char* name;
        bool installed;
        std::optional<QStringList> capabilities; // none: no server
        int answerDelayMs;
        NotificationAuthorization authorization;
    } cases[] = {
        {"bare executable", false, QStringList{"actions"}, 0, NotificationAuthorization::notDetermined},
        {"server without actions", true, QStringList{"body"}, 0, NotificationAuthorization::denied},
        {"no server", true, std::nullopt, 0, NotificationAuthorization::denied},
        {"no answer yet", true, QStringList{"actions"}, 60000, NotificationAuthorization::notDetermined},
    };
    double at = 0;
    for (const auto& k : cases) {
        installed = k.installed;
        if (k.capabilities) serve(*k.capabilities, k.answerDelayMs);
        LoadAlertCenter& c = make();
        WatchdogPolicy policy;
        policy.processSeconds = 20;
        c.setWatchdogPolicy(policy);
        c.setEnabled(true);
        if (k.authorization == NotificationAuthorization::denied) {
            ASSERT_TRUE(waitFor([&] { return c.authorization() != NotificationAuthorization::notDetermined; }));
        }
        sustain(at, {busy(303, "tool", 150)});
        at += 1000;
        EXPECT_EQ(c.authorization(), k.authorization) << k.name;
        EXPECT_EQ(c.recent().size(), 1u) << k.name;
        EXPECT_EQ(c.pendingCount(), 0u) << k.name;
        if (server) {
            // Attaching asks, and turning alerts on asks again.
            EXPECT_TRUE(waitFor([&] { return server->asked() == (k.installed ? 2 : 0); })) << k.name;
            EXPECT_TRUE(server->notices().isEmpty()) << k.name;
        }
        centre.reset();
        server.reset();
    }
}

TEST_F(LoadAlertCenterTest, QuitWithinTheWindowQuitsOnceAndReportsThenComparesALaterSample) {
    serve();
    LoadAlertCenter& c = make();
    enableQuickAlerts();
    const LiveProcess early = busy(311, "early", 150);
    const LiveProcess late = busy(312, "late", 150);
    sustain(0, {early, late}, ThermalCondition::serious);
    settleNotices(3);
    ASSERT_EQ(server->notices().size(), 3);
    const uint heatID = noticeID(QStringLiteral("20 seconds."));
    const uint earlyID = noticeID(QStringLiteral("early"));
    const uint lateID = noticeID(QStringLiteral("late"));
    ASSERT_TRUE(heatID && earlyID && lateID);
    const Date raised{start + 20};

    // Too old (600 s), or naming no workload: the processes page opens and nothing is touched.
    scripted.now = raised.adding(600);
    server->invoke(lateID, QStringLiteral("quit"));
    ASSERT_TRUE(waitFor([&] { return opened == 1; }));
    EXPECT_EQ(live->state().requestedDestination, "Processes");
    live->setRequestedDestination(std::nullopt);
    scripted.now = raised.adding(10);
    server->invoke(heatID, QStringLiteral("quit"));
    ASSERT_TRUE(waitFor([&] { return opened == 2; }));
    EXPECT_EQ(live->state().requestedDestination, "Processes");
    live->setRequestedDestination(std::nullopt);
    EXPECT_TRUE(stopCalls().empty());

    // At 599 s it quits through the live model and posts its message; 40 s later (no wait here) it compares
    // the newest snapshot, which the quit's own refresh pass took.
    scripted.now = raised.adding(599);
    sampler->push(pass(20 + 599 + 10, {late}, 0.5));
    server->invoke(earlyID, QStringLiteral("quit"));
    ASSERT_TRUE(waitFor([&] { return server->notices().size() == 5; }));
    ASSERT_EQ(stopCalls().size(), 1u);
    EXPECT_EQ(stopCalls()[0][0].process.id(), early.id());
    const auto notices = server->notices();
    EXPECT_EQ(notices[3].title, "early");
    EXPECT_EQ(notices[3].body.toStdString(), LoadAlertQuit::stopText("early", stopCalls()[0]));
    EXPECT_EQ(notices[3].actions, (QStringList{QStringLiteral("default"), QString()}));
    EXPECT_EQ(notices[4].title, "After quitting");
    EXPECT_EQ(notices[4].body,
              "System CPU in use: 3.0 \u2192 0.5 cores. One later sample, not a controlled comparison.");
    EXPECT_EQ(c.pendingCount(), 2u);

    // The first quit consumed the alert: a second one only opens the page.
    server->invoke(earlyID, QStringLiteral("quit"));
    ASSERT_TRUE(waitFor([&] { return opened == 3; }));
    EXPECT_EQ(live->state().requestedDestination, "Processes");
    EXPECT_EQ(stopCalls().size(), 1u);
    processEvents();
    EXPECT_EQ(server->notices().size(), 5);
}

TEST_F(LoadAlertCenterTest, ClicksOpenTheKindsPageAndMutesStoreTheName) {
    serve();
    LoadAlertCenter& c = make();
    enableQuickAlerts();
    const LiveProcess cpu = busy(321, "cruncher", 150);
    const LiveProcess memory = busy(322, "hoarder", 0, 2ULL << 30);
    const LiveProcess nameless = busy(323, "", 150, 1 << 20, "/usr/bin/pv-nameless");
    sustain(0, {cpu, memory, nameless}, ThermalCondition::serious);
    settleNotices(4);
    const uint heatID = noticeID(QStringLiteral("20 seconds."));
    const uint cpuID = noticeID(QStringLiteral("cruncher"));
    const uint memoryID = noticeID(QStringLiteral("hoarder"));
    const uint namelessID = noticeID(QStringLiteral(" \u00B7 20 seconds."));
    ASSERT_TRUE(heatID && cpuID && memoryID && namelessID);
    // The memory hog exits before its notice is clicked.
    run(pass(30, {cpu, nameless}));
    live->setSelection({});

    const struct {
        const char* name;
        uint id;
        QString token;
        std::string page;
        std::unordered_set<ProcessIdentity> selection;
    } clicks[] = {
        {"exited memory workload", memoryID, {}, "Memory", {}},
        {"sampled workload", cpuID, {}, "Processes", {cpu.id()}},
        {"heat, with a token", heatID, QStringLiteral("token-1"), "Fans & heat", {cpu.id()}},
    };
    int expectedOpened = 0;
    for (const auto& k : clicks) {
        live->setRequestedDestination(std::nullopt);
        server->invoke(k.id, QStringLiteral("default"), k.token);
        ASSERT_TRUE(waitFor([&] { return opened == expectedOpened + 1; })) << k.name;
        ++expectedOpened;
        EXPECT_EQ(live->state().requestedDestination, k.page) << k.name;
        EXPECT_EQ(live->state().selection, k.selection) << k.name;
        EXPECT_EQ(tokenAtOpen, k.token.toUtf8()) << k.name;
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));

    // A mute stores the workload's name, or its key when it has none, and lets the watchdog run on.
    run(pass(40, {cpu, nameless}));
    const std::size_t windows = c.watchdog().openWindowCount();
    ASSERT_GT(windows, 0u);
    server->invoke(cpuID, QStringLiteral("mute"));
    server->invoke(namelessID, QStringLiteral("mute"));
    const std::map<std::string, std::string> muted{{"process:/usr/bin/pv-cruncher", "cruncher"},
                                                   {"process:/usr/bin/pv-nameless", "process:/usr/bin/pv-nameless"}};
    ASSERT_TRUE(waitFor([&] { return c.ignored().size() == 2; }));
    EXPECT_EQ(c.ignored(), muted);
    EXPECT_EQ(UserDefaults(scripted.defaultsFile()).stringMap("loadAlerts.ignored"), muted);
    EXPECT_EQ(c.watchdog().openWindowCount(), windows);

    // Only notices this run posted, and only the server's own signals, count; a closed notice is forgotten.
    server->invoke(99, QStringLiteral("default"));
    auto impostor = QDBusMessage::createSignal(FakeNotificationServer::path, FakeNotificationServer::service,
                                               QStringLiteral("ActionInvoked"));
    impostor << cpuID << QStringLiteral("default");
    client.send(impostor);
    server->close(heatID);
    server->invoke(heatID, QStringLiteral("default"));
    // A click that is heard after them shows the others were not.
    live->setRequestedDestination(std::nullopt);
    server->invoke(memoryID, QStringLiteral("default"));
    ASSERT_TRUE(waitFor([&] { return opened == expectedOpened + 1; }));
    processEvents();
    EXPECT_EQ(opened, expectedOpened + 1);
    EXPECT_EQ(live->state().requestedDestination, "Memory");
    EXPECT_TRUE(stopCalls().empty());
}

} // namespace
} // namespace pv
