// Cost of importing a sampled profile the user picked: reading and parsing an 8 MiB speedscope document, a
// 200,000-line Sample Process call graph and 8 MiB of perf script text, in time and in peak heap memory
// (bytes held at once by the program's own allocations while one import runs, reported as peak_heap_MiB).
// Worst cases for memory stand beside them: a speedscope file that is nothing but empty stacks, a call
// graph that keeps 512 frames open while it emits a stack per line, and perf samples 512 frames deep that
// share no caller.

#include "exchange/profile_importer.hpp"
#include "heap_peak.hpp"
#include "temp_folder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A sampled speedscope document just under 8 MiB: 4,000 frames with symbol-like names, 8 threads and
// 200,000 samples 6 to 12 frames deep whose callers repeat as a real profile's do.
std::string speedscope8MiB() {
    std::string doc =
        R"({"$schema":"https://www.speedscope.app/file-format-schema.json","shared":{"frames":[)";
    constexpr int frames = 4000;
    for (int f = 0; f < frames; ++f)
        doc += (f ? "," : "") + std::string(R"({"name":"-[PVDocumentController handleEvent)") +
               std::to_string(f) + R"(:withContext:]","file":"Editor","line":)" + std::to_string(f) + "}";
    doc += R"(]},"profiles":[)";
    unsigned seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 8) % frames; };
    for (int t = 0; t < 8; ++t) {
        doc += (t ? "," : "") + std::string(R"({"type":"sampled","name":")") +
               (t == 0 ? "Main Thread" : "Worker") +
               R"(","unit":"milliseconds","startValue":0,"endValue":25000,"samples":[)";
        std::string weights;
        for (int s = 0; s < 25'000; ++s) {
            const int depth = 6 + s % 7;
            doc += s ? ",[" : "[";
            for (int d = 0; d < depth; ++d)
                doc += (d ? "," : "") + std::to_string(d < 4 ? d * 10 + t : next());
            doc += "]";
            weights += (s ? "," : "") + std::to_string(1 + s % 3);
        }
        doc += R"(],"weights":[)" + weights + "]}";
    }
    doc += "]}";
    if (doc.size() > pv::ProfileImporter::maximumBytes) std::abort();
    doc.resize(pv::ProfileImporter::maximumBytes - 1, ' ');
    return doc;
}

// A call graph of exactly 200,000 lines: threads of about 25,000 lines whose trees hold short call chains
// under a common start, with symbol, library, offset and address on every line like a saved report.
std::string callGraph200kLines() {
    constexpr std::size_t total = 200'000;
    std::string text = "Process: Editor [4242]\nDate/Time: 2026-03-14 09:26:53.589 +0100\n\nCall graph:";
    std::size_t lines = 4;
    for (int thread = 0; lines < total; ++thread) {
        // Chains of 2 to 6 frames, each one observation at its leaf, until the thread has 25,000 lines.
        std::string chains;
        std::size_t threadLines = 2;
        int leaves = 0;
        for (; threadLines < 25'000 && lines + threadLines < total; ++leaves)
            for (int d = 0; d < 2 + leaves % 5 && lines + threadLines < total; ++d, ++threadLines)
                chains += "\n    " + std::string(static_cast<std::size_t>(d + 1) * 2, ' ') + "+ 1 f" +
                          std::to_string((leaves * 7 + d) % 997) + "  (in Ed) + 1  [0x1]";
        const std::string count = std::to_string(leaves);
        text += "\n    " + count + " Thread_" + std::to_string(800 + thread) +
                "   DispatchQueue_1: com.apple.main-thread";
        text += "\n    + " + count + " start  (in dyld) + 6076  [0x18f2a2b98]" + chains;
        lines += threadLines;
    }
    if (text.size() > pv::ProfileImporter::maximumBytes) std::abort();
    return text;
}

// Worst case for the speedscope reader: 8 MiB of empty stacks (counted, then refused as too many).
std::string emptyStacks8MiB() {
    std::string doc = R"({"shared":{"frames":[{"name":"f"}]},"profiles":[{"type":"sampled","unit":"none",)"
                      R"("startValue":0,"endValue":1,"weights":[],"samples":[[])";
    while (doc.size() < pv::ProfileImporter::maximumBytes - 16)
        doc += ",[]";
    doc += "]}]}";
    return doc;
}

// Worst case for the call-graph reader: a chain 511 frames deep, then a leaf per line under it, each
// emitting a 512-frame stack.
std::string deepLeaves() {
    std::string text = "Call graph:\n1 Thread_1\n";
    std::size_t lines = 2;
    for (int d = 0; d < 511; ++d, ++lines)
        text +=
            std::string(static_cast<std::size_t>(d) + 1, ' ') + "999999999999 f" + std::to_string(d) + "\n";
    const std::string indent(512, ' ');
    for (; lines < 200'000 && text.size() + indent.size() + 8 < pv::ProfileImporter::maximumBytes; ++lines)
        text += indent + "1 leaf\n";
    return text;
}

// Just under 8 MiB of perf script text in its default layout: 8 threads, samples 6 to 14 frames deep from
// a pool of 4,000 symbols, kernel frames under the system calls, as `perf script` writes them.
std::string perfScript8MiB() {
    std::string text;
    unsigned seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 8) % 4000; };
    for (int s = 0; text.size() < pv::ProfileImporter::maximumBytes - 4096; ++s) {
        text += "Editor " + std::to_string(4242 + s % 8) + "   " + std::to_string(704 + s / 1000) + "." +
                std::to_string(100000 + s % 900000) + ":   10000000 cpu-clock: \n";
        const int depth = 6 + s % 9;
        for (int d = depth - 1; d >= 0; --d) {
            if (d >= 4 && s % 3 == 0)
                text += "\tffffffff8172a49a kernel_path" + std::to_string(d) + "+0x35a ([kernel.kallsyms])\n";
            else
                text += "\t            11a2 handle_event" + std::to_string(d < 3 ? d : next()) +
                        "+0x29 (/usr/lib/editor/libeditor.so)\n";
        }
        text += "\n";
    }
    return text;
}

// Worst case for the perf reader: every sample 512 frames deep, no two sharing a caller, the frames
// cycling through nearly the 100,000 different names it accepts.
std::string perfDeepDistinct() {
    std::string text;
    int name = 0;
    for (int s = 0; text.size() < pv::ProfileImporter::maximumBytes - 16384; ++s) {
        text += "Editor 4242 704." + std::to_string(100000 + s) + ": 1 cpu-clock:\n";
        for (int d = 0; d < 512; ++d, name = (name + 1) % 99'999)
            text += "\t1 f" + std::to_string(name) + " (/a)\n";
        text += "\n";
    }
    return text;
}

void importFile(benchmark::State& state, const std::string& bytes, bool refused = false) {
    const pv::test::TempFolder folder("pv-profile");
    const std::filesystem::path file = folder.write("profile", bytes);
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = pv::bench::HeapPeak::restart();
        try {
            benchmark::DoNotOptimize(pv::ProfileImporter::read(file));
            if (refused) state.SkipWithError("the file was read");
        } catch (const pv::ProfileImportError& e) {
            if (!refused) state.SkipWithError(e.what());
        }
        peak = std::max(peak, pv::bench::HeapPeak::since(before));
    }
    state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void readSpeedscope8MiB(benchmark::State& state) {
    importFile(state, speedscope8MiB());
}
BENCHMARK(readSpeedscope8MiB)->Unit(benchmark::kMillisecond);

void readCallGraph200kLines(benchmark::State& state) {
    importFile(state, callGraph200kLines());
}
BENCHMARK(readCallGraph200kLines)->Unit(benchmark::kMillisecond);

void refuseEmptyStacks8MiB(benchmark::State& state) {
    importFile(state, emptyStacks8MiB(), true);
}
BENCHMARK(refuseEmptyStacks8MiB)->Unit(benchmark::kMillisecond);

void readDeepLeaves(benchmark::State& state) {
    importFile(state, deepLeaves());
}
BENCHMARK(readDeepLeaves)->Unit(benchmark::kMillisecond);

void readPerfScript8MiB(benchmark::State& state) {
    importFile(state, perfScript8MiB());
}
BENCHMARK(readPerfScript8MiB)->Unit(benchmark::kMillisecond);

void readPerfDeepDistinct(benchmark::State& state) {
    importFile(state, perfDeepDistinct());
}
BENCHMARK(readPerfDeepDistinct)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
