// The live pages' status bar and stop history at scale, on an offscreen Qt application:
//   stopHistoryOpen/500        building and laying out the stop history popover over a journal of 500 events
//                              (one text document), up to its first paint
//   stopHistoryWidgets/500     the same list as three labels per entry in a scroll area, for comparison
//   stopHistoryEntries/500     the entries' texts alone (the core's part)
//   footerPass/painted/5000    the status bar's redraw after a pass of 5,000 processes: the model announces
//                              the snapshot, the bar reads it, sets what changed and is painted (the page's
//                              rows are already memoised by the table, as in a real pass)
//   footerPass/updatesOnly     the same without the painting
//   footerStatus/5000          the bar's decisions alone over the same state
// Usage: pv_bench_status_views [Google Benchmark flags]

#include "live/footer/live_footer.hpp"
#include "live/footer_status.hpp"
#include "live/popovers/process_stop_history_view.hpp"
#include "live/stop_history.hpp"

#include "live_fixtures.hpp"
#include "live_model_services.hpp"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

using namespace pv;

class JournalModel : public test::TestLiveModel {
public:
    using TestLiveModel::TestLiveModel;
    ProcessLifecycleJournal& journal() { return editableLifecycle(); }
};

const Date t0 = Date::fromUnix(1'800'000'000);

void fillJournal(ProcessLifecycleJournal& journal, int count) {
    for (int i = 0; i < count; ++i)
        journal.record(test::Proc{.pid = 1000 + i, .executable = "/usr/lib/node_modules/some-tool/bin/worker-" +
                                                                  std::to_string(i % 17)}
                           .build(),
                       t0.adding(i - count), i % 5 == 0, true, {});
}

std::vector<test::Proc> manyProcesses(int count, int generation) {
    std::vector<test::Proc> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back({.pid = 100 + i, .name = "worker", .cpu = (i + generation) % 7 * 1.5,
                       .memory = static_cast<std::uint64_t>(i + generation) << 20, .portsIncomplete = i % 400 == 0});
    return out;
}

void stopHistoryOpen(benchmark::State& state) {
    test::ScriptedServices scripted;
    JournalModel live(scripted.services());
    fillJournal(live.journal(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ProcessStopHistoryView view(live);
        view.show();
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(stopHistoryOpen)->Arg(500)->Unit(benchmark::kMillisecond);

void stopHistoryWidgets(benchmark::State& state) {
    ProcessLifecycleJournal journal;
    fillJournal(journal, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QScrollArea area;
        area.resize(400, 360);
        area.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (const StopHistory::Entry& entry : StopHistory::entries(journal.events())) {
            for (const std::string* line : {&entry.heading, &entry.text, &entry.executable}) {
                auto* label = new QLabel(QString::fromStdString(*line), content);
                label->setWordWrap(true);
                column->addWidget(label);
            }
        }
        area.setWidget(content);
        area.show();
        benchmark::DoNotOptimize(area.grab());
    }
}
BENCHMARK(stopHistoryWidgets)->Arg(500)->Unit(benchmark::kMillisecond);

void stopHistoryEntries(benchmark::State& state) {
    ProcessLifecycleJournal journal;
    fillJournal(journal, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StopHistory::entries(journal.events()));
}
BENCHMARK(stopHistoryEntries)->Arg(500)->Unit(benchmark::kMicrosecond);

// With `paint`, the bar is drawn after each pass as the window would; without, only its reading and updates.
void footerPass(benchmark::State& state, bool paint) {
    test::ScriptedServices scripted;
    JournalModel live(scripted.services());
    LiveFooter footer(live, LivePage::workloads);
    footer.resize(1100, 120);
    footer.show();
    const int count = static_cast<int>(state.range(0));
    std::vector<LiveSnapshot> passes;
    for (int g = 0; g < 4; ++g)
        passes.push_back(test::snapshotAt(t0.adding(g * 10), manyProcesses(count, g)));
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The model publishes without announcing, and the table memoises the page's rows, as a pass does.
        live.editableState().snapshot = passes[next++ % passes.size()];
        live.dropRowCache();
        (void)live.rows(LivePage::workloads);
        state.ResumeTiming();
        emit live.snapshotChanged();
        if (paint) benchmark::DoNotOptimize(footer.grab());
    }
}
BENCHMARK_CAPTURE(footerPass, painted, true)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(footerPass, updatesOnly, false)->Arg(5000)->Unit(benchmark::kMicrosecond);

void footerStatus(benchmark::State& state) {
    LiveModelState model;
    model.snapshot = test::snapshotAt(t0, manyProcesses(static_cast<int>(state.range(0)), 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(FooterStatus::of(model, 5000, "Monitor 1.2% CPU · 80 MiB · scan 35 ms"));
}
BENCHMARK(footerStatus)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
