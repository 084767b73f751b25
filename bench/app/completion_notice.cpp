// Time the GUI thread spends posting a completion notice while the notification server takes 5 s to
// answer each call. Run on a session bus of its own:
//
//   dbus-run-session -- pv_bench_completion_notice [posts]

#include "desktop/freedesktop_notifier.hpp"
#include "fake_notification_server.hpp"
#include "lifecycle/vorix_completion_notices.hpp"
#include "stores/user_defaults.hpp"
#include "temp_folder.hpp"
#include "thread_clock.hpp"

#include <QApplication>
#include <QDBusConnection>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int posts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;

    const auto server = pv::test::FakeNotificationServer::onSessionBus(5000);
    if (!server) return 1;
    pv::VorixCompletionNotices::environment() = {
        [] { return true; },
        std::make_shared<pv::FreedesktopNotifier>(QStringLiteral("PulseVorix")),
    };
    const pv::test::TempFolder folder("pv-bench-notices");
    pv::UserDefaults defaults(folder / "defaults.json");
    defaults.set(pv::VorixCompletionNotices::defaultsKey, true);

    // Wall time and this thread's processor time per call: on a loaded machine the wall time also holds the
    // moments the thread waited for a core.
    std::vector<double> micros, cpu;
    micros.reserve(static_cast<std::size_t>(posts));
    cpu.reserve(static_cast<std::size_t>(posts));
    pv::VorixCompletionNoticeClicks clicks([] {});
    for (int i = 0; i < posts; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = pv::bench::threadMicros();
        pv::VorixCompletionNotices::postIfWindowHidden(QStringLiteral("Performance diagnosis complete"),
                                                       QStringLiteral("Open PulseVorix to review the report."),
                                                       defaults, {}, clicks);
        cpu.push_back(pv::bench::threadMicros() - cpuStart);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        QCoreApplication::processEvents();
    }
    std::sort(micros.begin(), micros.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%d posts against a server answering after 5 s; answers received while posting: %d\n", posts,
                server->answered());
    std::printf("  wall: median %.1f us, p99 %.1f us, max %.1f us\n", micros[micros.size() / 2],
                micros[micros.size() * 99 / 100], micros.back());
    std::printf("  thread CPU: median %.1f us, p99 %.1f us, max %.1f us\n", cpu[cpu.size() / 2],
                cpu[cpu.size() * 99 / 100], cpu.back());
    return 0;
}
