// The one executable's entry: the command-line roles are decided before anything of the windowed
// application exists, in a fixed order; the first that applies ends the dispatch.

#include "agents/agent_hook_command.hpp"
#include "capture/diagnostic_capture_options.hpp"
#include "capture/pulse_diagnostic_command.hpp"
#include "common/descriptor_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view checkUIResourcesFlag = "--check-ui-resources";
constexpr std::string_view noWindowedApplication =
    "PulseVorix: the windowed application is not part of this build.\n";

// Error texts go straight to the descriptor as raw bytes, written once, right before the exit.
[[noreturn]] void failWith(std::string_view text, int status) {
    pv::writeAll(STDERR_FILENO, text);
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> all(argv, argv + argc);
    const std::vector<std::string_view> arguments(all.empty() ? all.end() : all.begin() + 1, all.end());

    // Coding agents wait for their hook: it runs before anything else of the application is set up.
    if (!arguments.empty() && arguments.front() == pv::AgentHookCommand::flag) {
        pv::AgentHookCommand::run(arguments, STDIN_FILENO, STDOUT_FILENO);
        return 0;
    }
    if (!arguments.empty() && arguments.front() == pv::DiagnosticCaptureOptions::flag)
        pv::PulseDiagnosticCommand::run(arguments);
    if (pv::DiagnosticCaptureOptions::hasPIDOption(arguments))
        failWith(pv::DiagnosticCaptureOptions::pidOutsideCapture, 2);
    // The resource check looks at the whole line, program path included. It checks the windowed
    // application's resources, which this build does not have.
    if (std::find(all.begin(), all.end(), checkUIResourcesFlag) != all.end())
        failWith(noWindowedApplication, 1);
    failWith(noWindowedApplication, 1);
}
