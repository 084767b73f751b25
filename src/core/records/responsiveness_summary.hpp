#pragma once

// What one capture measured of responsiveness: the app probes' replies and missing replies with the 95th
// percentile reply time, and the peaks of this program's own main-thread and input-dispatch delays, with one
// ready-to-show paragraph. Recomputed from the capture whenever needed; never stored.

#include "records/diagnostic_capture.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace pv {

struct ResponsivenessSummary {
    // Orders doubles totally so a set of them stays well formed whatever a record holds: 0 and -0 are one
    // value, and every NaN is one value placed after all numbers.
    struct TimeoutOrder {
        bool operator()(double a, double b) const {
            if (std::isnan(a)) return false;
            if (std::isnan(b)) return true;
            return a < b;
        }
    };

    // Enabled probes: status replied or didNotReply.
    std::int64_t probeCount = 0;
    // replied probes whose milliseconds are present, finite and at least 0.
    std::int64_t replyCount = 0;
    // Enabled probes with status didNotReply.
    std::int64_t noReplyCount = 0;
    // Present only when every enabled probe addressed one application and version and a reply time exists.
    std::optional<double> p95Milliseconds;
    std::set<std::string> bundleIDs;
    std::set<std::string> versions;
    std::set<double, TimeoutOrder> timeouts;
    std::optional<double> monitorPeakMilliseconds;
    std::optional<double> localEventPeakMilliseconds;
    std::int64_t monitorCount = 0;
    std::int64_t eventCount = 0;
    // Window probes with status permissionMissing, unsupported, targetChanged or disabled.
    std::int64_t unavailableProbeCount = 0;
    // Seconds from the earliest to the latest enabled probe; 0 when there is none.
    double probeSpan = 0;
    std::string details;

    // Pure: reads only the capture's window, its samples' timestamps and their responsiveness evidence.
    static ResponsivenessSummary analyze(const DiagnosticCapture& capture);

    bool operator==(const ResponsivenessSummary&) const = default;
};

} // namespace pv
