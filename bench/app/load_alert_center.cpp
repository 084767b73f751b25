// GUI-thread time of the load-alert centre per sampling pass, over a machine of 5,000 processes in 1,500
// workloads: observing with alerts on (the watchdog pass and everything around it), with alerts off, and a
// pass that posts its alerts to a notification server that takes 5 s to answer each call. Run on a session
// bus of its own:
//
//   dbus-run-session -- pv_bench_load_alert_center [passes]

#include "alerts/load_alert_center.hpp"
#include "alert_machine.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "fake_notification_server.hpp"
#include "thread_clock.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using pv::bench::threadMicros;

struct Timing {
    std::vector<double> wall, cpu;
    void report(const char* what) {
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("%s (%zu passes)\n  wall: median %.1f us, p99 %.1f us\n  thread CPU: median %.1f us, p99 %.1f us\n",
                    what, wall.size(), wall[wall.size() / 2], wall[wall.size() * 99 / 100], cpu[cpu.size() / 2],
                    cpu[cpu.size() * 99 / 100]);
    }
};

// Observes `passes` snapshots 10 s apart; building and freeing each snapshot is outside the timing, as the
// sampler owns that.
Timing observe(pv::LoadAlertCenter& centre, int passes, double& seconds) {
    const auto processes = pv::bench::machine();
    Timing timing;
    for (int i = 0; i < passes; ++i) {
        std::optional<pv::LiveSnapshot> snapshot(pv::bench::snapshotAt(seconds, processes));
        seconds += 10;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadMicros();
        centre.observe(*snapshot);
        timing.cpu.push_back(threadMicros() - cpuStart);
        timing.wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        QCoreApplication::processEvents();
    }
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int passes = argc > 1 ? std::max(3, std::atoi(argv[1])) : 200;

    const auto server = pv::test::FakeNotificationServer::onSessionBus(5000);
    if (!server) return 1;
    auto services = [] {
        return pv::LoadAlertCenter::Services{
            .defaults = nullptr,
            .installed = [] { return true; },
            .notifier = std::make_shared<pv::FreedesktopNotifier>(QStringLiteral("PulseVorix")),
            .coreCount = [] { return 8; },
        };
    };
    double seconds = 0;

    pv::LoadAlertCenter off(services());
    observe(off, passes, seconds).report("alerts off");

    pv::LoadAlertCenter on(services());
    on.setEnabled(true);
    QElapsedTimer waited;
    waited.start();
    while (on.authorization() == pv::NotificationAuthorization::notDetermined && waited.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    observe(on, passes, seconds).report("alerts on, default policy");

    // Workload alerts after 20 s: every third pass posts the busy workloads' alerts at once.
    pv::WatchdogPolicy quick;
    quick.processSeconds = 20;
    on.setWatchdogPolicy(quick);
    Timing posting;
    const int before = static_cast<int>(server->notices().size());
    for (int i = 0; i < 3; ++i) {
        // Past the 15 min cooldown, so the same workloads alert again.
        seconds += 1000;
        const Timing third = observe(on, 3, seconds);
        posting.wall.push_back(third.wall.back());
        posting.cpu.push_back(third.cpu.back());
    }
    const int posts = static_cast<int>(server->notices().size()) - before;
    posting.report("passes that post their alerts");
    std::printf("  %d posts in %zu passes; answers received meanwhile: %d\n", posts, posting.wall.size(),
                server->answered());
    return 0;
}
