#pragma once

// The engine's conclusion about one capture: a kind, the verdict with its qualifying sentences, a confidence
// and the evidence table. Results of analysis are never stored and have no JSON form; they are recomputed
// from captures whenever they are needed.

#include "records/finding_confidence.hpp"

#include <string>
#include <vector>

namespace pv {

// What kind of conclusion a finding states.
enum class FindingKind {
    // Recognised development and build tools carried the processor load.
    temporaryBuildLoad,
    // Memory headroom stayed low, or the incident evidence points to memory.
    memoryPressure,
    // The system reported thermal pressure.
    thermalPressure,
    // One process name carried most of the processor load.
    processLoad,
    // Complete evidence and no limiting signal.
    healthy,
    // Too little evidence, or no single cause met its threshold.
    inconclusive,
};

// One line of the evidence table of a finding; `id` is stable within one finding.
struct EvidenceItem {
    std::string id;
    // What was measured, as shown.
    std::string label;
    // The measured value, formatted for display.
    std::string value;
    // The value lies on the healthy side of the engine's threshold.
    bool isHealthy = false;
    // A reading existed; false when the evidence was not available.
    bool isAvailable = false;

    bool operator==(const EvidenceItem&) const = default;
};

struct DiagnosticFinding {
    FindingKind kind = FindingKind::inconclusive;
    // The one-sentence conclusion.
    std::string verdict;
    // The sentence that qualifies the verdict.
    std::string summary;
    std::string nowTitle;
    std::string nowDetail;
    std::string whyTitle;
    // The reasoning, with what the evidence does not establish.
    std::string whyDetail;
    std::string nextTitle;
    std::string nextDetail;
    FindingConfidence confidence = FindingConfidence::low;
    // The evidence table, in display order.
    std::vector<EvidenceItem> evidence;

    bool operator==(const DiagnosticFinding&) const = default;
};

} // namespace pv
