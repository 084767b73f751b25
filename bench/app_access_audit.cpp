// Cost of one app access scan at its full budget: 2,048 entries examined, of which 512 launch files of
// 128 KiB each (the largest read) and 512 application bundles, in time and in peak heap memory (bytes held
// at once by the program's own allocations during one scan, reported as peak_heap_MiB). The same scan over a
// tree twice as large shows that the budgets bound both: it stops at them, limited.

#include "audits/app_access_audit.hpp"
#include "heap_peak.hpp"
#include "temp_folder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// A launch file of exactly 128 KiB: a real agent's keys, padded with a comment.
std::string launchFile(int n, const std::string& program) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>Label</key><string>com.example.agent" +
                             std::to_string(n) + "</string><key>Program</key><string>" + program +
                             "</string><key>RunAtLoad</key><true/><key>KeepAlive</key><dict>"
                             "<key>SuccessfulExit</key><false/></dict></dict></plist>\n<!--";
    const std::string tail = "-->\n";
    return head + std::string(131072 - head.size() - tail.size(), ' ') + tail;
}

std::string infoFile(int n) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleName</key><string>App " +
           std::to_string(n) + "</string><key>CFBundleIdentifier</key><string>com.example.app" + std::to_string(n) +
           "</string><key>NSCameraUsageDescription</key><string>Video calls.</string>"
           "<key>NSLocationWhenInUseUsageDescription</key><string>Nearby.</string></dict></plist>\n";
}

// `scale` 1: the full budget exactly: 1,024 other entries in the user's launch folder, then 512 launch files
// in the all-user one, then 512 bundles: 2,048 entries, every read and listing within budget, not limited.
// `scale` 2: twice as many of each, the launch files first: the scan reads 512 of them, stops that phase at
// the next entry, lists 512 bundles and stops again, limited.
struct Tree {
    pv::test::TempFolder folder{"pv-bench-audit"};
    fs::path home = folder.path() / "home";
    fs::path root = folder.path() / "root";

    explicit Tree(int scale) {
        const std::string launchFolder = scale == 1 ? "root/Library/LaunchAgents/" : "home/Library/LaunchAgents/";
        const std::string otherFolder = scale == 1 ? "home/Library/LaunchAgents/" : "root/Library/LaunchAgents/";
        for (int i = 0; i < 512 * scale; ++i) {
            const std::string app = "root/Applications/App" + std::to_string(i) + ".app";
            folder.write(app + "/Contents/Info.plist", infoFile(i));
            folder.write(launchFolder + "agent" + std::to_string(i) + ".plist",
                         launchFile(i, (root / app).string() + "/Contents/MacOS/app"));
        }
        for (int i = 0; i < 1024 * scale; ++i)
            folder.write(otherFolder + "notes" + std::to_string(i) + ".txt", "x");
    }
};

void Scan(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)));
    pv::AppAccessAuditReader reader(tree.root.string());
    std::size_t peak = 0;
    pv::AppAccessAudit audit;
    for (auto _ : state) {
        const std::size_t base = pv::bench::HeapPeak::restart();
        audit = reader.scan(tree.home.string(), {}, false);
        benchmark::DoNotOptimize(audit);
        peak = std::max(peak, pv::bench::HeapPeak::since(base));
    }
    state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["launch_files_read"] = audit.checkedStartupFiles;
    state.counters["apps"] = audit.checkedApps;
    state.counters["limited"] = audit.limited ? 1 : 0;
}
BENCHMARK(Scan)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
