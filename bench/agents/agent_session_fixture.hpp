#pragma once

// What the agent benchmarks share: the scripted clock's start, a number of Claude sessions in terminals
// whose figures move from one pass to the next, and the timing of a widget's update and repaint per pass.

#include "common/date.hpp"
#include "live_fixtures.hpp"
#include "thread_clock.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pv::bench {

inline const Date agentClockStart = Date::fromUnix(1'800'000'000);

// `count` Claude sessions in terminals, their processor figures moved by `generation`, and their memory too
// when `memoryMoves`.
inline std::vector<test::Proc> agentSessions(int count, int generation, bool memoryMoves) {
    std::vector<test::Proc> out;
    const int memoryGeneration = memoryMoves ? generation : 0;
    for (int i = 0; i < count; ++i)
        out.push_back({.pid = 1000 + i, .name = "claude", .executable = "/usr/local/bin/claude",
                       .directory = "/home/me/src/project-" + std::to_string(i), .cpu = (i + generation) % 9 * 1.25,
                       .memory = (64ULL + static_cast<std::uint64_t>((i * 37 + memoryGeneration) % 900)) << 20,
                       .terminal = true});
    return out;
}

// Publishes `passes` in turn (from the second) and times, in the GUI thread's processor time, `update()`
// and then a repaint of `widget` after each; the widget's own deferred work runs outside the timing. The
// counters `updateCounter` and "paint_ms" hold the two halves per iteration, in milliseconds.
template <class Model, class Update>
void timeUpdateAndPaint(benchmark::State& state, Model& live, const std::vector<LiveSnapshot>& passes,
                        QWidget& widget, Update update, const char* updateCounter) {
    std::size_t next = 1;
    double updating = 0, painting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        live.publishSnapshot(passes[next++ % passes.size()]);
        live.retainAgentState();
        state.ResumeTiming();
        const double start = threadSeconds();
        update();
        const double updated = threadSeconds();
        widget.repaint();
        const double painted = threadSeconds();
        state.PauseTiming();
        updating += updated - start;
        painting += painted - updated;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters[updateCounter] = 1e3 * updating / static_cast<double>(state.iterations());
    state.counters["paint_ms"] = 1e3 * painting / static_cast<double>(state.iterations());
}

} // namespace pv::bench
