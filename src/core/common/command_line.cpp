/*
 * Composes the texts about the program's command line and decides what a windowed launch should do
 * with its arguments. The functions only return text or a decision; they print nothing and share
 * no state. windowRoad() walks the arguments from left to right until one settles the outcome, and
 * an argument it refuses can be worded by refusedArgumentText(), which passes it through quoted()
 * and shownArgument() before it joins the error line.
 */
#include "common/command_line.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace pv {
namespace {

// The toolkit's own options (QCoreApplication, QGuiApplication, QApplication and the X11 platform), written
// with one dash; the toolkit takes each with two dashes as well.
constexpr std::array<std::string_view, 16> toolkitOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
    "-qwindowtitle", "-geometry", "-icon", "-title", "-name", "-display", "-visual", "-session", "-style",
    "-stylesheet"};
constexpr std::array<std::string_view, 6> toolkitSwitches = {"-reverse", "-testability", "-widgetcount",
                                                             "-nograb", "-dograb", "-sync"};
// Options the toolkit takes joined to their value.
constexpr std::array<std::string_view, 3> toolkitJoinedPrefixes = {"-style=", "-stylesheet=", "-qmljsdebugger="};

template <std::size_t N> bool listed(const std::array<std::string_view, N>& list, std::string_view option) {
    return std::find(list.begin(), list.end(), option) != list.end();
}

// "--x" is read as "-x", as the toolkit reads it.
std::string_view singleDash(std::string_view argument) {
    // Drops one dash only: "--style" becomes "-style", while "---style" becomes "--style" and
    // matches no entry in the lists.
    return argument.starts_with("--") ? argument.substr(1) : argument;
}

// Counts bytes of the argument, not characters shown: 120 bytes that all need escaping come out as
// 480 characters, plus the dots.
constexpr std::size_t shownArgumentLimit = 120;

} // namespace

std::string CommandLine::usage(std::span<const std::string_view> agents) {
    std::string agentList;
    for (const std::string_view agent : agents) {
        if (!agentList.empty()) agentList += ", ";
        agentList += agent;
    }
    return "Usage:\n"
           "  pulsevorix                          the windowed application (a second launch brings the first "
           "forward)\n"
           "  pulsevorix --capture-diagnostic <3..120 seconds> <new output.json> [--pid <same-user PID> ...; up "
           "to 16]\n"
           "                                      record this computer without a window and write the capture\n"
           "  pulsevorix --capture-diagnostic --help\n"
           "                                      the capture's own usage\n"
           "  pulsevorix --agent-hook <Agent>     post a coding agent's status, its event as JSON on standard "
           "input\n"
           "                                      (" +
           agentList +
           ")\n"
           "  pulsevorix --check-ui-resources     \"PulseVorix UI resources loaded\" when the kit's fonts register\n"
           "  pulsevorix --check-app-startup      \"PulseVorix app startup verified\" once the main window has "
           "shown\n"
           "  pulsevorix --help, -h               this text\n"
           "  pulsevorix --version                the version\n"
           "The windowed application also takes the toolkit's own options (-platform, -style, ...).\n";
}

std::string CommandLine::versionText(std::string_view version) { return "PulseVorix " + std::string(version) + "\n"; }

std::string CommandLine::shownArgument(std::string_view argument) {
    std::string shown;
    for (const char c : argument.substr(0, shownArgumentLimit)) {
        // Unsigned, so that bytes from 0x80 up compare and print as 128 to 255 even where char is
        // signed. UTF-8 text is escaped byte by byte: the two bytes of "é" show as \xc3\xa9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            // A backslash, an x, two hex digits and the terminating null fill the five bytes
            // exactly.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    if (argument.size() > shownArgumentLimit) shown += "...";
    return shown;
}

std::string CommandLine::quoted(std::string_view argument) { return "'" + shownArgument(argument) + "'"; }

std::string CommandLine::errorLine(std::string_view reason) {
    return "pulsevorix: " + std::string(reason) + "\n";
}

std::string CommandLine::refusedArgumentText(std::string_view argument) {
    // A lone "-" or an empty argument counts as unexpected rather than as an option; the size test
    // also keeps front() off an empty view.
    const bool option = argument.size() > 1 && argument.front() == '-';
    return errorLine((option ? "unknown option " : "unexpected argument ") + quoted(argument)) +
           "Try 'pulsevorix --help' for more information.\n";
}

// The first argument that decides wins: "--help --bogus" gives help, "--bogus --help" refuses
// "--bogus". Reaching the end, or having no arguments, means the window.
CommandLine::Decision CommandLine::windowRoad(std::span<const std::string_view> arguments,
                                              std::span<const std::string_view> programFlags) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == helpFlag || argument == shortHelpFlag) return {Request::help, {}};
        if (argument == versionFlag) return {Request::version, {}};
        // Compared as typed, before the dashes are folded, so a program flag must match its listed
        // spelling exactly.
        if (std::find(programFlags.begin(), programFlags.end(), argument) != programFlags.end()) continue;
        const std::string_view option = singleDash(argument);
        if (listed(toolkitSwitches, option)) continue;
        if (listed(toolkitOptionsWithValue, option)) {
            // In "-title --help" the second word is the title and asks for no help. When the
            // option comes last, the index just passes the end and the loop stops.
            ++i; // its value, whatever it looks like
            continue;
        }
        if (std::any_of(toolkitJoinedPrefixes.begin(), toolkitJoinedPrefixes.end(),
                        [&](std::string_view prefix) { return option.starts_with(prefix); }))
            continue;
        // Hands back the argument as typed, not the folded form, so a message can show the user's
        // own spelling.
        return {Request::unknownOption, argument};
    }
    return {Request::window, {}};
}

} // namespace pv
