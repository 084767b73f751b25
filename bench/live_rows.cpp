// The live pages' row work on a crafted machine of 5,000 processes: the processes page built cold (a new
// snapshot), one search keystroke (every page's memo dropped, the page searched and sorted again; a frame
// is 16 ms), the name sort, and the agent half at 200 agent processes: folding the sessions, the session
// test and the wall tiles (read every 2 s by the presence check and on every redraw of an agent view).

#include "agents/agent_session_state.hpp"
#include "agents/agent_sessions.hpp"
#include "live/page_rows.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace pv;

const Date now = Date::fromUnix(1'800'000'000);

// Shells under terminals under a session manager, each shell running a few tools; every `agentEvery`-th
// tool is a coding agent with two helper children.
std::vector<LiveProcess> machine(int count, int agents) {
    std::vector<LiveProcess> out;
    const auto uid = static_cast<std::uint32_t>(getuid());
    auto add = [&](std::int32_t pid, std::int32_t parent, std::string name, std::string exe, std::string dir,
                   bool terminal, std::vector<ListeningPort> ports = {}) {
        out.emplace_back(ProcessIdentity{pid, 1'700'000'000'000'000ull + static_cast<std::uint64_t>(pid)}, parent,
                         uid, std::move(name), std::move(exe), std::move(dir), 0.1 * (pid % 97), 4096ull * pid,
                         terminal, false, std::move(ports), false, std::nullopt, std::nullopt, std::nullopt);
    };
    add(1, 0, "systemd", "/usr/lib/systemd/systemd", "/", false);
    std::int32_t pid = 2;
    int agentsMade = 0;
    while (static_cast<int>(out.size()) < count) {
        const std::int32_t terminal = pid++;
        add(terminal, 1, "gnome-terminal-server", "/usr/libexec/gnome-terminal-server", "/home/me", false);
        const std::int32_t shell = pid++;
        add(shell, terminal, "bash", "/usr/bin/bash", "/home/me/projects/repo" + std::to_string(shell), true);
        for (int k = 0; k < 6 && static_cast<int>(out.size()) < count; ++k) {
            const std::int32_t tool = pid++;
            if (agentsMade < agents && k == 0) {
                add(tool, shell, "claude", "/usr/local/bin/claude", "/home/me/projects/agent", true);
                add(pid++, tool, "node", "/usr/bin/node", "/home/me/projects/agent", true,
                    {ListeningPort{static_cast<std::uint16_t>(3000 + agentsMade), "TCP", "127.0.0.1", true}});
                add(pid++, tool, "rg", "/usr/bin/rg", "/home/me/projects/agent", true);
                ++agentsMade;
            } else {
                add(tool, shell, "tool-" + std::to_string(tool), "/usr/bin/tool", "/home/me/work", true);
            }
        }
    }
    return out;
}

struct Fixture {
    explicit Fixture(int count, int agents)
        : snapshot(now, machine(count, agents), SystemSample{}, MemoryPressureLevel::normal, std::nullopt, 0,
                   LiveSnapshot::distantPast, 0.1, std::nullopt),
          index(snapshot.processes()) {}

    PageRowContext context() const {
        return PageRowContext{&snapshot, index, search, sortOrder, false, agents, now};
    }

    LiveSnapshot snapshot;
    WorkloadIndex index;
    std::string search;
    ProcessSortOrder sortOrder = ProcessSortKeys::defaultOrder();
    AgentSessionState agents;
    PageRowMemo memo;
};

void BM_ProcessesPageCold(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) {
        f.memo.resetForSnapshot();
        benchmark::DoNotOptimize(f.memo.rows(LivePage::workloads, f.context()).size());
    }
}
BENCHMARK(BM_ProcessesPageCold)->Arg(5000)->Unit(benchmark::kMillisecond);

// The search text grows by one character per keystroke; "repo12" matches a few dozen shells' folders.
void BM_SearchKeystroke(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)), 0);
    const std::string typed = "repo12";
    std::size_t i = 0;
    for (auto _ : state) {
        f.search = typed.substr(0, 1 + i++ % typed.size());
        f.memo.dropAll();
        benchmark::DoNotOptimize(f.memo.rows(LivePage::workloads, f.context()).size());
    }
}
BENCHMARK(BM_SearchKeystroke)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_NameSort(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)), 0);
    f.sortOrder = {{ProcessSortKey::name, true}};
    for (auto _ : state) {
        f.memo.dropAll();
        benchmark::DoNotOptimize(f.memo.rows(LivePage::workloads, f.context()).size());
    }
}
BENCHMARK(BM_NameSort)->Arg(5000)->Unit(benchmark::kMillisecond);

// Folding and the agents page for a new snapshot: roots, families, folded rows, session test, sort.
void BM_AgentFoldingAndPage(benchmark::State& state) {
    Fixture f(5000, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f.memo.resetForSnapshot();
        benchmark::DoNotOptimize(f.memo.rows(LivePage::agents, f.context()).size());
    }
    state.counters["sessions"] = static_cast<double>(f.memo.rows(LivePage::agents, f.context()).size());
}
BENCHMARK(BM_AgentFoldingAndPage)->Arg(200)->Unit(benchmark::kMillisecond);

// One read of the wall tiles with the agent rows already folded.
void BM_WallTiles(benchmark::State& state) {
    Fixture f(5000, static_cast<int>(state.range(0)));
    const auto& rows = f.memo.agentRows(f.context());
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentSessions::wallTiles(rows, &f.snapshot, f.index, f.agents, now).size());
}
BENCHMARK(BM_WallTiles)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
