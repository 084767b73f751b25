// The tray's agent status at scale, on an offscreen Qt application:
//   panelEvaluation/200  one evaluation of the status panel after a pass in which every session's figures
//                        changed: the model's tiles read once, the header, bar, sections and rows brought up to
//                        date (rows kept by process identity), the footer, and the panel repainted; the pass
//                        itself is not timed. Counters: the GUI thread's processor time of the two halves.
//   idleMinute/200       a minute of an idle machine with 200 agent sessions: a pass every 2 s, each followed
//                        by the status's throttled recount and, only when the counts changed, a new glyph.
//                        Counters: recounts, glyphs drawn and the GUI thread's processor time of the minute.
// Usage: pv_bench_agent_status [Google Benchmark flags]

#include "agents/agent_menu_status.hpp"
#include "agents/agent_status_glyph.hpp"
#include "agents/agent_status_menu.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "lifecycle/app_updates.hpp"
#include "lifecycle/vorix_launch_at_login.hpp"

#include "agent_session_fixture.hpp"
#include "agent_signal_fixture.hpp"
#include "diagnosis_services.hpp"
#include "live_fixtures.hpp"
#include "live_model_services.hpp"
#include "temp_folder.hpp"
#include "thread_clock.hpp"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace pv;

const Date t0 = bench::agentClockStart;
using bench::threadSeconds;

std::vector<test::Proc> sessions(int count, int generation) {
    return bench::agentSessions(count, generation, true);
}

// The sessions' last hooks: every third at work, the rest waiting or stopped, a few failed.
void hooks(test::TestLiveModel& live, int count) {
    const char* events[] = {"PreToolUse", "PermissionRequest", "Stop", "StopFailure", "UserPromptSubmit", "Stop"};
    for (const test::Proc& p : sessions(count, 0))
        live.recordAgentSignal(test::SignalSpec{.process = p.id(), .event = events[p.pid % 6],
                                                .observedAt = t0.adding(-30),
                                                .taskLabel = p.pid % 2 ? std::optional<std::string>("Move the checkout "
                                                                                                    "tests onto the new fixtures")
                                                                       : std::nullopt}
                                   .build());
}

// The scripted services, with every agent found running by the presence check (their pids are made up).
LiveViewModel::Services services(test::ScriptedServices& scripted) {
    auto s = scripted.services();
    s.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); };
    return s;
}

struct Controls {
    test::TempFolder folder{"pv-bench-agent-status"};
    DiagnosisViewModel diagnosis{test::diagnosisServices(folder.path())};
    AppUpdates updates;
    VorixLaunchAtLogin login{VorixLaunchAtLogin::Service{[] { return VorixLaunchAtLogin::Status::notRegistered; },
                                                         [] { return false; }, [] { return true; },
                                                         [] { return false; }}};
};

void panelEvaluation(benchmark::State& state) {
    test::ScriptedServices scripted;
    scripted.now = t0;
    test::TestLiveModel live(services(scripted));
    live.setPaused(true);
    const int count = static_cast<int>(state.range(0));
    std::vector<LiveSnapshot> passes;
    for (int g = 0; g < 2; ++g) passes.push_back(test::snapshotAt(t0, sessions(count, g)));
    live.publishSnapshot(passes[0]);
    hooks(live, count);
    Controls controls;
    AgentStatusMenu panel(live, controls.diagnosis, controls.updates, controls.login, live.defaults());
    panel.show();
    QCoreApplication::processEvents();
    if (panel.rows(AgentStatusGroup::working).empty()) state.SkipWithError("no session in the panel");
    bench::timeUpdateAndPaint(state, live, passes, panel, [&] { panel.evaluate(); }, "evaluate_ms");
    std::size_t rows = 0;
    for (const AgentStatusGroup group : {AgentStatusGroup::working, AgentStatusGroup::attention, AgentStatusGroup::failed})
        rows += panel.rows(group).size();
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["tiles"] = static_cast<double>(live.agentWallTiles().size());
}
BENCHMARK(panelEvaluation)->Arg(200)->Unit(benchmark::kMillisecond);

void idleMinute(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        test::ScriptedServices scripted;
        scripted.now = t0;
        test::TestLiveModel live(services(scripted));
        live.setPaused(true);
        live.publishSnapshot(test::snapshotAt(t0, sessions(count, 0)));
        hooks(live, count);
        AgentMenuStatus status(live);
        // What the application does with each new count: the tray icon's glyph; the first is drawn at start.
        QObject::connect(&status, &AgentMenuStatus::changed,
                         [&] { benchmark::DoNotOptimize(AgentStatusGlyph::image(status.summary(), 1)); });
        AgentStatusGlyph::image(status.summary(), 1);
        const int drawsBefore = AgentStatusGlyph::draws();
        const double start = threadSeconds();
        for (int pass = 1; pass <= 30; ++pass) {
            scripted.now = t0.adding(2.0 * pass);
            const int recounts = status.recounts();
            live.publishSnapshot(test::snapshotAt(scripted.now, sessions(count, pass)));
            live.retainAgentState();
            while (status.recounts() == recounts) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double spent = threadSeconds() - start;
        state.counters["sessions"] = status.summary().total;
        state.counters["recounts"] = status.recounts();
        state.counters["glyphs_drawn"] = AgentStatusGlyph::draws() - drawsBefore;
        state.counters["gui_cpu_ms"] = 1e3 * spent;
    }
}
BENCHMARK(idleMinute)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
