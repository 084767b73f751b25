/*
 * Times one accessibility question to the target application and turns the outcome into a record.
 * A call to sample books the cadence, asks for trust, then lets probe set the request timeout and
 * time the role question between two presence checks. Two locks split the work: one spans a whole
 * enabled attempt, the other guards the cadence and the last trust answer for moments only. A
 * refused cadence yields no record, while a disabled or failed attempt still yields one with its
 * status.
 */
#include "live/app_response_reader.hpp"

#include "live/atspi_accessibility.hpp"

namespace pv {

using Status = AppResponseProbe::Status;

AppResponseReader::Sources AppResponseReader::systemSources() {
    return Sources{.accessibility = std::make_shared<AtspiAccessibility>(),
                   .presence = &ProcessPresence::inspect,
                   .clock = Clock::system()};
}

AppResponseReader::AppResponseReader(Sources sources) : sources_(std::move(sources)) {}

std::optional<AccessibilityTrust> AppResponseReader::lastTrust() const {
    std::lock_guard guard(state_);
    return lastTrust_;
}

AccessibilityTrust AppResponseReader::askTrust() {
    AccessibilityTrust trust = sources_.accessibility->trust();
    // Locked only after the service has answered, so lastTrust never waits on the bus. When a
    // refresh and a probe overlap, the one that stores last wins.
    std::lock_guard guard(state_);
    lastTrust_ = trust;
    return trust;
}

AccessibilityTrust AppResponseReader::refreshTrust() {
    // Not behind the probing lock: a probe may hold it for its whole timeout.
    return askTrust();
}

bool AppResponseReader::canPromptForTrust() {
    return sources_.accessibility->canPromptForTrust();
}

void AppResponseReader::promptForTrust() {
    sources_.accessibility->promptForTrust();
}

// Fills milliseconds only when the application replied; on the other outcomes it stays empty. Sets
// serviceSilent when the service rather than the application failed to answer, since both cases
// return unsupported.
Status AppResponseReader::probe(const AppProbeTarget& target, std::optional<double>& milliseconds,
                                bool& serviceSilent) {
    auto& accessibility = *sources_.accessibility;
    if (sources_.presence(target.identity) != ProcessPresence::observed) return Status::targetChanged;
    const auto pid = target.identity.pid;
    // The constant is a double, so 250 / 1000 gives 0.25 seconds rather than 0.
    const int timeoutResult = accessibility.setMessagingTimeout(pid, timeoutMilliseconds / 1000);
    if (timeoutResult != AccessibilityProbe::success) {
        serviceSilent = timeoutResult == AccessibilityProbe::serviceSilent;
        return Status::unsupported;
    }
    // The clock starts after the timeout call, so time spent there does not count as the
    // application's answer time.
    const double t0 = sources_.clock->uptime();
    const int result = accessibility.copyRole(pid);
    const double t1 = sources_.clock->uptime();
    // The answer may have come from another process that took over the pid meanwhile.
    if (sources_.presence(target.identity) != ProcessPresence::observed) return Status::targetChanged;
    switch (result) {
    case AccessibilityProbe::success:
        // Uptime is in seconds: 12.50 to 12.54 gives about 40 ms.
        milliseconds = (t1 - t0) * 1000;
        return Status::replied;
    case AccessibilityProbe::apiDisabled:
        return Status::permissionMissing;
    case AccessibilityProbe::cannotComplete:
        return Status::didNotReply;
    case AccessibilityProbe::serviceSilent:
        // Not the application's missing reply: the bus between us did not carry the question.
        serviceSilent = true;
        return Status::unsupported;
    default:
        return Status::unsupported;
    }
}

std::optional<AppResponseProbe> AppResponseReader::sample(const std::optional<AppProbeTarget>& target,
                                                          bool enabled) {
    {
        // This block must end before askTrust runs, because that locks state_ again and the mutex
        // is not recursive.
        std::lock_guard guard(state_);
        if (!cadence_.take(sources_.clock->uptime())) return std::nullopt;
    }

    std::optional<double> milliseconds;
    bool serviceSilent = false;
    Status status = Status::disabled;
    if (enabled) {
        std::lock_guard attempt(probing_);
        const AccessibilityTrust trust = askTrust();
        if (trust.state == AccessibilityTrust::State::off)
            status = Status::permissionMissing;
        else if (trust.state == AccessibilityTrust::State::unavailable) {
            status = Status::unsupported;
            serviceSilent = true;
        } else if (!target)
            status = Status::targetChanged;
        else
            status = probe(*target, milliseconds, serviceSilent);
    }

    const std::string_view app = target ? std::string_view(target->name) : lastUsedApp;
    AppResponseProbe record(sources_.clock->now(), app, target ? target->bundleID : std::nullopt,
                            target ? target->version : std::nullopt, status, milliseconds, timeoutMilliseconds);
    record.serviceSilent = serviceSilent;
    return record;
}

} // namespace pv
