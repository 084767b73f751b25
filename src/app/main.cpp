// The one executable's entry: the command-line roles are decided before anything of the windowed
// application exists, in a fixed order; the first that applies ends the dispatch.

#include "agents/agent_hook_command.hpp"
#include "app_library.hpp"
#include "capture/diagnostic_capture_options.hpp"
#include "common/command_line.hpp"
#include "common/descriptor_io.hpp"
#include "graphical_session.hpp"
#include "process/agent_identity.hpp"
#include "shared_icu_data.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view checkUIResourcesFlag = "--check-ui-resources";
constexpr const char* uiResourcesLoaded = "PulseVorix UI resources loaded";
constexpr std::string_view uiResourcesMissing = "PulseVorix UI resources missing or invalid\n";
constexpr std::string_view checkAppStartupFlag = "--check-app-startup";

// Error texts go straight to the descriptor as raw bytes, written once, right before the exit.
[[noreturn]] void failWith(std::string_view text, int status) {
    pv::writeAll(STDERR_FILENO, text);
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv) {
#ifdef PV_SHARED_ICU_DATA
    const auto icuProblem = pv::SharedICUData::use();
#endif
    const std::vector<std::string_view> all(argv, argv + argc);
    const std::vector<std::string_view> arguments(all.empty() ? all.end() : all.begin() + 1, all.end());

    // Coding agents wait for their hook: it runs before anything else of the application is set up. It
    // never fails loudly, so it says nothing of missing ICU data either: it works by code point then.
    if (!arguments.empty() && arguments.front() == pv::AgentHookCommand::flag) {
        pv::AgentHookCommand::run(arguments, STDIN_FILENO, STDOUT_FILENO);
        return 0;
    }
#ifdef PV_SHARED_ICU_DATA
    // Every other road may say it, once, before its own output.
    if (icuProblem) pv::writeAll(STDERR_FILENO, *icuProblem);
#endif
    // Like every command-line road, the capture ends the process at once with its status, without
    // running static destructors.
    if (!arguments.empty() && arguments.front() == pv::DiagnosticCaptureOptions::flag) {
        const auto capture = reinterpret_cast<pv::CaptureLibrary::RunCapture>(
            pv::CaptureLibrary::entry(pv::CaptureLibrary::runCaptureSymbol));
        std::_Exit(capture(argc, argv));
    }
    if (pv::DiagnosticCaptureOptions::hasPIDOption(arguments))
        failWith(pv::DiagnosticCaptureOptions::pidOutsideCapture, 2);
    // Only from here on is the application library (and with it Qt) loaded.
    // The resource check looks at the whole line, program path included. Like the window, it takes the
    // toolkit's options and nothing else but the program's own road words that, later on the line, fall
    // through to it (a hook or capture word that is not first); help, the version and a mistyped word are
    // answered here, before anything of the window is loaded.
    const bool resourceCheck = std::find(all.begin(), all.end(), checkUIResourcesFlag) != all.end();
    const std::string_view windowFlags[] = {checkAppStartupFlag, pv::CommandLine::previewFixtureFlag};
    const std::string_view checkFlags[] = {checkUIResourcesFlag, pv::AgentHookCommand::flag,
                                           pv::DiagnosticCaptureOptions::flag};
    const auto decision = resourceCheck ? pv::CommandLine::windowRoad(arguments, checkFlags)
                                        : pv::CommandLine::windowRoad(arguments, windowFlags);
    switch (decision.request) {
    case pv::CommandLine::Request::help:
        pv::writeAll(STDOUT_FILENO, pv::CommandLine::usage(pv::AgentIdentity::supportedNames));
        std::_Exit(0);
    case pv::CommandLine::Request::version:
        pv::writeAll(STDOUT_FILENO, pv::CommandLine::versionText(PULSEVORIX_VERSION));
        std::_Exit(0);
    case pv::CommandLine::Request::unknownOption:
        failWith(pv::CommandLine::refusedArgumentText(decision.argument), 2);
    case pv::CommandLine::Request::window:
        break;
    }
    if (resourceCheck) {
        const auto check = reinterpret_cast<pv::AppLibrary::CheckUIResources>(
            pv::AppLibrary::entry(pv::AppLibrary::checkUIResourcesSymbol));
        if (!check(argc, argv)) failWith(uiResourcesMissing, 1);
        std::puts(uiResourcesLoaded);
        return 0;
    }
    // The window needs a display; without one Qt would abort with a core dump. The start-up self-check with
    // no display set at all runs on the offscreen platform, which needs none.
    const auto session = pv::GraphicalSession::Environment::ofProcess();
    const bool offscreenCheck = std::find(all.begin(), all.end(), checkAppStartupFlag) != all.end() &&
                                !session.platform && !session.display && !session.waylandDisplay;
    if (!offscreenCheck && !pv::GraphicalSession::reachable(session, pv::GraphicalSession::systemProbes()))
        failWith(pv::GraphicalSession::missingText, 1);
    const auto run = reinterpret_cast<pv::AppLibrary::RunApplication>(
        pv::AppLibrary::entry(pv::AppLibrary::runApplicationSymbol));
    return run(argc, argv);
}
