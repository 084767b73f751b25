/*
 * Builds, stores and restores responsiveness measurements, and limits how often an app probe may
 * be tried. New values are normalised in the constructors, through `acceptedMilliseconds` for
 * delays, while `fromJson` starts from a default object and assigns fields directly, bypassing
 * that step. A ResponsivenessEvidence carries its probe as a nested, optional object.
 * AppProbeCadence stands apart and keeps just the time of the last accepted attempt.
 */
#include "records/responsiveness_evidence.hpp"

#include "records/incident_evidence.hpp"

#include <algorithm>
#include <cmath>

namespace pv {

std::optional<double> acceptedMilliseconds(std::optional<double> value) {
    // Emptiness is tested first because the later tests dereference the value. 0 and 60000 are
    // both kept; 60000.1 and NaN become empty.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > responsivenessMaximumMilliseconds)
        return std::nullopt;
    return value;
}

// A rejected delay leaves the status untouched, so a probe can be `replied` and yet hold no
// milliseconds. `serviceSilent` is not a parameter: it starts false and has to be set on the
// finished object.
AppResponseProbe::AppResponseProbe(Date date, std::string_view app, std::optional<std::string> bundleID,
                                   std::optional<std::string> version, Status status,
                                   std::optional<double> milliseconds, double timeoutMilliseconds)
    : date(date), app(ForegroundEvidence::clean(app)), bundleID(std::move(bundleID)),
      version(std::move(version)), status(status), milliseconds(acceptedMilliseconds(milliseconds)),
      timeoutMilliseconds(timeoutMilliseconds) {}

Json AppResponseProbe::toJson() const {
    Json j = Json::object();
    json::put(j, "date", date);
    json::put(j, "app", app);
    json::putOptional(j, "bundleID", bundleID);
    json::putOptional(j, "version", version);
    json::put(j, "status", status);
    json::putOptional(j, "milliseconds", milliseconds);
    json::put(j, "timeoutMilliseconds", timeoutMilliseconds);
    if (serviceSilent) json::put(j, "serviceSilent", true);
    return j;
}

AppResponseProbe AppResponseProbe::fromJson(const Json& j) {
    // Stored values are taken as they are: the cleaner and the millisecond rule ran when the probe was made.
    AppResponseProbe p;
    p.date = json::require<Date>(j, "date");
    p.app = json::require<std::string>(j, "app");
    p.bundleID = json::optional<std::string>(j, "bundleID");
    p.version = json::optional<std::string>(j, "version");
    p.status = json::require<Status>(j, "status");
    p.milliseconds = json::optional<double>(j, "milliseconds");
    p.timeoutMilliseconds = json::require<double>(j, "timeoutMilliseconds");
    // A missing key means false, matching `toJson`, which leaves the key out unless the flag is
    // set.
    p.serviceSilent = json::optional<bool>(j, "serviceSilent").value_or(false);
    return p;
}

// Inside the initialisers the names refer to the parameters, not the members, so each member gets
// its normalised argument. A count of -3 is stored as 0, and an out-of-range maximum as empty.
ResponsivenessEvidence::ResponsivenessEvidence(Date windowStartedAt, Date windowEndedAt,
                                               std::int64_t heartbeatCount,
                                               std::optional<double> heartbeatMaximumMilliseconds,
                                               std::int64_t localEventCount,
                                               std::optional<double> localEventMaximumMilliseconds,
                                               std::optional<AppResponseProbe> appProbe)
    : windowStartedAt(windowStartedAt), windowEndedAt(windowEndedAt),
      heartbeatCount(std::max<std::int64_t>(heartbeatCount, 0)),
      heartbeatMaximumMilliseconds(acceptedMilliseconds(heartbeatMaximumMilliseconds)),
      localEventCount(std::max<std::int64_t>(localEventCount, 0)),
      localEventMaximumMilliseconds(acceptedMilliseconds(localEventMaximumMilliseconds)),
      appProbe(std::move(appProbe)) {}

Json ResponsivenessEvidence::toJson() const {
    Json j = Json::object();
    json::put(j, "windowStartedAt", windowStartedAt);
    json::put(j, "windowEndedAt", windowEndedAt);
    json::put(j, "heartbeatCount", heartbeatCount);
    json::putOptional(j, "heartbeatMaximumMilliseconds", heartbeatMaximumMilliseconds);
    json::put(j, "localEventCount", localEventCount);
    json::putOptional(j, "localEventMaximumMilliseconds", localEventMaximumMilliseconds);
    json::putOptional(j, "appProbe", appProbe);
    return j;
}

// Counts are not raised to 0 here, so a stored negative count survives, and code that sums records
// has to cope with it.
ResponsivenessEvidence ResponsivenessEvidence::fromJson(const Json& j) {
    ResponsivenessEvidence e;
    e.windowStartedAt = json::require<Date>(j, "windowStartedAt");
    e.windowEndedAt = json::require<Date>(j, "windowEndedAt");
    e.heartbeatCount = json::require<std::int64_t>(j, "heartbeatCount");
    e.heartbeatMaximumMilliseconds = json::optional<double>(j, "heartbeatMaximumMilliseconds");
    e.localEventCount = json::require<std::int64_t>(j, "localEventCount");
    e.localEventMaximumMilliseconds = json::optional<double>(j, "localEventMaximumMilliseconds");
    e.appProbe = json::optional<AppResponseProbe>(j, "appProbe");
    return e;
}

bool AppProbeCadence::take(double uptimeSeconds) {
    if (!std::isfinite(uptimeSeconds) || uptimeSeconds < 0) return false;
    // The first attempt has nothing to be compared with and passes. After one accepted at 10 s,
    // 14.9 is refused and 15 accepted. A time earlier than the last attempt gives a negative
    // difference and is refused too.
    if (lastAttempt && !(uptimeSeconds - *lastAttempt >= minimumSpacingSeconds)) return false;
    // Recorded just on acceptance; if refusals moved the time as well, a caller asking every
    // second would never get another probe.
    lastAttempt = uptimeSeconds;
    return true;
}

} // namespace pv
