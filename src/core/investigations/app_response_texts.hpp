#pragma once

// The texts of the app-response probe's settings block and of the measured-responsiveness card, and the
// probe's state as the settings block shows it. On Linux the probe asks over the desktop's accessibility bus
// (AT-SPI), which needs no grant but only answers while the desktop's accessibility support is on.

#include <string>
#include <string_view>

namespace pv {

struct AppResponseTexts {
    // `unavailable`: on, but the desktop's accessibility service did not answer or could not be reached
    // safely, which no setting of the user's would change.
    enum class ProbeState { off, on, needsAccess, unavailable };

    // `serviceAnswered` false: the service gave no answer on trust (rather than "off").
    static ProbeState probeState(bool enabled, bool permissionAvailable, bool serviceAnswered = true);
    // The accessibility-off note shows only with the state known, and only when the service said "off".
    static bool showsAccessibilityOff(bool known, bool permissionAvailable, bool serviceAnswered = true) {
        return known && !permissionAvailable && serviceAnswered;
    }
    // What the service's answer says beyond on and off: why it is not available (`unavailable` true), or what
    // limits it; empty when there is nothing to say.
    static std::string serviceNote(bool unavailable, std::string_view reason);
    static std::string_view stateText(ProbeState state);
    // "App response probe: " followed by the state.
    static std::string title(ProbeState state);
    // The permission button and its caption show only while access is missing with the probe on.
    static bool showsPermissionButton(ProbeState state) { return state == ProbeState::needsAccess; }

    static constexpr std::string_view titlePrefix = "App response probe: ";
    static constexpr std::string_view toggleTitle = "Probe the last-used app's response";
    // Shown above the switch whenever the desktop's accessibility support is known to be off, switch on or off.
    static constexpr std::string_view accessibilityOffNote =
        "The desktop's accessibility support is off, so no app can be asked. It is turned on in the desktop's "
        "accessibility settings; on GNOME: gsettings set org.gnome.desktop.interface toolkit-accessibility true";
    static constexpr std::string_view whatIsRead =
        "Optional read-only accessibility question to the app (its role, over the desktop's accessibility bus), "
        "at most once every five seconds. Only the app name, desktop id, completion status and timing are "
        "retained. No screen content, text or global keystrokes are read.";
    static constexpr std::string_view unavailablePrefix = "The desktop's accessibility service is not available: ";
    static constexpr std::string_view unavailableSuffix = ". No app can be asked; recording still works.";
    static constexpr std::string_view limitPrefix = "The desktop's accessibility service is limited: ";
    static constexpr std::string_view permissionButton = "turn on accessibility support\u2026";
    static constexpr std::string_view permissionNote =
        "Linux has no prompt for this; the desktop's own setting turns it on. Recording still works without it; "
        "app-response evidence will be unavailable.";
    static constexpr std::string_view scopeNote =
        "Main-queue and local input dispatch measurements cover PulseVorix only. An app-service reply does not "
        "measure typing-to-display or frame latency.";

    static constexpr std::string_view cardTitle = "Measured responsiveness";
    static constexpr std::string_view cardNote =
        "The app probe measures the app's reply to a read-only accessibility question. Heartbeat and local-event delay measure PulseVorix's "
        "queue before dispatch. None measures another app's completed interaction or screen presentation. Fast "
        "replies do not rule out your reported slowdown.";

    AppResponseTexts() = delete;
};

} // namespace pv
