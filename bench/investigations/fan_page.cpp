// The Fans & heat page's GUI-thread cost. A snapshot of 5,000 processes refreshing the live block (grouping,
// the floor and kernel_task filter, the sort, five rows rewritten in place and laid out), and the result
// section of a 120 s capture with a 120 s check before it (the analysis and both comparisons run afresh,
// the widgets built and laid out). Each must fit in one 16 ms frame.

#include "../diagnosis_captures.hpp"
#include "diagnosis/diagnostic_engine.hpp"
#include "diagnosis/report_column.hpp"
#include "investigations/fan_live_block.hpp"
#include "investigations/fan_result_section.hpp"
#include "theme/pulse_theme.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

pv::LiveProcess process(int pid, int parent, std::string name, std::string executable, std::string folder,
                        double cpuPercent) {
    return pv::LiveProcess(pv::ProcessIdentity{pid, 1'700'000'000'000'000ULL + static_cast<std::uint64_t>(pid)},
                           parent, 1000, std::move(name), std::move(executable), std::move(folder), cpuPercent,
                           64 << 20, false, false, {}, false, std::nullopt, std::nullopt, std::nullopt);
}

// 5,000 processes: a few applications with helper trees, agent sessions with tools, and many plain processes,
// their loads shifting with `pass` so every pass sorts differently.
pv::LiveSnapshot machine(int pass) {
    std::vector<pv::LiveProcess> processes;
    processes.reserve(5000);
    int pid = 2;
    processes.push_back(process(1, 0, "systemd", "/usr/lib/systemd/systemd", "/", 0.5));
    for (int app = 0; app < 10; ++app) {
        const std::string bundle = "/opt/App" + std::to_string(app) + ".app/Contents/MacOS/App";
        const int owner = pid++;
        processes.push_back(process(owner, 1, "App" + std::to_string(app), bundle, "/home/me", (app * 7 + pass) % 90));
        for (int helper = 0; helper < 40; ++helper)
            processes.push_back(process(pid++, owner, "Helper", bundle, "/home/me", (helper + pass) % 13));
    }
    for (int agent = 0; agent < 10; ++agent) {
        const int owner = pid++;
        processes.push_back(process(owner, 1, "claude", "/usr/bin/claude", "/home/me/p" + std::to_string(agent),
                                    (agent * 11 + pass) % 120));
        for (int tool = 0; tool < 20; ++tool)
            processes.push_back(process(pid++, owner, "rg", "/usr/bin/rg", "/home/me", (tool * 3 + pass) % 50));
    }
    while (processes.size() < 5000) {
        const int own = pid++;
        processes.push_back(process(own, 1, "worker" + std::to_string(own % 300), "/usr/bin/worker", "/",
                                    (own * 13 + pass) % 40 * 0.5));
    }
    pv::SystemSample system;
    system.thermal = pv::ThermalCondition::nominal;
    return pv::LiveSnapshot(pv::Date{8e8 + pass}, std::move(processes), system, pv::MemoryPressureLevel::normal,
                            std::nullopt, 0, pv::LiveSnapshot::distantPast, 0.2, std::nullopt);
}

void liveBlockRefresh(benchmark::State& state) {
    const pv::LiveSnapshot snapshots[] = {machine(0), machine(1), machine(2)};
    pv::FanLiveBlock block([](const pv::LoadContributor&) {});
    pv::pulseTheme(&block);
    block.resize(900, 400);
    block.show();
    std::size_t i = 0;
    for (auto _ : state) {
        block.display(snapshots[i++ % 3]);
        settle();
    }
}
BENCHMARK(liveBlockRefresh)->Unit(benchmark::kMillisecond);

// A 120 s capture with recorded workloads (32 per sample) and a fan reading in every sample.
pv::DiagnosticCapture fanCapture(double start) {
    pv::DiagnosticCapture capture = pv::bench::busyCapture(121, start);
    for (std::size_t i = 0; i < capture.samples.size(); ++i) {
        pv::SystemSample& sample = capture.samples[i];
        sample.workloads = std::vector<pv::RecordedWorkload>{};
        for (int w = 0; w < 32; ++w)
            sample.workloads->push_back(pv::RecordedWorkload{.id = "workload-" + std::to_string(w),
                                                             .name = "Workload " + std::to_string(w),
                                                             .association = "Individual process; app ownership unavailable",
                                                             .cpuCores = 0.05 * w,
                                                             .processCount = 1});
        pv::HardwareEvidence hardware;
        hardware.fans = std::vector<pv::FanEvidence>{
            {.name = "cpu_fan", .rpm = 2000.0 + static_cast<double>(i % 9) * 50, .maximumRPM = 5800},
            {.name = "chassis_fan", .rpm = 1200.0, .maximumRPM = std::nullopt}};
        sample.incident->hardware = hardware;
    }
    return capture;
}

void resultSection(benchmark::State& state) {
    const pv::DiagnosticEngine engine;
    const pv::DiagnosticReport before = engine.analyze(fanCapture(799990000));
    const pv::DiagnosticReport after = engine.analyze(fanCapture(800000000));
    const pv::DiagnosticComparison comparison = engine.compare(before, after);
    QWidget frame;
    pv::pulseTheme(&frame);
    frame.resize(960, 800);
    frame.show();
    for (auto _ : state) {
        auto* column = new pv::ReportColumn(24, 32, 1050, &frame);
        column->setLeading(true);
        pv::FanResultSection::add(*column, 24, {after, &before, &comparison}, {});
        column->resize(960, column->heightForWidth(960));
        column->show();
        settle();
        delete column;
    }
}
BENCHMARK(resultSection)->Unit(benchmark::kMillisecond);

// The part of the section that is analysis: the investigation and both comparisons.
void resultAnalysis(benchmark::State& state) {
    const pv::DiagnosticCapture before = fanCapture(799990000);
    const pv::DiagnosticCapture after = fanCapture(800000000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pv::FanInvestigation::analyze(after));
        benchmark::DoNotOptimize(pv::FanInvestigation::compareWorkload(before, after));
        benchmark::DoNotOptimize(pv::FanInvestigation::compareFanSpeeds(before, after));
    }
}
BENCHMARK(resultAnalysis)->Unit(benchmark::kMillisecond);

} // namespace
