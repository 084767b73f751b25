#pragma once

#include "knowledge/process_presence.hpp"
#include "platform/desktop_session.hpp"
#include "process/live_process.hpp"
#include "process/process_identity.hpp"
#include "process/stop_result.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The decisions and texts of quitting the workload a load alert holds responsible. The user's pick of the
// alert's action is the request; the live model runs the action and returns one of these texts as the note.
struct LoadAlertQuit {
    // Why the quit cannot run now (another stop or quit runs, a stop review is open, or the workload's
    // owner may not be stopped), or nothing. A refused quit changes nothing.
    static std::optional<std::string> refusal(bool performingAction, bool reviewOpen, std::string_view name,
                                              const LiveProcess& owner);

    using PresenceInspector = ProcessPresence (*)(const ProcessIdentity&);

    // Whether the owner's application is asked to quit (by the owner's process id) rather than the
    // workload's processes signalled: only for an application workload whose owner has an application path,
    // still is the same process instance, is the process of an application the desktop runs, and whose
    // bundle is that application's bundle (both paths compared with their symbolic links resolved), so a
    // reused process id or a restarted application is never asked.
    static bool asksApplication(bool applicationWorkload, const LiveProcess& owner, DesktopSession& desktop,
                                PresenceInspector inspect = &ProcessPresence::inspect);

    // The note after asking an application to quit.
    static std::string requestText(std::string_view name, bool accepted);

    // The note after signalling the workload's processes: how many were signalled, how many were left out
    // because they had left the application by then, and, from the pass taken after the stop, how many of
    // the workload's processes still run.
    static std::string stopText(std::string_view name, std::span<const StopResult> results,
                                std::size_t stillRunning = 0);
    // The processes of the results that were left out for having left the application.
    static std::vector<ProcessIdentity> leftApplication(std::span<const StopResult> results);

    // What the journal notes for an accepted quit request.
    static constexpr std::string_view journalRequest = "Quit request from a load alert";

    static constexpr std::string_view busy = "Another stop is under review. Open PulseVorix to continue.";
    static constexpr std::string_view protectedSuffix = " is protected and was not quit.";
    static constexpr std::string_view noEligibleProcess = "no eligible process";
};

} // namespace pv
