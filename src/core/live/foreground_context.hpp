#pragma once

#include "common/date.hpp"
#include "live/app_response_reader.hpp"
#include "platform/desktop_session.hpp"
#include "platform/frontmost_application.hpp"
#include "records/incident_evidence.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstdint>
#include <optional>

namespace pv {

// The last application in front that is not this program, and the app-probe target derived from it. While
// this program itself is in front the previous application is remembered, so the probe keeps asking the
// application the user actually works in.
class ForegroundContext {
public:
    // An application observed this long ago or longer is no target any more.
    static constexpr double maximumTargetAge = 300;

    const std::optional<ForegroundEvidence>& lastExternalApp() const { return lastExternalApp_; }
    const std::optional<std::int32_t>& lastExternalPID() const { return lastExternalPID_; }

    // Takes the application in front as the last external one, unless there is none, it has no name, it is
    // this program (`ownPID`), or it has no process id (it then can be neither told apart from this program
    // nor found in a snapshot). Returns whether it was taken.
    bool accept(const std::optional<FrontmostApplication>& app, std::int32_t ownPID, Date now);

    // The application the probe may ask in this pass: the last external application, observed less than
    // 300 s before `now`, whose pid is in the snapshot and which the desktop still runs under the same
    // desktop id (both absent counts as the same). Linux applications carry no version.
    std::optional<AppProbeTarget> probeTarget(const LiveSnapshot& snapshot, Date now,
                                              DesktopSession& desktop) const;

private:
    std::optional<ForegroundEvidence> lastExternalApp_;
    std::optional<std::int32_t> lastExternalPID_;
};

} // namespace pv
