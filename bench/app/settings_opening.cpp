// Opening the Settings window over a settings file full of custom limits or mutes: a generated defaults.json
// (in a temporary folder, written through the store as the program writes it) is read by the alert centre as
// at start-up; then the window is built, shown and painted on its Alerts tab, and the Workload limits tab is
// chosen and painted. Each step's wall and thread CPU time is printed with the memory the process holds
// after it (resident size and the heap the program's own allocations keep).
//
//   pv_bench_settings_opening limits|mutes|empty [count]
//
// One case a process, so each starts from the same memory. Defaults: 15,645 limits or 52,424 mutes.

#include "heap_peak.hpp"
#include "live_model_services.hpp"
#include "support/resident_size.hpp"
#include "support/thread_clock.hpp"

#include "alerts/load_alert_center.hpp"
#include "alerts/load_alert_settings.hpp"
#include "alerts/load_alert_settings_view.hpp"
#include "desktop/freedesktop_notifier.hpp"
#include "stores/user_defaults.hpp"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes the settings file: `count` custom limits or mutes of workloads with realistic keys and names.
void writeSettings(const fs::path& file, const std::string& kind, int count) {
    // Short keys and names, so that many entries fit under the store's 1 MiB cap.
    pv::UserDefaults defaults(file);
    defaults.set(pv::LoadAlertSettings::enabledKey, true);
    if (kind == "limits") {
        pv::WatchdogPolicy policy;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(10000 + i);
            policy.limits["k" + n] = pv::WorkloadAlertLimit{n, 150, 8};
        }
        defaults.set(pv::LoadAlertSettings::watchdogKey, policy.document());
    } else if (kind == "mutes") {
        std::map<std::string, std::string> ignored;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(10000 + i);
            ignored["k" + n] = n;
        }
        defaults.set(pv::LoadAlertSettings::ignoredKey, ignored);
    }
}

struct Mark {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = pv::bench::threadMillis();
};

void report(const char* step, const Mark& from, std::size_t heapBase) {
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from.wall).count();
    std::printf("%-34s wall %8.1f ms  thread CPU %8.1f ms  resident %7.1f MiB  heap held %7.1f MiB\n", step, wall,
                pv::bench::threadMillis() - from.cpu, pv::bench::residentMiB(),
                static_cast<double>(pv::bench::HeapPeak::since(0) - heapBase) / (1024.0 * 1024.0));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string kind = argc > 1 ? argv[1] : "limits";
    const int count = argc > 2 ? std::atoi(argv[2]) : kind == "mutes" ? 52'424 : 15'645;

    pv::test::ScriptedServices scripted;
    writeSettings(scripted.defaultsFile(), kind, kind == "empty" ? 0 : count);
    std::printf("%s: %d entries, defaults.json %ju bytes (the store reads at most %ju)\n", kind.c_str(),
                kind == "empty" ? 0 : count, static_cast<std::uintmax_t>(fs::file_size(scripted.defaultsFile())),
                static_cast<std::uintmax_t>(pv::UserDefaults::maximumBytes));

    pv::test::TestLiveModel live(scripted.services());
    pv::LoadAlertCenter centre(pv::LoadAlertCenter::Services{
        .defaults = live.defaults(),
        .installed = [] { return false; },
        .notifier = std::make_shared<pv::FreedesktopNotifier>(QStringLiteral("PulseVorix")),
        .coreCount = [] { return 8; },
    });
    QCoreApplication::processEvents();
    // Only what opening the window adds is counted: the peak restarts at what the centre holds now.
    const std::size_t heapBase = pv::bench::HeapPeak::restart();
    report("before the window", Mark{}, heapBase);

    const Mark opening;
    pv::LoadAlertSettingsView view(centre, live);
    view.show();
    QCoreApplication::processEvents();
    view.grab();
    report("open, Alerts tab painted", opening, heapBase);

    const Mark choosing;
    view.setSelectedTab(pv::LoadAlertSettingsView::workloadLimits);
    QCoreApplication::processEvents();
    view.grab();
    report("Workload limits tab painted", choosing, heapBase);
    std::printf("heap peak above the centre: %.1f MiB\n",
                static_cast<double>(pv::bench::HeapPeak::since(heapBase)) / (1024.0 * 1024.0));
    return 0;
}
