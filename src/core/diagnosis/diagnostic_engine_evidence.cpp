// The four evidence items every finding carries: lowest memory headroom, highest allocated swap, worst
// thermal state and lowest free disk space over a set of samples.

#include "diagnosis/diagnostic_engine.hpp"

#include "common/display_format.hpp"
#include "diagnosis/reading_checks.hpp"

#include <cmath>

namespace pv {
namespace {

constexpr double healthyHeadroom = 0.15;
// At least 20 GiB free counts as healthy.
constexpr std::int64_t healthyDiskAbove = 21474836479;

// The case name with its first letter upper-case, as the thermal item shows it.
std::string thermalValue(ThermalCondition c) {
    std::string name(enumText(c));
    if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

} // namespace

std::vector<EvidenceItem> DiagnosticEngine::evidenceItems(const std::vector<SystemSample>& samples) {
    std::vector<const SystemSample*> pointers;
    pointers.reserve(samples.size());
    for (const SystemSample& s : samples)
        pointers.push_back(&s);
    return evidenceItems(pointers);
}

std::vector<EvidenceItem> DiagnosticEngine::evidenceItems(const std::vector<const SystemSample*>& samples) {
    std::optional<double> headroom;
    std::optional<std::uint64_t> swap;
    ThermalCondition worst = ThermalCondition::unavailable;
    std::optional<std::int64_t> disk;
    for (const SystemSample* s : samples) {
        if (s->memoryHeadroomRatio) {
            const double r = *s->memoryHeadroomRatio;
            if (diagnosis::validHeadroom(r) && (!headroom || r < *headroom)) headroom = r;
        }
        if (s->swapUsedBytes && (!swap || *s->swapUsedBytes > *swap)) swap = s->swapUsedBytes;
        if (thermalRank(s->thermal) > thermalRank(worst)) worst = s->thermal;
        if (s->diskFreeBytes && (!disk || *s->diskFreeBytes < *disk)) disk = s->diskFreeBytes;
    }

    const std::string unavailable = "Unavailable";
    std::vector<EvidenceItem> items;
    items.reserve(4);
    items.push_back(
        EvidenceItem{"memory", "Memory headroom",
                     headroom ? std::to_string(display::roundedInteger(*headroom * 100)) + "%" : unavailable,
                     headroom && *headroom >= healthyHeadroom, headroom.has_value()});
    // Allocated swap is information only: it is not a paging rate, so any present reading is healthy.
    items.push_back(EvidenceItem{"swap", "Swap allocated · not a paging rate",
                                 swap ? display::byteCount(display::cappedByteCount(*swap)) : unavailable,
                                 swap.has_value(), swap.has_value()});
    items.push_back(EvidenceItem{"thermal", "Thermal state",
                                 worst == ThermalCondition::unavailable ? unavailable : thermalValue(worst),
                                 worst == ThermalCondition::nominal || worst == ThermalCondition::fair,
                                 worst != ThermalCondition::unavailable});
    items.push_back(EvidenceItem{"disk", "Disk free",
                                 disk ? display::byteCount(*disk < 0 ? 0 : *disk) : unavailable,
                                 disk && *disk > healthyDiskAbove, disk.has_value()});
    return items;
}

} // namespace pv
