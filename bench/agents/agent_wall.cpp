// The agent wall at scale, on an offscreen Qt application:
//   tileMap/200            the weights and rectangles of 200 sessions (the core's part of one layout)
//   wallUpdate/changed/200 one wall update after a pass in which every session's figures changed: the model's
//                          tiles read, the cards laid out (kept by process identity) and the whole wall
//                          repainted; the pass itself is not timed
//   wallUpdate/same/200    the same after a pass that changed nothing the cards show
// Usage: pv_bench_agent_wall [Google Benchmark flags]

#include "agents/agent_tile_map.hpp"
#include "agents/agent_wall_view.hpp"

#include "agent_session_fixture.hpp"
#include "agent_signal_fixture.hpp"
#include "live_fixtures.hpp"
#include "live_model_services.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pv;

const Date t0 = bench::agentClockStart;

std::vector<test::Proc> sessions(int count, int generation) {
    return bench::agentSessions(count, generation, false);
}

void tileMap(benchmark::State& state) {
    std::vector<std::uint64_t> memory;
    for (int i = 0; i < state.range(0); ++i) memory.push_back((64ULL + static_cast<std::uint64_t>((i * 37) % 900)) << 20);
    for (auto _ : state) {
        const AgentTileMap map{AgentTileMap::weightsFor(memory), 12};
        benchmark::DoNotOptimize(map.place(memory.size(), {20, 20, 1560, 960}));
    }
}
BENCHMARK(tileMap)->Arg(200)->Unit(benchmark::kMicrosecond);

void wallUpdate(benchmark::State& state, bool changing) {
    test::ScriptedServices scripted;
    scripted.now = t0;
    test::TestLiveModel live(scripted.services());
    const int count = static_cast<int>(state.range(0));
    std::vector<LiveSnapshot> passes;
    for (int g = 0; g < 2; ++g) passes.push_back(test::snapshotAt(t0, sessions(count, changing ? g : 0)));
    live.publishSnapshot(passes[0]);
    for (const test::Proc& p : sessions(count, 0))
        live.recordAgentSignal(test::SignalSpec{.process = p.id(), .event = "Stop", .observedAt = t0.adding(-30)}.build());
    AgentWallView wall(live);
    wall.resize(1600, 1000);
    wall.show();
    QCoreApplication::processEvents();
    if (wall.tiles().size() != static_cast<std::size_t>(count)) state.SkipWithError("not every session is on the wall");
    // The GUI thread's processor time of the two halves, per update.
    bench::timeUpdateAndPaint(state, live, passes, wall, [&] { wall.refresh(); }, "read_and_lay_ms");
}
BENCHMARK_CAPTURE(wallUpdate, changed, true)->Arg(200)->Unit(benchmark::kMillisecond);

// The parts of one update on their own: the model's tiles, and the wall's repaint.
void wallParts(benchmark::State& state, int part) {
    test::ScriptedServices scripted;
    scripted.now = t0;
    test::TestLiveModel live(scripted.services());
    const int count = static_cast<int>(state.range(0));
    live.publishSnapshot(test::snapshotAt(t0, sessions(count, 0)));
    for (const test::Proc& p : sessions(count, 0))
        live.recordAgentSignal(test::SignalSpec{.process = p.id(), .event = "Stop", .observedAt = t0.adding(-30)}.build());
    AgentWallView wall(live);
    wall.resize(1600, 1000);
    wall.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (part == 0) benchmark::DoNotOptimize(live.agentWallTiles());
        if (part == 1) wall.refresh();
        if (part == 2) wall.repaint();
        if (part == 3) {
            QImage image(wall.size(), QImage::Format_ARGB32_Premultiplied);
            wall.render(&image);
            benchmark::DoNotOptimize(image);
        }
    }
}
BENCHMARK_CAPTURE(wallParts, tiles, 0)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wallParts, refresh, 1)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wallParts, repaint, 2)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wallParts, render, 3)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wallUpdate, same, false)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
