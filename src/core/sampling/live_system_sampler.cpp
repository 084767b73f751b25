/*
 * Builds one sample of the whole machine from kernel text files, a free-space query and several
 * other readers, all under one mutex. Processor use and swap rates are differences between
 * readings, so state carries over from sample to sample: previousCPUTicks_ here, and counters
 * inside the memory reader and the attribution sampler. resetMeasurementWindow() drops that state
 * together with the held disk result. A source that cannot be read leaves its own fields absent
 * while the others are still filled.
 */
#include "sampling/live_system_sampler.hpp"

#include "common/user_folders.hpp"
#include "pv_proc_reader.hpp"
#include "sampling/kernel_text.hpp"
#include "sampling/power_evidence_reader.hpp"
#include "sampling/thermal_condition_reader.hpp"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <sys/statvfs.h>

namespace pv {
namespace {

constexpr std::size_t meminfoCap = 64 * 1024;
// /proc/stat starts with one line per processor; only those are read. The rest of the file (interrupt
// counts) can be far longer on large machines, so a read stops here and parses the lines it holds.
constexpr std::size_t statPrefixCap = 256 * 1024;
constexpr std::size_t topProcesses = 16;

// The token must be consumed whole, so "12a", an empty token and a number beyond 64 bits are all
// refused.
bool parseUnsigned(std::string_view token, uint64_t& out) {
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
    return !token.empty() && ec == std::errc() && ptr == token.data() + token.size();
}

} // namespace

std::optional<int64_t> DiskCapacityCache::value(Date now,
                                                const std::function<std::optional<int64_t>()>& query) {
    if (previous) {
        const double age = now.since(previous->date);
        if (age >= 0 && age < reuseSeconds) return previous->value;
    }
    const auto result = query();
    previous = Query{now, result};
    return result;
}

LiveSystemSampler::LiveSystemSampler() : LiveSystemSampler(Sources{}) {}

// Members are initialized in the order the class declares them: sources_ must stay ahead of the
// two readers, which are built from it after the parameter has been moved from.
LiveSystemSampler::LiveSystemSampler(Sources sources)
    : sources_(std::move(sources)),
      attributionSampler_(sources_.procRoot, sources_.live, sources_.clock),
      memoryReader_(sources_.procRoot, sources_.sysRoot, sources_.clock) {
    if (sources_.homeFolder.empty()) sources_.homeFolder = UserFolders::home();
}

std::optional<int64_t> LiveSystemSampler::availableBytes(const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    struct statvfs volume {};
    if (statvfs(folder.c_str(), &volume) != 0) return std::nullopt;
    // Both factors can be 64 bits wide, so the product is formed in 128 bits and capped instead of
    // wrapping. 1,000,000 blocks of 4096 bytes give 4,096,000,000.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(volume.f_bavail) * volume.f_frsize;
    if (bytes > static_cast<unsigned __int128>(INT64_MAX)) return INT64_MAX;
    return static_cast<int64_t>(bytes);
}

// For the line "cpu0 100 5 20 300 10 2 3 0", busy grows by 100 + 5 + 20 + 2 + 3 = 130 and total by
// 130 + 300 + 10 = 440.
std::optional<LiveSystemSampler::ProcessorTicks> LiveSystemSampler::processorTicks(std::string_view text,
                                                                                   bool mayBeCut) {
    ProcessorTicks ticks;
    bool ended = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt; // a line cut by the read
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!line.starts_with("cpu")) {
            if (ticks.processors > 0) {
                ended = true;
                break;
            }
            continue;
        }
        if (line.size() > 3 && line[3] == ' ') continue; // the machine-wide sum
        // cpuN user nice system idle iowait irq softirq steal guest guest_nice (older kernels: fewer)
        uint64_t v[8] = {};
        std::size_t fields = 0;
        line.remove_prefix(line.find(' ') == std::string_view::npos ? line.size() : line.find(' '));
        while (fields < 8) {
            const auto start = line.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            const auto stop = line.find(' ');
            if (!parseUnsigned(line.substr(0, stop), v[fields])) return std::nullopt;
            ++fields;
            line.remove_prefix(stop == std::string_view::npos ? line.size() : stop);
        }
        if (fields < 4) return std::nullopt;
        // Fields the line lacks are still zero here. Guest time is not read, because the kernel
        // already counts it in user and nice and adding it would count it twice.
        const uint64_t busy = v[0] + v[1] + v[2] + v[5] + v[6];
        ticks.busy += busy;
        ticks.total += busy + v[3] + v[4];
        ++ticks.processors;
    }
    // A read that filled its buffer ends inside the file: the processor lines count only when another
    // line followed them.
    if (ticks.processors == 0 || (mayBeCut && !ended)) return std::nullopt;
    return ticks;
}

std::optional<double> LiveSystemSampler::headroomRatio(uint64_t availableBytes, uint64_t physical) {
    if (physical == 0) return std::nullopt;
    return std::min(1.0, static_cast<double>(availableBytes) / static_cast<double>(physical));
}

// Ticks are summed over the processors, so busy over total is the used share of the machine, and
// the processor count turns that into cores. With four processors, going from (1000, 8000) to
// (1400, 8800) gives 400 / 800 * 4 = 2 cores. The first call has no baseline and gives nothing.
std::optional<double> LiveSystemSampler::readUsedCPUCores() {
    if (statBuffer_.empty()) statBuffer_.resize(statPrefixCap);
    const std::string path = sources_.procRoot + "/stat";
    const ssize_t n = native::readFileAt(AT_FDCWD, path.c_str(), statBuffer_.data(), statBuffer_.size());
    // A failed read keeps the old baseline, so the next good one measures across the longer gap.
    if (n <= 0) return std::nullopt;
    const auto ticks = processorTicks({statBuffer_.data(), static_cast<std::size_t>(n)},
                                      static_cast<std::size_t>(n) == statBuffer_.size());
    if (!ticks) return std::nullopt;
    std::optional<double> cores;
    // An unchanged total would divide by zero, and a counter that went back would wrap the
    // unsigned subtraction. Either gives no value, but the baseline still moves on to the new
    // ticks.
    if (previousCPUTicks_ && ticks->total > previousCPUTicks_->second &&
        ticks->busy >= previousCPUTicks_->first)
        cores = static_cast<double>(ticks->busy - previousCPUTicks_->first) /
                static_cast<double>(ticks->total - previousCPUTicks_->second) * ticks->processors;
    previousCPUTicks_ = std::pair{ticks->busy, ticks->total};
    return cores;
}

std::optional<int64_t> LiveSystemSampler::readDiskFree() {
    return sources_.freeSpace(sources_.homeFolder);
}

SystemSample LiveSystemSampler::sample(bool includeProcesses) {
    std::lock_guard lock(mutex_);
    SystemSample out;
    out.timestamp = sources_.clock->now();
    out.usedCPUCores = readUsedCPUCores();

    std::optional<AttributionSampler::Reading> attribution;
    // Without processes the attribution sampler is not read, so its counters stay as they were.
    if (includeProcesses) attribution = attributionSampler_.read();

    out.memory = memoryReader_.read();
    const auto meminfo = KernelText::read(sources_.procRoot + "/meminfo", meminfoCap);
    if (meminfo) {
        const auto physical = KernelText::kibibyteBytes(*meminfo, "MemTotal");
        const auto available = KernelText::kibibyteBytes(*meminfo, "MemAvailable");
        if (physical && available) out.memoryHeadroomRatio = headroomRatio(*available, *physical);
        const auto total = KernelText::kibibyteBytes(*meminfo, "SwapTotal");
        const auto unused = KernelText::kibibyteBytes(*meminfo, "SwapFree");
        // SwapFree above SwapTotal would wrap the unsigned subtraction, so the field is left
        // absent then.
        if (total && unused && *unused <= *total) out.swapUsedBytes = *total - *unused;
    }

    // The query runs with the mutex held, so freeSpace must not call back into this sampler.
    out.diskFreeBytes = diskCapacity_.value(out.timestamp, [this] { return readDiskFree(); });
    out.thermal = ThermalConditionReader::read(sources_.sysRoot);
    if (attribution) {
        out.processes = attribution->processes;
        if (out.processes.size() > topProcesses) out.processes.resize(topProcesses);
    }
    out.power = PowerEvidenceReader::read(sources_.sysRoot);
    if (attribution) {
        out.samplerCPUCores = attribution->samplerCPUCores;
        out.workloads = std::move(attribution->workloads);
    }
    return out;
}

// The next sample has no processor or swap rates, since both need an earlier reading. Replacing
// the memory reader also restarts its time origin.
void LiveSystemSampler::resetMeasurementWindow() {
    std::lock_guard lock(mutex_);
    memoryReader_ = MemoryEvidenceReader(sources_.procRoot, sources_.sysRoot, sources_.clock);
    diskCapacity_.previous.reset();
    previousCPUTicks_.reset();
    attributionSampler_.resetCounters();
}

} // namespace pv
