#include "sampling/memory_evidence_reader.hpp"

#include "common/saturating.hpp"

#include "sampling/kernel_text.hpp"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <limits>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pv {

namespace {

// Today's files are a few KiB; the caps leave room for kernels that add lines.
constexpr std::size_t meminfoCap = 64 * 1024;
constexpr std::size_t vmstatCap = 64 * 1024;
constexpr std::size_t mmStatCap = 1024;
constexpr std::size_t switchCap = 64;
// More zram devices than any real set-up, so a strange tree cannot make a read expensive.
constexpr std::size_t zramDeviceCap = 64;
constexpr std::size_t directoryEntryCap = 4096;

struct Meminfo {
    std::uint64_t free = 0;
    std::uint64_t inactive = 0;
    std::uint64_t unevictable = 0;
    std::uint64_t fileBacked = 0;
    // Present only when zswap is built in.
    std::optional<std::uint64_t> zswap;
    std::optional<std::uint64_t> zswapped;
};

std::optional<Meminfo> parseMeminfo(std::string_view text) {
    // Lines every kernel since 2.6.32 writes; without them the statistics are not what we think they are.
    const auto free = KernelText::kibibyteBytes(text, "MemFree");
    const auto inactive = KernelText::kibibyteBytes(text, "Inactive");
    const auto activeFile = KernelText::kibibyteBytes(text, "Active(file)");
    const auto inactiveFile = KernelText::kibibyteBytes(text, "Inactive(file)");
    const auto unevictable = KernelText::kibibyteBytes(text, "Unevictable");
    if (!free || !inactive || !activeFile || !inactiveFile || !unevictable) return std::nullopt;
    Meminfo m;
    m.free = *free;
    m.inactive = *inactive;
    m.unevictable = *unevictable;
    m.fileBacked = saturatingAdd(*activeFile, *inactiveFile);
    m.zswap = KernelText::kibibyteBytes(text, "Zswap");
    // Since Linux 5.19: what the pool holds before compression.
    m.zswapped = KernelText::kibibyteBytes(text, "Zswapped");
    return m;
}

// The pool when zswap is in use. A kernel with zswap built in reports the pool even while zswap is off (as
// Debian's is by default); then a pool that still holds pages counts, an empty one does not.
std::optional<std::uint64_t> zswapInUse(const Meminfo& meminfo, const std::string& sysRoot) {
    if (!meminfo.zswap) return std::nullopt;
    if (*meminfo.zswap > 0 || meminfo.zswapped.value_or(0) > 0) return meminfo.zswap;
    const auto enabled = KernelText::read(sysRoot + "/module/zswap/parameters/enabled", switchCap);
    if (enabled && (enabled->starts_with('Y') || enabled->starts_with('1'))) return meminfo.zswap;
    return std::nullopt;
}

// Memory the zram devices use for their compressed pages: the third field (mem_used_total, bytes) of each
// device's mm_stat. Only a device with a size is in use (a loaded module leaves an unset zram0 behind); one
// without a readable mm_stat holds nothing we can count. Absent when no device is in use.
std::optional<std::uint64_t> zramBytes(const std::string& sysRoot) {
    const std::string blockDir = sysRoot + "/block";
    DIR* d = ::opendir(blockDir.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> devices;
    std::size_t seen = 0;
    while (const dirent* e = ::readdir(d)) {
        if (++seen > directoryEntryCap) break;
        const std::string_view name = e->d_name;
        if (name.size() > 4 && name.starts_with("zram") &&
            std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            devices.emplace_back(name);
    }
    ::closedir(d);
    std::sort(devices.begin(), devices.end());
    if (devices.size() > zramDeviceCap) devices.resize(zramDeviceCap);

    std::optional<std::uint64_t> total;
    for (const std::string& device : devices) {
        const auto size = KernelText::read(blockDir + "/" + device + "/disksize", switchCap);
        const auto sizeValue = size ? KernelText::unsignedValue(*size) : std::nullopt;
        if (!sizeValue || *sizeValue == 0) continue;
        const auto text = KernelText::read(blockDir + "/" + device + "/mm_stat", mmStatCap);
        if (!text) continue;
        std::string_view rest = *text;
        std::optional<std::uint64_t> field;
        for (int i = 0; i < 3; ++i) {
            const std::size_t start = rest.find_first_not_of(" \t\n");
            if (start == std::string_view::npos) {
                field.reset();
                break;
            }
            rest.remove_prefix(start);
            const std::size_t end = std::min(rest.find_first_of(" \t\n"), rest.size());
            field = KernelText::unsignedValue(rest.substr(0, end));
            if (!field) break;
            rest.remove_prefix(end);
        }
        if (field) total = saturatingAdd(total.value_or(0), *field);
    }
    return total;
}

} // namespace

MemoryEvidenceReader::MemoryEvidenceReader(std::string procRoot, std::string sysRoot,
                                           std::shared_ptr<const Clock> clock)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)), clock_(std::move(clock)),
      origin_(clock_->sinceBoot()) {}

std::optional<MemoryEvidence> MemoryEvidenceReader::read() {
    const auto meminfoText = KernelText::read(procRoot_ + "/meminfo", meminfoCap);
    const std::optional<Meminfo> meminfo = meminfoText ? parseMeminfo(*meminfoText) : std::nullopt;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!meminfo || pageSize <= 0) {
        rates_.previous.reset();
        return std::nullopt;
    }

    std::optional<SwapRateTracker::Counter> counter;
    if (const auto vmstat = KernelText::read(procRoot_ + "/vmstat", vmstatCap)) {
        const auto incoming = KernelText::keyedValue(*vmstat, "pswpin");
        const auto outgoing = KernelText::keyedValue(*vmstat, "pswpout");
        if (incoming && outgoing)
            counter = SwapRateTracker::Counter{.time = clock_->sinceBoot() - origin_,
                                               .pageSize = static_cast<std::uint64_t>(pageSize),
                                               .incoming = *incoming,
                                               .outgoing = *outgoing};
    }
    const auto rates = rates_.update(counter);

    MemoryEvidence evidence;
    evidence.freeBytes = meminfo->free;
    evidence.inactiveBytes = meminfo->inactive;
    evidence.wiredBytes = meminfo->unevictable;
    evidence.fileBackedBytes = meminfo->fileBacked;
    evidence.zswapBytes = zswapInUse(*meminfo, sysRoot_);
    evidence.zramBytes = zramBytes(sysRoot_);
    evidence.compressedBytes = saturatingAdd(evidence.zswapBytes.value_or(0), evidence.zramBytes.value_or(0));
    if (rates) {
        evidence.swapInBytesPerSecond = rates->incoming;
        evidence.swapOutBytesPerSecond = rates->outgoing;
        evidence.rateIntervalSeconds = rates->interval;
    }
    return evidence;
}

} // namespace pv
