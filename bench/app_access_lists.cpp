// One keystroke on the App access page: the applications filtered by the search, ranked against the review
// notes (indexed by path) and ordered, and the launch files filtered and ordered, at 512 applications, 2,048
// notes and 512 launch files. The page's budget for it is one frame, 16 ms.

#include "audits/app_access_lists.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace pv;

struct Fixture {
    AppAccessAudit audit;
    std::vector<AppAccessReviewNote> notes;

    Fixture() {
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        const char* areas[] = {"Accessibility", "Camera", "Login Items", "Full Disk Access"};
        for (int i = 0; i < 512; ++i) {
            AppAccessAuditItem app;
            app.name = "Application " + std::to_string(i);
            app.path = "/Applications/Application " + std::to_string(i) + ".app";
            app.bundleID = "com.example.app" + std::to_string(i);
            app.declaredRequests = {"Camera", "Location", "Microphone"};
            StartupAuditItem item;
            item.id = item.source = "/Users/someone/Library/LaunchAgents/com.example.app" + std::to_string(i) + ".plist";
            item.label = "com.example.app" + std::to_string(i) + ".helper";
            item.context = "User login agent";
            item.executable = app.path + "/Contents/MacOS/helper";
            item.appPath = app.path;
            app.startupItems.push_back(item);
            audit.apps.push_back(std::move(app));
            for (const char* area : areas)
                notes.push_back({audit.apps.back().path, audit.apps.back().bundleID, area,
                                 i % 3 == 0 ? AppAccessReviewStatus::shownAllowed : AppAccessReviewStatus::shownOff,
                                 Date{8e8}});
        }
    }
};

void Keystroke(benchmark::State& state) {
    const Fixture f;
    for (auto _ : state) {
        const AppAccessNoteIndex index(f.notes);
        auto apps = AppAccessLists::apps(f.audit, index, "ap");
        auto items = AppAccessLists::startupItems(f.audit, "ap");
        std::size_t cues = 0;
        for (const auto* app : apps)
            cues += AppAccessLists::listCue(AppAccessLists::reviewPriority(index, *app), *app).size();
        benchmark::DoNotOptimize(cues);
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(Keystroke)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
