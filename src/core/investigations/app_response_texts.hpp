#pragma once

// The texts of the app-response probe's settings block and of the measured-responsiveness card, and the
// probe's state as the settings block shows it. Linux grants this program no Accessibility trust, so with
// the probe on its state reads "needs Accessibility access" here.

#include <string>
#include <string_view>

namespace pv {

struct AppResponseTexts {
    enum class ProbeState { off, on, needsAccess };

    static ProbeState probeState(bool enabled, bool permissionAvailable);
    static std::string_view stateText(ProbeState state);
    // "App response probe: " followed by the state.
    static std::string title(ProbeState state);
    // The permission button and its caption show only while access is missing with the probe on.
    static bool showsPermissionButton(ProbeState state) { return state == ProbeState::needsAccess; }

    static constexpr std::string_view titlePrefix = "App response probe: ";
    static constexpr std::string_view toggleTitle = "Probe the last-used app's response";
    static constexpr std::string_view whatIsRead =
        "Optional read-only Accessibility request, at most once every five seconds. Only the app name, version, "
        "completion status and timing are retained. No screen content, text or global keystrokes are read.";
    static constexpr std::string_view permissionButton = "allow Accessibility access\u2026";
    static constexpr std::string_view permissionNote =
        "No Linux desktop grants PulseVorix Accessibility access. Recording still works without access; "
        "app-response evidence will be unavailable.";
    static constexpr std::string_view scopeNote =
        "Main-queue and local input dispatch measurements cover PulseVorix only. An app-service reply does not "
        "measure typing-to-display or frame latency.";

    static constexpr std::string_view cardTitle = "Measured responsiveness";
    static constexpr std::string_view cardNote =
        "The app probe measures its Accessibility service. Heartbeat and local-event delay measure PulseVorix's "
        "queue before dispatch. None measures another app's completed interaction or screen presentation. Fast "
        "replies do not rule out your reported slowdown.";

    AppResponseTexts() = delete;
};

} // namespace pv
