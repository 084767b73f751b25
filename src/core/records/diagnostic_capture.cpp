/*
 * Codes captures and their process scope as JSON and answers small questions about a capture's
 * time window. Each field uses the same key in both directions, so a key changed in toJson has to
 * change in fromJson too, or captures already stored no longer read back. Samples, marker and
 * follow-up are coded by their own types. FollowUpBaseline relies on runStart to decide which
 * samples of a capture it keeps.
 */
#include "records/diagnostic_capture.hpp"

#include <cmath>

namespace pv {

Json DiagnosticProcessScope::toJson() const {
    Json j = Json::object();
    json::put(j, "coverage", coverage);
    json::putOptional(j, "selectedPIDCount", selectedPIDCount);
    json::put(j, "readableProcessSamples", readableProcessSamples);
    json::put(j, "unavailableProcessSamples", unavailableProcessSamples);
    json::put(j, "statement", statement);
    return j;
}

DiagnosticProcessScope DiagnosticProcessScope::fromJson(const Json& j) {
    // Designated initializers must follow the declaration order of the struct, so a new field
    // takes the same place here as there.
    return DiagnosticProcessScope{
        .coverage = json::require<Coverage>(j, "coverage"),
        .selectedPIDCount = json::optional<std::int64_t>(j, "selectedPIDCount"),
        .readableProcessSamples = json::require<std::int64_t>(j, "readableProcessSamples"),
        .unavailableProcessSamples = json::require<std::int64_t>(j, "unavailableProcessSamples"),
        .statement = json::require<std::string>(j, "statement"),
    };
}

double DiagnosticCapture::duration() const {
    const double seconds = endedAt.since(startedAt);
    // The test is written as >= 0 because a NaN fails it and gives 0 as well; turned round to
    // "seconds < 0 ? 0 : seconds" it would let NaN through.
    return seconds >= 0 ? seconds : 0;
}

Date DiagnosticCapture::runStart() const {
    // Only a mark strictly later than the start moves it: a start at 100 with a mark at 130 gives
    // 130, while a mark at 90, or none, leaves 100.
    return marker && marker->date > startedAt ? marker->date : startedAt;
}

bool DiagnosticCapture::sameRun(const DiagnosticCapture& other) const {
    // Samples, marker, follow-up and scope are left out, so a copy made by withFollowUp still
    // counts as the same run.
    return startedAt == other.startedAt && endedAt == other.endedAt;
}

DiagnosticCapture DiagnosticCapture::withFollowUp(std::optional<FollowUpEvidence> evidence) const {
    DiagnosticCapture copy = *this;
    // Replaces a follow-up that was already there; passing nullopt removes it.
    copy.followUp = std::move(evidence);
    copy.processScope = std::nullopt;
    return copy;
}

Json DiagnosticCapture::toJson() const {
    Json j = Json::object();
    json::put(j, "startedAt", startedAt);
    json::put(j, "endedAt", endedAt);
    json::put(j, "samples", samples);
    json::put(j, "isFixture", isFixture);
    json::putOptional(j, "marker", marker);
    json::putOptional(j, "followUp", followUp);
    json::putOptional(j, "processScope", processScope);
    return j;
}

DiagnosticCapture DiagnosticCapture::fromJson(const Json& j) {
    return DiagnosticCapture{
        .startedAt = json::require<Date>(j, "startedAt"),
        .endedAt = json::require<Date>(j, "endedAt"),
        .samples = json::require<std::vector<SystemSample>>(j, "samples"),
        .isFixture = json::require<bool>(j, "isFixture"),
        .marker = json::optional<IncidentMarker>(j, "marker"),
        .followUp = json::optional<FollowUpEvidence>(j, "followUp"),
        .processScope = json::optional<DiagnosticProcessScope>(j, "processScope"),
    };
}

} // namespace pv
