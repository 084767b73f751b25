#pragma once

// The windowed side of the program lives in libpulsevorix-app.so, which the executable opens only on the
// roads that need it (the UI resource check, the start-up check, the application itself). The command-line
// roads never load it, so they never load a Qt library. This header is shared by both sides: it names the
// entry points and their C signatures, and holds no Qt.

#include <string_view>

namespace pv {

struct AppLibrary {
    static constexpr std::string_view fileName = "libpulsevorix-app.so";
    // Installed: <prefix>/bin/pulsevorix opens <prefix>/lib/pulsevorix/libpulsevorix-app.so.
    static constexpr std::string_view installedFolder = "../lib/pulsevorix";

    // Answers whether the kit's resources can be found and registered (1) or not (0). Prints nothing.
    static constexpr const char* checkUIResourcesSymbol = "pulsevorix_check_ui_resources";
    using CheckUIResources = int (*)(int argc, char** argv);
    // Runs the windowed application; returns the process's exit status.
    static constexpr const char* runApplicationSymbol = "pulsevorix_run_application";
    using RunApplication = int (*)(int argc, char** argv);

    // Executable side: opens the library (installed folder first, then beside the executable) and
    // returns the entry point. When the library or the symbol cannot be had, writes one line to standard
    // error and ends the process with status 1.
    static void* entry(const char* symbol);

    AppLibrary() = delete;
};

// The headless capture lives in libpulsevorix-capture.so, installed and found like the application
// library. It holds the core the capture needs (processor and memory readers, evidence, diagnosis, the X11
// frontmost-application reader) and no Qt; keeping it out of the executable keeps the agent hook, which
// starts on every event of a coding agent, from mapping any of that.
struct CaptureLibrary {
    static constexpr std::string_view fileName = "libpulsevorix-capture.so";

    // Runs `pulsevorix --capture-diagnostic ...` with the whole command line; returns the exit status.
    static constexpr const char* runCaptureSymbol = "pulsevorix_run_capture";
    using RunCapture = int (*)(int argc, char** argv);

    // As AppLibrary::entry.
    static void* entry(const char* symbol);

    CaptureLibrary() = delete;
};

} // namespace pv
