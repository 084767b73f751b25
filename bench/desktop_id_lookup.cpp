// The direct look-up of one desktop id in an applications folder, as the capture names an app unit's
// processes: the id of a legal unit name with 110 dashed parts ("app-gnome-a-a-...-a-77001.scope") in a folder
// holding three entries and 0 to 3 links back up into itself ("a", "a-a", "a-a-a" -> "."), and a plain id
// found at the top and in a subfolder. Each reports the time of one look-up and whether it found a file.
// Run one case at a time with --benchmark_filter when a case may not end.

#include "platform/desktop_entry.hpp"
#include "process/app_unit.hpp"
#include "desktop_entry_file.hpp"
#include "temp_folder.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const pv::test::TempFolder& temp() {
    static const pv::test::TempFolder folder{"pv-bench-id"};
    return folder;
}

using pv::bench::writeDesktopEntry;

// An applications folder with three entries (one in a subfolder) and `links` links to itself named "a",
// "a-a", "a-a-a".
fs::path loopFolder(int links) {
    const fs::path folder = temp().path() / ("loop" + std::to_string(links)) / "applications";
    if (fs::exists(folder)) return folder;
    writeDesktopEntry(folder / "org.example.Editor.desktop", "Editor");
    writeDesktopEntry(folder / "org.example.Viewer.desktop", "Viewer");
    writeDesktopEntry(folder / "vendor" / "tool.desktop", "Vendor Tool");
    std::string name = "a";
    for (int i = 0; i < links; ++i, name += "-a")
        fs::create_directory_symlink(".", folder / name);
    return folder;
}

std::string dashedId() {
    std::string unit = "app-gnome";
    for (int i = 0; i < 107; ++i)
        unit += "-a";
    unit += "-77001.scope";
    return pv::AppUnit::fromUnitName(unit).value().desktopId;
}

void lookup(benchmark::State& state, const fs::path& folder, const std::string& id) {
    double found = 0;
    for (auto _ : state) {
        const auto file = pv::DesktopId::find(folder, id);
        found = file ? 1 : 0;
        benchmark::DoNotOptimize(file);
    }
    state.counters["found"] = found;
}

void DashedIdOverLinkLoop(benchmark::State& state) {
    lookup(state, loopFolder(static_cast<int>(state.range(0))), dashedId());
}
BENCHMARK(DashedIdOverLinkLoop)->ArgName("links")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void PlainIdAtTheTop(benchmark::State& state) {
    lookup(state, loopFolder(static_cast<int>(state.range(0))), "org.example.Viewer");
}
BENCHMARK(PlainIdAtTheTop)->ArgName("links")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void PlainIdInASubfolder(benchmark::State& state) {
    lookup(state, loopFolder(static_cast<int>(state.range(0))), "vendor-tool");
}
BENCHMARK(PlainIdInASubfolder)->ArgName("links")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
