#pragma once

// Domain by domain, whether one capture shows a signal at a fixed rule threshold, shows none, or lacks the
// evidence to decide; with the contributor lines, a conclusion, a next check, the coverage and limitations.
// It never names a cause. A pure function of the capture: no input or output, no state, no clock.

#include "records/diagnostic_capture.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

// One rule's verdict over a capture.
struct CauseAssessment {
    enum class Status { observed, notObserved, insufficient };
    // The rule, one per domain; its stable text is rawValue(ID).
    enum class ID {
        thermal,
        memory,
        paging,
        cpu,
        disk,
        appResponse,
        monitorResponse,
        pressure,
        gpu,
        fans,
        io,
        launches
    };

    ID id = ID::thermal;
    std::string title;
    Status status = Status::insufficient;
    // One sentence built from the counts.
    std::string evidence;
    // What the measurement does not establish.
    std::string limitation;

    bool operator==(const CauseAssessment&) const = default;
};

struct CauseAssessmentStatusTable {
    using S = CauseAssessment::Status;
    static constexpr std::array<std::pair<S, std::string_view>, 3> entries{{
        {S::observed, "Signal observed"},
        {S::notObserved, "Threshold not met"},
        {S::insufficient, "Insufficient evidence"},
    }};
};

// The display text of a status, e.g. "Signal observed".
constexpr std::string_view rawValue(CauseAssessment::Status status) {
    for (const auto& [c, text] : CauseAssessmentStatusTable::entries)
        if (c == status) return text;
    return {};
}

// The status whose display text is exactly `text`; none for any other text.
constexpr std::optional<CauseAssessment::Status> causeAssessmentStatusFromRawValue(std::string_view text) {
    for (const auto& [c, t] : CauseAssessmentStatusTable::entries)
        if (t == text) return c;
    return std::nullopt;
}

struct CauseAssessmentIDTable {
    using I = CauseAssessment::ID;
    static constexpr std::array<std::pair<I, std::string_view>, 12> entries{{
        {I::thermal, "thermal"},
        {I::memory, "memory"},
        {I::paging, "paging"},
        {I::cpu, "cpu"},
        {I::disk, "disk"},
        {I::appResponse, "app_response"},
        {I::monitorResponse, "monitor_response"},
        {I::pressure, "pressure"},
        {I::gpu, "gpu"},
        {I::fans, "fans"},
        {I::io, "io"},
        {I::launches, "launches"},
    }};
};

// The rule's stable identifier text, e.g. "app_response".
constexpr std::string_view rawValue(CauseAssessment::ID id) {
    for (const auto& [c, text] : CauseAssessmentIDTable::entries)
        if (c == id) return text;
    return {};
}

struct RootCauseAnalysis {
    std::string conclusion;
    // Observed first, then insufficient, then not observed; rule order within each status.
    std::vector<CauseAssessment> assessments;
    // What carried the recorded activity: workload families, or process names without incident evidence.
    std::vector<std::string> contributors;
    std::string coverage;
    // The capture's process evidence was limited to selected same-user process ids.
    bool hasSelectedPIDScope = false;
    std::string nextCheck;
    std::string limitations;

    // Total: every capture, empty ones included, yields a complete analysis.
    static RootCauseAnalysis analyze(const DiagnosticCapture& capture);

    // The one-line verdict, derived from the observed assessments and the scope on every read.
    std::string headline() const;

    bool operator==(const RootCauseAnalysis&) const = default;
};

} // namespace pv
