// Cost of one app access scan at its full budget: 2,048 entries examined, of which 512 systemd unit files of
// 128 KiB each (the largest read) and 512 desktop entries in the first applications folder, in time
// and in peak heap memory (bytes held at once by the program's own allocations during one scan, reported as
// peak_heap_MiB). The same scan over a tree twice as large shows that the budgets bound both: it stops at
// them, limited.

#include "audits/app_access_audit.hpp"
#include "heap_peak.hpp"
#include "temp_folder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// A unit file of exactly 128 KiB: a real service's keys, padded with a comment line.
std::string unitFile(int n) {
    const std::string head = "[Unit]\nDescription=Example agent " + std::to_string(n) +
                             "\n[Service]\nExecStart=/usr/bin/agent" + std::to_string(n) +
                             " --serve\nRestart=on-failure\n[Install]\nWantedBy=default.target\n#";
    const std::string tail = "\n";
    return head + std::string(131072 - head.size() - tail.size(), ' ') + tail;
}

std::string desktopEntry(int n) {
    return "[Desktop Entry]\nType=Application\nName=App " + std::to_string(n) + "\nExec=/usr/bin/app" +
           std::to_string(n) + " %U\nIcon=app\nCategories=Utility;\n";
}

// `scale` 1: the full budget exactly: 1,024 other entries in the user's autostart folder, then 512 unit files
// in the all-user units folder, then 512 desktop entries: 2,048 entries, every read and listing within
// budget, not limited. `scale` 2: twice as many of each, the unit files first: the scan reads 512 of them,
// stops that phase at the next entry, lists 512 apps and stops again, limited.
struct Tree {
    pv::test::TempFolder folder{"pv-bench-audit"};
    fs::path home = folder.path() / "home";
    fs::path root = folder.path() / "root";

    explicit Tree(int scale) {
        const std::string unitFolder = scale == 1 ? "root/etc/systemd/user/" : "home/.config/systemd/user/";
        const std::string otherFolder = scale == 1 ? "home/.config/autostart/" : "root/etc/xdg/autostart/";
        for (int i = 0; i < 512 * scale; ++i) {
            folder.write("home/.local/share/applications/app" + std::to_string(i) + ".desktop", desktopEntry(i));
            folder.write(unitFolder + "agent" + std::to_string(i) + ".service", unitFile(i));
        }
        for (int i = 0; i < 1024 * scale; ++i)
            folder.write(otherFolder + "notes" + std::to_string(i) + ".txt", "x");
    }

    pv::AppAccessAuditReader::Locations locations() const {
        pv::AppAccessAuditReader::Locations l;
        l.dataDirs = {(root / "usr/share").string()};
        l.systemRoot = root.string();
        return l;
    }
};

void Scan(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)));
    pv::AppAccessAuditReader reader(tree.locations());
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

// A system units folder of 100,000 entries (drop-in folders and files of other kinds, as a machine with
// many templated instances has): the scan lists it only to its entry budget and says it was over it, so
// the cost does not grow with the folder.
void ScanOversizedFolder(benchmark::State& state) {
    pv::test::TempFolder folder{"pv-bench-audit-big"};
    const fs::path units = folder.path() / "root/etc/systemd/system";
    fs::create_directories(units);
    for (int i = 0; i < 100'000; ++i)
        std::ofstream(units / ("instance@" + std::to_string(i) + ".conf"));
    pv::AppAccessAuditReader::Locations l;
    l.configHome = (folder.path() / "home/.config").string();
    l.dataHome = (folder.path() / "home/.local/share").string();
    l.systemRoot = (folder.path() / "root").string();
    pv::AppAccessAuditReader reader(l);
    pv::AppAccessAudit audit;
    for (auto _ : state) {
        audit = reader.scan((folder.path() / "home").string(), {}, false);
        benchmark::DoNotOptimize(audit);
    }
    state.counters["limited"] = audit.limited ? 1 : 0;
}
BENCHMARK(ScanOversizedFolder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
