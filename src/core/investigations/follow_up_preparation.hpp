#pragma once

// The rules and texts of the sheet in which the user prepares a follow-up of a marked slow moment: how long
// its two text fields may grow, when the follow-up may start, and how long the window is that the new
// recording will be compared with. The window side holds the fields and calls these.

#include "records/diagnostic_capture.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pv {

struct FollowUpPreparation {
    static constexpr std::string_view title = "Check the same action again";
    static constexpr std::string_view intro =
        "Make one chosen change yourself, then repeat the slow action during this recording. PulseVorix only "
        "measures; it will not stop anything.";
    static constexpr std::string_view taskField =
        "Action to repeat, e.g. switch between Firefox and LibreOffice";
    static constexpr std::string_view changeTitle = "What changed?";
    static constexpr std::string_view detailField = "App/workload or change details (optional)";
    static constexpr std::string_view sameTaskToggle = "I will repeat the same action, app and power mode";
    static constexpr std::string_view cancel = "Cancel";
    static constexpr std::string_view start = "Start follow-up";

    // Each text field holds at most this many user-perceived characters.
    static constexpr std::size_t fieldLimit = 120;

    // The first 120 user-perceived characters of `text` (all of it when shorter): a character made of
    // several code points counts once.
    static std::string_view limited(std::string_view text);
    // The follow-up may start once the user confirms the same action and names it (white space alone names
    // nothing).
    static bool canStart(std::string_view task, bool sameTaskConfirmed);
    // The length of what followed the capture's marker (its whole length without one), in whole seconds,
    // halves away from zero; never below 0.
    static std::int64_t windowSeconds(const DiagnosticCapture& capture);
    // The note under the fields that says how long that window is.
    static std::string windowNote(const DiagnosticCapture& capture);

    FollowUpPreparation() = delete;
};

} // namespace pv
