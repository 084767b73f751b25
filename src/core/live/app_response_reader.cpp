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

std::optional<bool> AppResponseReader::lastTrust() const {
    const int known = lastTrust_.load();
    if (known == 0) return std::nullopt;
    return known == 2;
}

bool AppResponseReader::askTrust() {
    const bool trusted = sources_.accessibility->trusted();
    lastTrust_.store(trusted ? 2 : 1);
    return trusted;
}

bool AppResponseReader::refreshTrust() {
    // Not behind the reader's lock: a probe may hold it for its whole timeout.
    return askTrust();
}

bool AppResponseReader::canPromptForTrust() {
    return sources_.accessibility->canPromptForTrust();
}

void AppResponseReader::promptForTrust() {
    sources_.accessibility->promptForTrust();
}

Status AppResponseReader::probe(const AppProbeTarget& target, std::optional<double>& milliseconds) {
    auto& accessibility = *sources_.accessibility;
    if (sources_.presence(target.identity) != ProcessPresence::observed) return Status::targetChanged;
    const auto pid = target.identity.pid;
    if (accessibility.setMessagingTimeout(pid, timeoutMilliseconds / 1000) != AccessibilityProbe::success)
        return Status::unsupported;
    const double t0 = sources_.clock->uptime();
    const int result = accessibility.copyRole(pid);
    const double t1 = sources_.clock->uptime();
    // The answer may have come from another process that took over the pid meanwhile.
    if (sources_.presence(target.identity) != ProcessPresence::observed) return Status::targetChanged;
    switch (result) {
    case AccessibilityProbe::success:
        milliseconds = (t1 - t0) * 1000;
        return Status::replied;
    case AccessibilityProbe::apiDisabled:
        return Status::permissionMissing;
    case AccessibilityProbe::cannotComplete:
        return Status::didNotReply;
    default:
        return Status::unsupported;
    }
}

std::optional<AppResponseProbe> AppResponseReader::sample(const std::optional<AppProbeTarget>& target,
                                                          bool enabled) {
    std::lock_guard guard(mutex_);
    if (!cadence_.take(sources_.clock->uptime())) return std::nullopt;

    std::optional<double> milliseconds;
    Status status;
    if (!enabled)
        status = Status::disabled;
    else if (!askTrust())
        status = Status::permissionMissing;
    else if (!target)
        status = Status::targetChanged;
    else
        status = probe(*target, milliseconds);

    const std::string_view app = target ? std::string_view(target->name) : lastUsedApp;
    return AppResponseProbe(sources_.clock->now(), app, target ? target->bundleID : std::nullopt,
                            target ? target->version : std::nullopt, status, milliseconds,
                            timeoutMilliseconds);
}

} // namespace pv
