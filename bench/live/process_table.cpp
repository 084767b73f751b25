// The process table at 5,000 rows, on an offscreen Qt application: the GUI thread's processor time for
//   pass     one sampling pass through the live model's real road (sampling, evidence and workload index on
//            workers, as in the application) reaching the table: the page's rows read again and the item model's
//            in-place update (the snapshot's announcement), then the view's relayout and repaint; flat and
//            grouped by kind; every pass reorders the rows and replaces 10 processes. The live model's own
//            publishing work on the GUI thread is reported beside it.
//   click    a header click (sort by RAM, then reversed) to the repainted table
//   search   one search keystroke (the text grows by a letter, then is cleared) to the repainted table
//   first    the first paint of a Processes table over 5,000 rows, from construction to painted
//   rss      the resident size the 5,000-row page adds
// Every paint is the one the event loop makes, as in the application: nothing is painted twice.
// Usage: pv_bench_process_table [passes, default 40]

#include "live/model/live_view_model.hpp"
#include "live/table/process_table_header.hpp"
#include "live/table/process_table_model.hpp"
#include "live/table/process_table_view.hpp"
#include "stores/user_defaults.hpp"
#include "temp_folder.hpp"
#include "variable_clock.hpp"
#include "resident_size.hpp"
#include "thread_clock.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace pv;
using bench::residentMiB;
using bench::threadMillis;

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

// Hands out the prepared snapshots in turn, on the pass's worker.
struct ScriptedSampler : LiveSampler {
    std::mutex mutex;
    std::vector<LiveSnapshot> snapshots;
    std::size_t next = 0;
    LiveSnapshot sample(bool) override {
        std::lock_guard lock(mutex);
        return snapshots[next++ % snapshots.size()];
    }
    void resetMeasurementWindow() override {}
};

struct Stats {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    void print(const char* what) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-52s median %7.2f ms   p90 %7.2f ms   max %7.2f ms   (%zu runs)\n", what, ms[ms.size() / 2],
                    ms[ms.size() * 9 / 10], ms.back(), ms.size());
    }
};

double timed(const std::function<void()>& work) {
    const double begin = threadMillis();
    work();
    return threadMillis() - begin;
}

// Charges the events delivered to the table (its relayout timer, its update requests, its paints) to the
// table, so a pass's relayout and repaint are measured wherever the event loop runs them.
class MeteredApplication : public QApplication {
public:
    using QApplication::QApplication;

    QAbstractScrollArea* table = nullptr;
    // Set while the table's own update runs inside a signal: that time is measured there.
    bool updating = false;
    double spent = 0;
    int paints = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!table || !receiver->isWidgetType()) return QApplication::notify(receiver, event);
        auto* widget = static_cast<QWidget*>(receiver);
        if (widget != table && !table->isAncestorOf(widget)) return QApplication::notify(receiver, event);
        if (event->type() == QEvent::Paint && widget == table->viewport()) ++paints;
        if (updating || depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        const double begin = threadMillis();
        const bool result = QApplication::notify(receiver, event);
        spent += threadMillis() - begin;
        --depth_;
        return result;
    }

private:
    int depth_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    MeteredApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(4, std::atoi(argv[1])) : 40;

    const test::TempFolder folder("pv-bench-table");
    Date now = Date::fromUnix(1'800'000'000);
    auto sampler = std::make_shared<ScriptedSampler>();
    LiveViewModel::Services services{
        .lifecycleStore = std::make_shared<LifecycleHistoryStore>(folder / "process-lifecycle-v1.json"),
        .defaults = std::make_shared<UserDefaults>(folder / "defaults.json"),
        .sampler = sampler,
        .appResponseReader = std::make_shared<AppResponseReader>(),
        .desktop = std::make_shared<NoDesktop>(),
        .systemBus = {},
        .display = "",
        .clock = std::make_shared<test::VariableClock>(&now), // the uptime stays the system's
        .ownPID = getpid(),
        .physicalMemory = 32ULL << 30,
    };
    services.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::gone); };
    const double baseRSS = residentMiB();
    auto live = std::make_unique<LiveViewModel>(std::move(services));

    // The snapshots are built before timing: the sampler makes them off the GUI thread.
    for (int i = 0; i <= passes; ++i) sampler->snapshots.push_back(snapshotOf(i, now.adding(5.0 * i)));
    const double snapshotsRSS = residentMiB();

    // One pass to its end, the GUI thread's processor time over it. The loop sleeps while the workers run.
    const auto pass = [&] {
        now = now.adding(5);
        return timed([&] {
            QFuture<void> future = live->refresh(false);
            QEventLoop loop;
            QFutureWatcher<void> watcher;
            QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
            watcher.setFuture(future);
            if (!future.isFinished()) loop.exec();
        });
    };
    pass();

    // The live model's own share, without any table: a pass's publishing work on the GUI thread, and the
    // page's rows read again after it.
    {
        Stats publish, rows;
        for (int i = 1; i <= passes; ++i) {
            publish.add(pass());
            rows.add(timed([&] { live->rows(LivePage::workloads); }));
        }
        std::printf("live model alone, 5000 processes\n");
        publish.print("  pass on the GUI thread (no table)");
        rows.print("  page rows filtered and sorted");
    }

    // The table's update is what the snapshot's announcement runs after the live model's own listeners.
    double updateBegin = 0, update = 0;
    QObject::connect(live.get(), &LiveViewModel::snapshotChanged, [&] {
        app.updating = true;
        updateBegin = threadMillis();
    });

    // Whatever the event loop has pending for the table: the delayed relayout and the repaint. A table that
    // asked for no paint is painted once, so every figure includes exactly one paint.
    const auto relayoutAndPaint = [&] {
        const int before = app.paints;
        QApplication::processEvents();
        if (app.paints == before) app.table->viewport()->repaint();
    };

    const double modelRSS = residentMiB();
    Stats first;
    ProcessTableView* view = nullptr;
    for (int i = 0; i < 5; ++i) {
        delete view;
        app.table = nullptr;
        first.add(timed([&] {
            view = new ProcessTableView(*live, LivePage::workloads);
            app.table = view;
            view->resize(900, 700);
            view->show();
            relayoutAndPaint();
        }));
    }
    const double pageRSS = residentMiB();
    QObject::connect(live.get(), &LiveViewModel::snapshotChanged, [&] {
        update = threadMillis() - updateBegin;
        app.updating = false;
    });

    for (const bool grouped : {false, true}) {
        live->setGrouping(grouped ? ProcessGrouping::kind : ProcessGrouping::none);
        relayoutAndPaint();
        Stats model, paint, table, own;
        for (int i = 1; i <= passes; ++i) {
            app.spent = 0;
            update = 0;
            double all = pass();
            all += timed(relayoutAndPaint);
            model.add(update);
            paint.add(app.spent);
            table.add(update + app.spent);
            own.add(all - update - app.spent);
        }
        std::printf("%s, %zu rows\n", grouped ? "grouped by kind" : "flat", live->rows(LivePage::workloads).size());
        model.print("  pass: rows read again, item model update");
        paint.print("  pass: view relayout and repaint");
        table.print("  pass: table total");
        own.print("  pass: the live model's own publishing (not the table)");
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
                "+%.1f MiB for the live model after %d passes; +%.1f MiB for the shown 5,000-row table\n",
                baseRSS, snapshotsRSS - baseRSS, passes + 1, modelRSS - snapshotsRSS, passes + 1, pageRSS - modelRSS);
    app.table = nullptr;
    delete view;
    live.reset();
    return 0;
}
