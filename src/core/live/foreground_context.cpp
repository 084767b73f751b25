/*
 * Remembers the last accepted external application and turns it into a probe target only after
 * checking it again. `accept` writes the application and its pid together, and `probeTarget` reads
 * both without changing them.
 */
#include "live/foreground_context.hpp"

#include <algorithm>

namespace pv {

bool ForegroundContext::accept(const std::optional<FrontmostApplication>& app, std::int32_t ownPID, Date now) {
    // A refusal returns before either member is written, so the earlier application stays
    // remembered with its old observation time and keeps ageing.
    if (!app || !app->pid || *app->pid == ownPID || app->name.empty()) return false;
    lastExternalApp_ = ForegroundEvidence(
        app->name, app->bundleID ? std::optional<std::string_view>(*app->bundleID) : std::nullopt, now);
    lastExternalPID_ = *app->pid;
    return true;
}

std::optional<AppProbeTarget> ForegroundContext::probeTarget(const LiveSnapshot& snapshot, Date now,
                                                             DesktopSession& desktop) const {
    if (!lastExternalPID_ || !lastExternalApp_) return std::nullopt;
    // The bound is strict: an age of 299.9 s passes, exactly 300 s does not.
    if (!(now.since(lastExternalApp_->observedAt) < maximumTargetAge)) return std::nullopt;
    const auto& processes = snapshot.processes();
    const auto candidate = std::ranges::find_if(
        processes, [&](const LiveProcess& process) { return process.id().pid == *lastExternalPID_; });
    if (candidate == processes.end()) return std::nullopt;
    const auto running = desktop.runningApplication(*lastExternalPID_);
    if (!running || running->terminated) return std::nullopt;
    // The pid may by now belong to a different application, so the desktop id recorded at
    // observation has to match too.
    if (running->bundleID != lastExternalApp_->bundleID) return std::nullopt;
    return AppProbeTarget{.identity = candidate->id(),
                          .name = lastExternalApp_->name,
                          .bundleID = lastExternalApp_->bundleID,
                          .version = std::nullopt};
}

} // namespace pv
