#pragma once

// The windowed road's command line: what `pulsevorix` does with the arguments that no command-line road took
// (the agent hook, the capture and the checks are decided before). Asking for help or the version, or an
// option nobody knows, is answered on the terminal at once: no window opens and no display is needed. What
// is left is handed to the application, whose toolkit reads its own options (-platform, -style, ...).

#include <span>
#include <string>
#include <string_view>

namespace pv {

struct CommandLine {
    static constexpr std::string_view helpFlag = "--help";
    static constexpr std::string_view shortHelpFlag = "-h";
    static constexpr std::string_view versionFlag = "--version";
    // Opens the diagnosis page on its built-in preview report, for screenshots of it.
    static constexpr std::string_view previewFixtureFlag = "--preview-fixture";

    // The roads, one a line, as the user types them. `agents` are the names --agent-hook takes.
    static std::string usage(std::span<const std::string_view> agents);
    // "PulseVorix <version>", one line.
    static std::string versionText(std::string_view version);
    // The refusal of an argument nobody takes, GNU style: one line naming it ("unknown option" for a word
    // that begins with a dash, "unexpected argument" for any other), then where the options are listed.
    static std::string refusedArgumentText(std::string_view argument);
    // "pulsevorix: <reason>", one line.
    static std::string errorLine(std::string_view reason);
    // An argument as a terminal line may show it: its first 120 bytes, every byte outside printable ASCII
    // written "\xNN" (so no escape sequence, direction override or bell reaches the terminal), and "..."
    // after a longer one.
    static std::string shownArgument(std::string_view argument);
    // The same in single quotes, as a message names it.
    static std::string quoted(std::string_view argument);

    enum class Request { window, help, version, unknownOption };
    struct Decision {
        Request request = Request::window;
        std::string_view argument; // the unknown one
        bool operator==(const Decision&) const = default;
    };

    // Reads the arguments (without the program name) from the left; the first that is help, the version or
    // unknown decides. `programFlags` are the flags of the program's own that may stand anywhere on the
    // windowed road. The toolkit's options, single or double dash, are known, and those that take a value
    // take the next argument with them.
    static Decision windowRoad(std::span<const std::string_view> arguments,
                               std::span<const std::string_view> programFlags);

    CommandLine() = delete;
};

} // namespace pv
