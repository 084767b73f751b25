// The applications index over hostile folders: its first refresh (the whole walk) over links back up into
// the folder ("ln -s . a", two or three of them) beside three entries, over one link to a large tree
// (70 x 70 folders, an entry in each of the first level's), and over one link to "/" (this machine's whole
// tree, /proc and /sys included). Each reports the time of the walk, the peak heap
// it took, the applications found and whether it was limited. A walk still running after
// PV_BENCH_WALK_SECONDS (default 60) is stopped and reported as "stopped" with what it held by then.

#include "platform/desktop_entry_index.hpp"
#include "heap_peak.hpp"
#include "desktop_entry_file.hpp"
#include "temp_folder.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const pv::test::TempFolder& temp() {
    static const pv::test::TempFolder folder{"pv-bench-walk"};
    return folder;
}

using pv::bench::writeDesktopEntry;

// An applications folder with three entries and `links` links to itself.
fs::path loopFolder(int links) {
    const fs::path folder = temp().path() / ("loop" + std::to_string(links)) / "applications";
    if (fs::exists(folder)) return folder;
    for (int i = 0; i < 3; ++i)
        writeDesktopEntry(folder / ("org.example.App" + std::to_string(i) + ".desktop"), "App " + std::to_string(i));
    for (int i = 0; i < links; ++i)
        fs::create_directory_symlink(".", folder / std::string(1, static_cast<char>('a' + i)));
    return folder;
}

fs::path rootLinkFolder() {
    const fs::path folder = temp().path() / "root-link" / "applications";
    if (fs::exists(folder)) return folder;
    writeDesktopEntry(folder / "org.example.Editor.desktop", "Editor");
    fs::create_directory_symlink("/", folder / "root");
    return folder;
}

fs::path treeFolder() {
    const fs::path folder = temp().path() / "tree-link" / "applications";
    if (fs::exists(folder)) return folder;
    const fs::path tree = temp().path() / "tree";
    for (int i = 0; i < 70; ++i) {
        for (int j = 0; j < 70; ++j)
            fs::create_directories(tree / ("d" + std::to_string(i)) / ("e" + std::to_string(j)));
        writeDesktopEntry(tree / ("d" + std::to_string(i)) / "deep.desktop", "Deep");
    }
    writeDesktopEntry(folder / "org.example.Editor.desktop", "Editor");
    fs::create_directory_symlink(tree, folder / "tree");
    return folder;
}

void walk(benchmark::State& state, const fs::path& folder) {
    const char* limit = std::getenv("PV_BENCH_WALK_SECONDS");
    const std::chrono::seconds deadline(limit ? std::atoi(limit) : 60);
    double peak = 0, apps = 0, stopped = 0, limited = 0;
    for (auto _ : state) {
        const std::size_t base = pv::bench::HeapPeak::restart();
        {
            pv::DesktopEntryIndex index({folder});
            std::mutex mutex;
            std::condition_variable_any done;
            std::stop_source source;
            std::jthread stopper([&](std::stop_token finished) {
                std::unique_lock lock(mutex);
                done.wait_for(lock, finished, deadline, [] { return false; });
                if (!finished.stop_requested()) source.request_stop();
            });
            index.refresh(source.get_token());
            stopper.request_stop();
            stopper.join();
            stopped = index.built() ? 0 : 1;
            apps = static_cast<double>(index.apps().size());
            limited = index.limited() ? 1 : 0;
        }
        peak = static_cast<double>(pv::bench::HeapPeak::since(base));
    }
    state.counters["peak_heap_MB"] = peak / 1e6;
    state.counters["apps"] = apps;
    state.counters["stopped"] = stopped;
    state.counters["limited"] = limited;
}

void IndexOverLinkLoop(benchmark::State& state) {
    walk(state, loopFolder(static_cast<int>(state.range(0))));
}
BENCHMARK(IndexOverLinkLoop)->ArgName("links")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

void IndexOverLinkToLargeTree(benchmark::State& state) {
    walk(state, treeFolder());
}
BENCHMARK(IndexOverLinkToLargeTree)->Unit(benchmark::kMillisecond)->Iterations(1);

void IndexOverLinkToRoot(benchmark::State& state) {
    walk(state, rootLinkFolder());
}
BENCHMARK(IndexOverLinkToRoot)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
