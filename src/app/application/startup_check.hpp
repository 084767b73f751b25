#pragma once

// "--check-app-startup": the real application starts, and once its main window has shown, this check
// confirms that a visible window with the product's title and content exists, prints the verdict and ends
// the process. It never prints a failure; a failure is status 1 alone.

#include <QString>

namespace pv {

class PulseStartupCheck {
public:
    static constexpr const char* flag = "--check-app-startup";
    static constexpr int delayMs = 300;
    static constexpr std::string_view verified = "PulseVorix app startup verified\n";

    // Whether the full argument list asks for the check; the first call decides for the process.
    static bool enabled(int argc = 0, char** argv = nullptr);
    // Called on every showing of the main window: launches the check once, when it was asked for.
    static void windowAppeared();
    static bool started();

    // The verdict over the application's windows now: 0 when a visible, not minimised top-level window
    // titled `title` with content exists (its layout and drawing are done first), 1 otherwise.
    static int verdict(const QString& title);
};

} // namespace pv
