#pragma once

// The shareable snapshot document "pulsevorix.snapshot.v1": what the machine and every sampled process were
// doing at one moment, without what identifies them. Names, paths, raw process ids, start times and bind
// addresses are left out; processes are known by aliases that hold only within one document. Does no input
// or output and keeps no state.

#include "sampling/live_snapshot.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace pv {

struct SnapshotExport {
    static constexpr std::string_view schema = "pulsevorix.snapshot.v1";
    static constexpr std::string_view aliasPrefix = "process-";
    static constexpr std::string_view privacyText =
        "Process names, executable/project paths, raw PIDs, start times and bind addresses omitted. Aliases "
        "apply only within this snapshot.";
    static constexpr std::string_view limitsText =
        "Resident memory includes shared pages. Private memory (RAM + swap) is a separate estimate. Disk bytes are "
        "cumulative process counters, not throughput. CPU 100% is one logical core. Agent labels identify "
        "local executable metadata, not conversation status. This snapshot does not prove a cause or an "
        "improvement.";
    static constexpr std::string_view memoryLimitsText =
        "Kernel categories overlap. Swap rates describe VM pages, not physical disk throughput.";
    static constexpr std::string_view powerLimitsText =
        "CPU allowances are OS limits, not clock measurements or proof of thermal cause.";
    // The document never carries fan speeds or temperatures.
    static constexpr std::string_view unqualifiedSensorStatus = "unavailable-no-qualified-provider";

    // The document as indented JSON with sorted keys, escaped slashes and ISO-8601 dates. Throws
    // JsonEncodeError only when encoding fails.
    static std::string data(const LiveSnapshot& snapshot, std::uint64_t physicalMemory);
};

} // namespace pv
