#pragma once

// A plain reading of the samples around a marked slow moment (the whole recording without a marker): what
// was observed, which recorded workload is a candidate contributor, what stays unknown, the next check, a
// search term for the Processes page, and which samples were read. The first of a fixed order of rules
// (thermal, memory pressure, app response, processor load, GPU activity, fallback) that holds writes it.
// Every reading names itself as coincident evidence; none proves a cause.

#include "records/diagnostic_capture.hpp"

#include <optional>
#include <string>

namespace pv {

struct IncidentExplanation {
    // Samples within this many seconds of the marker, either side, are read.
    static constexpr double markerWindowSeconds = 10;

    std::string observed;
    // The candidate contributor, or the sentence that none is established.
    std::string candidate;
    std::string unknown;
    std::string nextCheck;
    // A process-name search term, present only when a workload is named.
    std::optional<std::string> reviewSearch;
    // Which samples were read and how many.
    std::string window;

    // Total: every capture, empty ones included, yields a reading.
    static IncidentExplanation analyze(const DiagnosticCapture& capture);

    // The search term for a workload name: the part before the first " & helpers", then the part of that
    // before the first " · PID".
    static std::string searchTerm(std::string_view workloadName);

    bool operator==(const IncidentExplanation&) const = default;
};

} // namespace pv
