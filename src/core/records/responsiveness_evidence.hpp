#pragma once

// Responsiveness measured during one measurement window: how late this program's own main-thread heartbeat
// and local input events ran, and at most one read-only request to the application last used (the app
// probe). Never any input contents: only counts, delays and the probed application's name, identifier and
// version.

#include "common/date.hpp"
#include "common/json.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pv {

// Millisecond delays outside 0...60000 (or not finite) are no measurement and are kept empty, never as 0.
inline constexpr double responsivenessMaximumMilliseconds = 60000;

// `value` when present, finite and within 0...60000 inclusive; else empty.
std::optional<double> acceptedMilliseconds(std::optional<double> value);

// The result of one app probe.
struct AppResponseProbe {
    // How the probe ended. replied and didNotReply are probes really sent ("enabled"); the rest are
    // unavailable probes.
    enum class Status { replied, didNotReply, permissionMissing, unsupported, targetChanged, disabled };

    Date date{};
    // Display name of the probed application, cleaned.
    std::string app{};
    std::optional<std::string> bundleID{};
    std::optional<std::string> version{};
    Status status = Status::disabled;
    // Round trip in milliseconds; present only when the constructor accepted it.
    std::optional<double> milliseconds{};
    // The request timeout that applied (the reader always passes 250).
    double timeoutMilliseconds = 0;
    // An unsupported probe that was not the application's doing: the desktop's accessibility service (its
    // launcher or its bus) did not answer. Stored only when set, so older files read as before and older
    // readers skip it.
    bool serviceSilent = false;

    AppResponseProbe() = default;
    // Cleans `app`; keeps `milliseconds` only when finite and within 0...60000 whatever the status.
    AppResponseProbe(Date date, std::string_view app, std::optional<std::string> bundleID,
                     std::optional<std::string> version, Status status, std::optional<double> milliseconds,
                     double timeoutMilliseconds);

    bool operator==(const AppResponseProbe&) const = default;
    Json toJson() const;
    static AppResponseProbe fromJson(const Json& object);
};

template <> struct JsonEnumTable<AppResponseProbe::Status> {
    using S = AppResponseProbe::Status;
    static constexpr std::array entries{
        std::pair{S::replied, std::string_view("replied")},
        std::pair{S::didNotReply, std::string_view("didNotReply")},
        std::pair{S::permissionMissing, std::string_view("permissionMissing")},
        std::pair{S::unsupported, std::string_view("unsupported")},
        std::pair{S::targetChanged, std::string_view("targetChanged")},
        std::pair{S::disabled, std::string_view("disabled")},
    };
};

// One measurement window of the heartbeat and local input-event delays.
struct ResponsivenessEvidence {
    Date windowStartedAt{};
    Date windowEndedAt{};
    // Heartbeats completed in the window, at least 0.
    std::int64_t heartbeatCount = 0;
    std::optional<double> heartbeatMaximumMilliseconds{};
    // Local input events whose dispatch delay was measured, at least 0.
    std::int64_t localEventCount = 0;
    std::optional<double> localEventMaximumMilliseconds{};
    std::optional<AppResponseProbe> appProbe{};

    ResponsivenessEvidence() = default;
    // Negative counts become 0; maxima are kept only when finite and within 0...60000; dates and the probe
    // are kept as given.
    ResponsivenessEvidence(Date windowStartedAt, Date windowEndedAt, std::int64_t heartbeatCount,
                           std::optional<double> heartbeatMaximumMilliseconds, std::int64_t localEventCount,
                           std::optional<double> localEventMaximumMilliseconds,
                           std::optional<AppResponseProbe> appProbe);

    bool operator==(const ResponsivenessEvidence&) const = default;
    Json toJson() const;
    static ResponsivenessEvidence fromJson(const Json& object);
};

// Spacing of app probes: at most one attempt per 5 s of system uptime, counted from the last accepted one.
class AppProbeCadence {
public:
    static constexpr double minimumSpacingSeconds = 5;

    // Whether a probe may be attempted at `uptimeSeconds`; records the time when it may. A time that is not
    // finite, negative, or less than 5 s after the last accepted attempt is refused and changes nothing.
    bool take(double uptimeSeconds);

private:
    std::optional<double> lastAttempt{};
};

} // namespace pv
