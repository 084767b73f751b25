// The process table at 5,000 rows, on an offscreen Qt application: the GUI thread's processor time for
//   pass     one sampling pass reaching the table: the snapshot published (rows filtered and sorted again,
//            the item model's in-place update) and the view's relayout and repaint; flat and grouped by kind;
//            every pass reorders the rows and replaces 10 processes
//   click    a header click (sort by RAM, then reversed) to the repainted table
//   search   one search keystroke (the text grows by a letter, then is cleared) to the repainted table
//   first    the first paint of a Processes table over 5,000 rows, from construction to painted
//   rss      the resident size the 5,000-row page adds
// Usage: pv_bench_process_table [passes, default 40]

#include "live/live_view_model.hpp"
#include "live/process_table_header.hpp"
#include "live/process_table_model.hpp"
#include "live/process_table_view.hpp"
#include "stores/user_defaults.hpp"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace pv;

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

const char* names[] = {"node", "python3", "claude", "bash", "chrome", "code", "postgres", "nginx", "java", "zsh"};

// 5,000 processes in a tree; `round` shifts the processor readings (so the order changes) and replaces ten.
std::vector<LiveProcess> processes(int round, std::uint32_t uid) {
    std::vector<LiveProcess> out;
    out.reserve(5000);
    const std::uint64_t started = 1'700'000'000'000'000ULL;
    for (std::int32_t i = 0; i < 5000; ++i) {
        std::int32_t pid = 1000 + i;
        // Ten processes end each round and ten new ones take their place.
        if (i % 500 == round % 500) pid = 100000 + round * 10 + i / 500;
        const std::int32_t parent = i < 100 ? 1 : 1000 + i % 100;
        std::vector<ListeningPort> ports;
        if (i % 50 == 0) ports.push_back(ListeningPort{static_cast<std::uint16_t>(8000 + i % 1000), "TCP", "127.0.0.1", true});
        const std::string name = names[i % 10];
        out.emplace_back(ProcessIdentity{pid, started + static_cast<std::uint64_t>(pid)}, parent, uid, name,
                         "/usr/bin/" + name, "/home/user/project" + std::to_string(i % 40),
                         i % 7 == 0 ? std::nullopt : std::optional(0.1 * ((i * 37 + round * 101) % 997)),
                         (1ULL << 20) * static_cast<std::uint64_t>(1 + (i * 13 + round) % 300), i % 3 == 0, false,
                         std::move(ports), false, std::nullopt, std::nullopt, std::nullopt);
    }
    return out;
}

LiveSnapshot snapshotOf(int round, Date date) {
    SystemSample system;
    system.memoryHeadroomRatio = 0.4;
    return LiveSnapshot(date, processes(round, getuid()), system, MemoryPressureLevel::normal, std::nullopt,
                        0, LiveSnapshot::distantPast, 0.2, std::nullopt);
}

struct NoDesktop : DesktopSession {
    std::optional<FrontmostApplication> frontmostApplication() override { return std::nullopt; }
    std::optional<RunningApplication> runningApplication(std::int32_t) override { return std::nullopt; }
    bool terminate(std::int32_t) override { return false; }
};

struct Stats {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    void print(const char* what) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-44s median %7.2f ms   p90 %7.2f ms   max %7.2f ms   (%zu runs)\n", what, ms[ms.size() / 2],
                    ms[ms.size() * 9 / 10], ms.back(), ms.size());
    }
};

// The GUI thread's processor time for `work`, in milliseconds: on a shared, loaded machine the wall clock
// mostly measures the other processes.
double timed(const std::function<void()>& work) {
    const auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    };
    const double begin = cpu();
    work();
    return cpu() - begin;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(4, std::atoi(argv[1])) : 40;

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("pv-bench-table-" + std::to_string(getpid()));
    Date now = Date::fromUnix(1'800'000'000);
    LiveViewModel::Services services{
        .lifecycleStore = std::make_shared<LifecycleHistoryStore>(folder / "process-lifecycle-v1.json"),
        .defaults = std::make_shared<UserDefaults>(folder / "defaults.json"),
        .sampler = nullptr,
        .appResponseReader = std::make_shared<AppResponseReader>(),
        .desktop = std::make_shared<NoDesktop>(),
        .systemBus = {},
        .display = "",
        .now = [&now] { return now; },
        .ownPID = getpid(),
        .physicalMemory = 32ULL << 30,
    };
    const double baseRSS = residentMiB();
    auto live = std::make_unique<LiveViewModel>(std::move(services));

    // The snapshots are built before timing: the sampler makes them off the GUI thread.
    std::vector<LiveSnapshot> snapshots;
    for (int i = 0; i <= passes; ++i) snapshots.push_back(snapshotOf(i, now.adding(5.0 * i)));
    const double snapshotsRSS = residentMiB();
    live->publishSnapshot(snapshots[0]);

    // The live model's own share, without any table: publishing a pass (the workload index is built here on
    // the GUI thread; a real pass builds it on its worker) and reading the page's rows again.
    {
        Stats publish, rows;
        for (int i = 1; i <= passes; ++i) {
            LiveSnapshot next = snapshots[static_cast<std::size_t>(i)];
            now = next.date();
            publish.add(timed([&] { live->publishSnapshot(std::move(next)); }));
            rows.add(timed([&] { live->rows(LivePage::workloads); }));
        }
        std::printf("live model alone, 5000 processes\n");
        publish.print("  publish (index, memo dropped)");
        rows.print("  page rows filtered and sorted");
        live->publishSnapshot(snapshots[0]);
    }

    Stats first;
    ProcessTableView* view = nullptr;
    for (int i = 0; i < 5; ++i) {
        delete view;
        first.add(timed([&] {
            view = new ProcessTableView(*live, LivePage::workloads);
            view->resize(900, 700);
            view->show();
            QApplication::processEvents();
            view->viewport()->repaint();
        }));
    }
    const double pageRSS = residentMiB();

    const auto relayoutAndPaint = [&] {
        QApplication::processEvents();
        view->viewport()->repaint();
    };
    for (const bool grouped : {false, true}) {
        live->setGrouping(grouped ? ProcessGrouping::kind : ProcessGrouping::none);
        relayoutAndPaint();
        Stats model, paint, total;
        for (int i = 1; i <= passes; ++i) {
            // Moved in, as the pass hands over its snapshot.
            LiveSnapshot next = snapshots[static_cast<std::size_t>(i)];
            now = next.date();
            const double a = timed([&] { live->publishSnapshot(std::move(next)); });
            const double b = timed(relayoutAndPaint);
            model.add(a);
            paint.add(b);
            total.add(a + b);
        }
        std::printf("%s, %zu rows\n", grouped ? "grouped by kind" : "flat", live->rows(LivePage::workloads).size());
        model.print("  pass: publish, rows, item model update");
        paint.print("  pass: view relayout and repaint");
        total.print("  pass: total");
    }
    live->setGrouping(ProcessGrouping::none);
    relayoutAndPaint();

    Stats click;
    SortHeaderButton* ram = view->sortHeader()->sortButton(4);
    for (int i = 0; i < passes; ++i) click.add(timed([&] {
        ram->click();
        relayoutAndPaint();
    }));
    click.print("header click (sort by RAM / reverse)");

    Stats search;
    const std::string typed = "postgres";
    for (int i = 0; i < passes; ++i) {
        const std::size_t length = static_cast<std::size_t>(i) % (typed.size() + 1);
        search.add(timed([&] {
            live->setSearch(typed.substr(0, length));
            relayoutAndPaint();
        }));
    }
    search.print("search keystroke");
    first.print("first paint of a 5,000-row table");
    std::printf("resident size: %.1f MiB before the model; +%.1f MiB for %d scripted snapshots; "
                "+%.1f MiB for the model and the shown 5,000-row table\n",
                baseRSS, snapshotsRSS - baseRSS, passes + 1, pageRSS - snapshotsRSS);
    delete view;
    live.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
