#pragma once

// One timed recording: the unit that is stored, exported and analysed. Reports and comparisons are never
// stored; they are recomputed from captures.

#include "common/date.hpp"
#include "common/json.hpp"
#include "records/follow_up.hpp"
#include "records/incident_evidence.hpp"
#include "records/system_sample.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

// How far the process evidence of a capture reaches.
struct DiagnosticProcessScope {
    enum class Coverage { systemProcessEnumeration, selectedSameUserPIDs };

    // The coverage sentences the command-line capture states with each kind of coverage.
    static constexpr std::string_view systemProcessEnumerationStatement =
        "System metrics are system-wide. Process evidence comes from the system process enumeration and may "
        "omit inaccessible processes.";
    static constexpr std::string_view selectedSameUserPIDsStatement =
        "System metrics are system-wide. Process evidence is limited to the explicitly selected same-user "
        "PIDs; all other processes are unobserved. This is not whole-machine process coverage.";

    Coverage coverage = Coverage::systemProcessEnumeration;
    // Present only with selectedSameUserPIDs.
    std::optional<std::int64_t> selectedPIDCount{};
    // Sum over all passes of the processes read in each pass.
    std::int64_t readableProcessSamples = 0;
    // Sum over all passes of the processes that could not be read.
    std::int64_t unavailableProcessSamples = 0;
    std::string statement{};

    bool operator==(const DiagnosticProcessScope&) const = default;
    Json toJson() const;
    static DiagnosticProcessScope fromJson(const Json& object);
};

template <> struct JsonEnumTable<DiagnosticProcessScope::Coverage> {
    using C = DiagnosticProcessScope::Coverage;
    static constexpr std::array entries{
        std::pair{C::systemProcessEnumeration, std::string_view("systemProcessEnumeration")},
        std::pair{C::selectedSameUserPIDs, std::string_view("selectedSameUserPIDs")},
    };
};

struct DiagnosticCapture {
    Date startedAt{};
    Date endedAt{};
    // In the order taken.
    std::vector<SystemSample> samples{};
    // True only for built-in example captures; the stores refuse them.
    bool isFixture = false;
    std::optional<IncidentMarker> marker{};
    std::optional<FollowUpEvidence> followUp{};
    std::optional<DiagnosticProcessScope> processScope{};

    // endedAt - startedAt in seconds; 0 when negative or not a number.
    double duration() const;

    // When the run itself began. A capture for a marked moment starts with evidence buffered before its
    // mark, and two such runs made soon after launch both reach back to the same first sample; the run
    // began at its mark.
    Date runStart() const;
    // Both are one recorded run: the same start and the same end (the end tells apart two marked runs
    // whose evidence starts alike).
    bool sameRun(const DiagnosticCapture& other) const;

    // A copy with `followUp` set, the marker kept and the process scope dropped.
    DiagnosticCapture withFollowUp(std::optional<FollowUpEvidence> followUp) const;

    bool operator==(const DiagnosticCapture&) const = default;
    Json toJson() const;
    static DiagnosticCapture fromJson(const Json& object);
};

} // namespace pv
