/*
 * Decides whether a load alert's workload may be quit and by which route, then words the note
 * about the outcome. A refusal ends the matter; otherwise the owner is matched against the
 * desktop's running application to choose between a quit request and signals, each with its own
 * note. No state is kept between calls, so every answer is only as current as the arguments and
 * the live lookups behind it.
 */
#include "actions/load_alert_quit.hpp"

#include "common/display_format.hpp"
#include "process/process_control.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace pv {
namespace {

// A path with its symbolic links resolved as far as it exists; the rest kept in normal form.
std::string resolved(const std::string& path) {
    std::error_code error;
    // The error_code overload reports failure instead of throwing; the fallback tidies the path by
    // its text alone and leaves links unresolved.
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

} // namespace

std::optional<std::string> LoadAlertQuit::refusal(bool performingAction, bool reviewOpen,
                                                  std::string_view name, const LiveProcess& owner) {
    // Checked before the owner, so a protected process still reads as busy while another stop
    // runs.
    if (performingAction || reviewOpen) return std::string(busy);
    if (owner.stopRestriction()) return fmt::format("{}{}", name, protectedSuffix);
    return std::nullopt;
}

bool LoadAlertQuit::asksApplication(bool applicationWorkload, const LiveProcess& owner,
                                    DesktopSession& desktop, PresenceInspector inspect) {
    if (!applicationWorkload || !owner.appPath()) return false;
    // The desktop is asked by bare pid, so the full identity must be confirmed first. Any answer
    // but observed means no request.
    if (inspect(owner.id()) != ProcessPresence::observed) return false;
    const auto application = desktop.runningApplication(owner.id().pid);
    return application && application->bundlePath &&
           resolved(*application->bundlePath) == resolved(*owner.appPath());
}

std::string LoadAlertQuit::requestText(std::string_view name, bool accepted) {
    return accepted ? fmt::format("Asked {} to quit. It may ask you to save first.", name)
                    : fmt::format("Linux did not accept the quit request for {}.", name);
}

std::string LoadAlertQuit::stopText(std::string_view name, std::span<const StopResult> results,
                                    std::size_t stillRunning) {
    const auto sent = static_cast<std::uint64_t>(
        std::count_if(results.begin(), results.end(), [](const StopResult& r) { return r.signalSent; }));
    // With no signal sent, the first result's message speaks for all of them.
    if (sent == 0)
        return fmt::format("{} was not stopped: {}.", name,
                           results.empty() ? std::string(noEligibleProcess) : results.front().message);
    // The total includes processes left out: 3 results with 2 signalled and 1 departed give 2 of
    // 3, then 1 left out.
    std::string text = fmt::format("Stop requested for {} ({} of {})", name, sent,
                                   display::counted(results.size(), "process", "processes"));
    if (const std::size_t left = leftApplication(results).size(); left > 0)
        text += fmt::format("; {} left out, no longer part of the app", left);
    if (stillRunning > 0) text += fmt::format("; {} still running", stillRunning);
    return text + ".";
}

std::vector<ProcessIdentity> LoadAlertQuit::leftApplication(std::span<const StopResult> results) {
    std::vector<ProcessIdentity> out;
    // Recognised by message text, so it must stay equal to the ProcessControl constant.
    for (const StopResult& r : results)
        if (!r.signalSent && r.message == ProcessControl::leftApplication) out.push_back(r.process.id());
    return out;
}

} // namespace pv
