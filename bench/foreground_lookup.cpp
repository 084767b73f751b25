// The frontmost-application lookup: a one-shot read (new connection, every desktop entry read) against the
// live model's long-lived reader (one connection, the applications index built once), and the
// running-application check of the probe target. Needs an X server ($DISPLAY; run under xvfb-run). A window
// of its own is made the active one, and 300 desktop entries stand in for an installed desktop, the
// matching one last. Without an X server, the index alone: built over 100,000 entries (once, on a worker in
// the program) and looked up by window classes never seen before (on the GUI thread in the program).

#include "platform/desktop_entry_index.hpp"
#include "platform/frontmost_application.hpp"
#include "platform/x11_desktop.hpp"
#include "temp_folder.hpp"

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Desktop {
    Desktop() {
        fs::create_directories(root / "applications");
        for (int i = 0; i < 300; ++i)
            std::ofstream(root / "applications" / ("org.example.App" + std::to_string(i) + ".desktop"))
                << "[Desktop Entry]\nName=App " << i << "\nExec=app" << i << "\nIcon=app\nType=Application\n";
        std::ofstream(root / "applications" / "zz.example.Bench.desktop")
            << "[Desktop Entry]\nName=Bench\nStartupWMClass=PvBenchApp\n";
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);

        display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XClassHint hint{const_cast<char*>("bench"), const_cast<char*>("PvBenchApp")};
        XSetClassHint(display, window, &hint);
        const long pid = ::getpid();
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        const long id = static_cast<long>(window);
        XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False),
                        XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
        XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False),
                        XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
        XSync(display, False);
    }
    ~Desktop() {
        if (display) XCloseDisplay(display);
    }
    const pv::test::TempFolder temp{"pv-bench-apps"};
    const fs::path root = temp.path();
    Display* display = nullptr;
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

bool ready(benchmark::State& state) {
    if (desktop().display != nullptr) return true;
    state.SkipWithError("no X server: run under xvfb-run");
    return false;
}

void OneShotLookup(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) {
        auto app = pv::FrontmostApplication::current();
        if (!app || app->name != "Bench") state.SkipWithError("wrong application");
        benchmark::DoNotOptimize(app);
    }
}
BENCHMARK(OneShotLookup)->Unit(benchmark::kMicrosecond);

std::shared_ptr<pv::DesktopEntryIndex> builtIndex() {
    auto index = std::make_shared<pv::DesktopEntryIndex>();
    index->refresh();
    return index;
}

void WarmLookup(benchmark::State& state) {
    if (!ready(state)) return;
    pv::X11Desktop reader(pv::X11Connection::displayFromEnvironment(), builtIndex());
    reader.frontmostApplication();
    for (auto _ : state) {
        auto app = reader.frontmostApplication();
        if (!app || app->name != "Bench") state.SkipWithError("wrong application");
        benchmark::DoNotOptimize(app);
    }
}
BENCHMARK(WarmLookup)->Unit(benchmark::kMicrosecond);

void WarmRunningApplication(benchmark::State& state) {
    if (!ready(state)) return;
    pv::X11Desktop reader(pv::X11Connection::displayFromEnvironment(), builtIndex());
    reader.runningApplication(::getpid());
    for (auto _ : state) benchmark::DoNotOptimize(reader.runningApplication(::getpid()));
}
BENCHMARK(WarmRunningApplication)->Unit(benchmark::kMicrosecond);

// A hundred thousand entries, made once for the two benchmarks below.
const fs::path& hugeFolder() {
    static const pv::test::TempFolder temp{"pv-bench-huge"};
    static const fs::path folder = [] {
        const fs::path f = temp.path() / "applications";
        fs::create_directories(f);
        for (int i = 0; i < 100'000; ++i)
            std::ofstream(f / ("org.example.App" + std::to_string(i) + ".desktop"))
                << "[Desktop Entry]\nName=App " << i << "\nExec=app" << i << " %U\nIcon=app\nStartupWMClass=Class"
                << i << "\nType=Application\n";
        return f;
    }();
    return folder;
}

void IndexBuild100k(benchmark::State& state) {
    const auto& folder = hugeFolder();
    for (auto _ : state) {
        pv::DesktopEntryIndex index({folder});
        index.refresh();
        benchmark::DoNotOptimize(index.byId("org.example.App1"));
    }
}
BENCHMARK(IndexBuild100k)->Unit(benchmark::kMillisecond)->Iterations(1);

void IndexNewClassLookup100k(benchmark::State& state) {
    pv::DesktopEntryIndex index({hugeFolder()});
    index.refresh();
    std::int64_t i = 0;
    for (auto _ : state) {
        // Alternately a class no entry has and one matched through an entry's id in another case.
        const std::string windowClass =
            (i % 2 == 0) ? "flip-" + std::to_string(i) : "org.example.app" + std::to_string(i % 100'000);
        benchmark::DoNotOptimize(index.byWindowClass(windowClass));
        ++i;
    }
}
BENCHMARK(IndexNewClassLookup100k)->Unit(benchmark::kMicrosecond);

void IndexRefreshUnchanged100k(benchmark::State& state) {
    pv::DesktopEntryIndex index({hugeFolder()});
    index.refresh();
    for (auto _ : state) index.refresh();
}
BENCHMARK(IndexRefreshUnchanged100k)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
