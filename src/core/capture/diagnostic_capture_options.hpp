#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The command line of the headless capture mode:
//   --capture-diagnostic <3..120 seconds> <new output.json> [--pid <id> ...]
struct DiagnosticCaptureOptions {
    static constexpr std::string_view flag = "--capture-diagnostic";
    static constexpr double minimumDuration = 3;
    static constexpr double maximumDuration = 120;
    static constexpr std::size_t maximumSelectedPIDs = 16;

    static constexpr std::string_view usage =
        "Usage: --capture-diagnostic <3..120 seconds> <new output.json> [--pid <same-user PID> ...; up to "
        "16]\n"
        "Selected-PID mode samples only those same-user PIDs; other processes are unobserved, so it does not "
        "establish whole-machine process coverage. System metrics remain system-wide.\n";
    static constexpr std::string_view outputExists = "Output already exists; choose a new path.\n";
    static constexpr std::string_view pidOutsideCapture =
        "--pid is supported only with --capture-diagnostic.\n";

    double duration = 0;
    std::string outputPath;
    std::optional<std::vector<std::int32_t>> selectedSameUserPIDs;

    bool operator==(const DiagnosticCaptureOptions&) const = default;

    // The options, or nothing when the arguments (without the program name) do not follow the grammar.
    static std::optional<DiagnosticCaptureOptions> parse(std::span<const std::string_view> arguments);
    // The same, or the reason for refusing them, one phrase naming the first argument that breaks the
    // grammar ("the duration '2' is outside 3..120 seconds").
    static std::expected<DiagnosticCaptureOptions, std::string>
    read(std::span<const std::string_view> arguments);

    // True when any argument is "--pid" or begins with "--pid=".
    static bool hasPIDOption(std::span<const std::string_view> arguments);

    // True for exactly "--capture-diagnostic" "--help".
    static bool isHelpRequest(std::span<const std::string_view> arguments);
};

} // namespace pv
