// The cost of one app-response probe on a real accessibility bus (at-spi2-core's launcher on a private
// session bus, the Qt test application answering): the whole sample() of a reply, and the trust question
// that every sampling pass asks. The probe runs at most every 5 s, on a worker.

#include "live/app_response_reader.hpp"
#include "live/atspi_accessibility.hpp"

#include "accessibility_bus.hpp"
#include "pv_process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
// Last: Xlib's macros (Status, None) would clash with the names above.
#include "xvfb_server.hpp"
#undef Status
#undef None

namespace {

struct Session {
    pv::test::AccessibilityBus a11y;
    pv::test::XvfbServer xvfb;
    std::shared_ptr<pv::AtspiAccessibility> service;
    std::unique_ptr<pv::test::AccessibleTestApp> app;
    pv::AppProbeTarget target;
    bool ready = false;

    Session() {
        if (!a11y.problem().empty() || xvfb.display().empty() || !a11y.setEnabled(true)) return;
        service = std::make_shared<pv::AtspiAccessibility>(a11y.sessionAddress());
        app = std::make_unique<pv::test::AccessibleTestApp>(a11y, xvfb.display());
        PVProcessInfo info{};
        if (pv_process(app->pid(), &info) != 1) return;
        target = {pv::ProcessIdentity{app->pid(), info.startMicros}, "Responsive test app", {}, {}};
        for (int i = 0; i < 600 && !ready; ++i) {
            ready = service->trust().trusted() && service->setMessagingTimeout(app->pid(), 5) == 0 &&
                    service->copyRole(app->pid()) == 0;
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

Session& session() {
    static Session s;
    return s;
}

pv::AppResponseReader reader() {
    auto sources = pv::AppResponseReader::systemSources();
    sources.accessibility = session().service;
    return pv::AppResponseReader(sources);
}

void BM_ProbeOfAnAnsweringApp(benchmark::State& state) {
    if (!session().ready) {
        state.SkipWithError("no accessibility bus or test app");
        return;
    }
    int missed = 0;
    for (auto _ : state) {
        const auto probe = reader().sample(session().target, true);
        if (!probe || probe->status != pv::AppResponseProbe::Status::replied) ++missed;
    }
    state.counters["missed"] = missed;
}
BENCHMARK(BM_ProbeOfAnAnsweringApp)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TrustQuestion(benchmark::State& state) {
    if (!session().ready) {
        state.SkipWithError("no accessibility bus or test app");
        return;
    }
    auto r = reader();
    for (auto _ : state)
        benchmark::DoNotOptimize(r.refreshTrust());
}
BENCHMARK(BM_TrustQuestion)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
