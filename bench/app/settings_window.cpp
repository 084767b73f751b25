// GUI-thread time of the Settings window with the Workload limits tab shown, over a machine of 5,000
// processes in 1,500 workloads: a new snapshot (the window regroups, keeps one workload per key and sorts
// them by name), a keystroke in the search field, and opening a workload menu (filled then, at most 80
// items). Each figure is set against one 16 ms frame.
//
//   pv_bench_settings_window [repetitions]

#include "alert_machine.hpp"
#include "live_model_services.hpp"

#include "alerts/load_alert_center.hpp"
#include "alerts/load_alert_settings_view.hpp"
#include "alerts/workload_limits_tab.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "thread_clock.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using pv::bench::threadMicros;

// Runs `work` `repetitions` times (`prepare` before each, untimed) and prints the thread CPU and wall time.
void measure(const char* what, int repetitions, const std::function<void(int)>& prepare,
             const std::function<void(int)>& work) {
    std::vector<double> cpu, wall;
    for (int i = 0; i < repetitions; ++i) {
        prepare(i);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadMicros();
        work(i);
        cpu.push_back(threadMicros() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        QCoreApplication::processEvents();
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    const auto at = [](const std::vector<double>& v, double q) { return v[static_cast<std::size_t>(q * (v.size() - 1))]; };
    std::printf("%s (%d times)\n  thread CPU: median %.2f ms, p99 %.2f ms (frame 16 ms)\n  wall: median %.2f ms, "
                "p99 %.2f ms\n",
                what, repetitions, at(cpu, 0.5) / 1e3, at(cpu, 0.99) / 1e3, at(wall, 0.5) / 1e3, at(wall, 0.99) / 1e3);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 50;

    pv::test::ScriptedServices scripted;
    pv::test::TestLiveModel live(scripted.services());
    pv::LoadAlertCenter centre(pv::LoadAlertCenter::Services{
        .defaults = nullptr,
        .installed = [] { return false; },
        .notifier = std::make_shared<pv::FreedesktopNotifier>(QStringLiteral("PulseVorix")),
        .coreCount = [] { return 8; },
    });
    pv::LoadAlertSettingsView view(centre, live);
    view.show();
    view.setSelectedTab(pv::LoadAlertSettingsView::workloadLimits);
    QCoreApplication::processEvents();

    const auto processes = pv::bench::machine();
    std::vector<pv::LiveSnapshot> snapshots;
    for (int i = 0; i < 4; ++i)
        snapshots.push_back(pv::bench::snapshotAt(10.0 * i, processes));
    // The snapshot is put in place as a pass would, unannounced; only the announcement, which the window
    // hears, is timed.
    measure("new snapshot, Workload limits tab shown", repetitions,
            [&](int i) { live.editableState().snapshot = snapshots[static_cast<std::size_t>(i) % snapshots.size()]; },
            [&](int) { emit live.snapshotChanged(); });
    std::printf("  workloads listed: %zu\n", view.availableWorkloads().size());

    QLineEdit* search = view.limitsTab()->searchField();
    const QString typed = QStringLiteral("daemon12");
    measure("search keystroke", repetitions, [&](int i) {
        if (i % typed.size() == 0) search->clear();
    }, [&](int i) { search->insert(typed.mid(i % typed.size(), 1)); });

    QToolButton* add = view.limitsTab()->addMenu();
    measure("opening the add menu (no search)", repetitions, [&](int) {
        add->menu()->hide();
        search->clear();
    }, [&](int) { add->menu()->popup(QPoint(0, 0)); });
    add->menu()->hide();
    return 0;
}
