/*
 * Turns one process into the texts of its table row, its icon monogram and its context menu.
 * Nothing is kept between calls: each text is derived from the process and the arguments, such as
 * the row's clock, the page or the search. Name-based texts go through displayName, and the cell
 * texts have matching label functions that must describe the same state. The menu decides which
 * actions are offered and enabled, and clipboardText later supplies the content for those that
 * copy.
 */
#include "live/process_row_texts.hpp"

#include "common/date_text.hpp"
#include "common/text.hpp"
#include "common/display_format.hpp"
#include "knowledge/process_understanding_texts.hpp"
#include "live/process_sort.hpp"
#include "live/process_time_texts.hpp"


#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace pv {

namespace {

constexpr std::string_view copyPidTitle = "copy pid";
constexpr std::string_view copyPidLabel = "Copy PID";
constexpr std::string_view copyPathTitle = "copy project path";
constexpr std::string_view copyPathLabel = "Copy project path";
constexpr std::string_view openFolderTitle = "open project folder";
constexpr std::string_view openFolderLabel = "Open project folder";
constexpr std::string_view revealTitle = "reveal executable in the file manager";
constexpr std::string_view revealLabel = "Reveal executable in the file manager";
constexpr std::string_view copyEndpointsTitle = "copy endpoints";
constexpr std::string_view copyEndpointsLabel = "Copy endpoints";
constexpr std::string_view stopProcessTitle = "stop this process\u2026";
constexpr std::string_view stopProcessLabel = "Stop this process\u2026";
constexpr std::string_view stopFamilyTitle = "review family stop\u2026";
constexpr std::string_view stopFamilyLabel = "Review family stop\u2026";

// One port can occur in several sockets, for example on TCP and UDP. std::unique drops only
// neighbouring duplicates, so the sort has to come first: 8080, 53, 8080 becomes 53, 8080.
std::vector<int> distinctPorts(const LiveProcess& process) {
    std::vector<int> out;
    out.reserve(process.ports().size());
    for (const ListeningPort& port : process.ports()) out.push_back(port.port);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Stops silently at the limit; the caller has to say how many numbers were left out.
std::string joined(const std::vector<int>& numbers, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size() && i < limit; ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(numbers[i]);
    }
    return out;
}

} // namespace

// Uses the name that sorting uses, so the visible names and the row order agree.
const std::string& ProcessRowTexts::displayName(const LiveProcess& process) {
    return ProcessSortKeys::sortName(process);
}

std::string ProcessRowTexts::uptime(std::optional<double> seconds) {
    return seconds ? ProcessTimeTexts::uptime(*seconds) : std::string(ProcessTimeTexts::unknown);
}

std::string ProcessRowTexts::uptime(const LiveProcess& process, Date now) {
    return ProcessTimeTexts::uptime(process.id(), now);
}

std::string ProcessRowTexts::runningLabel(const LiveProcess& process, Date now) {
    return std::string(runningForPrefix) + uptime(process, now);
}

std::string ProcessRowTexts::startSummary(const LiveProcess& process, Date now, std::string_view locale) {
    // Without a usable start date the whole line is replaced, so no running time appears beside an
    // unknown start.
    const auto start = ProcessUnderstandingTexts::startDate(process.id(), now);
    if (!start) return std::string(startUnavailable);
    return std::string(startedPrefix) + date_text::fromSkeleton(*start, startDateSkeleton, locale) + " \u00b7 " +
           uptime(process, now) + std::string(agoSuffix);
}

std::string ProcessRowTexts::startSummary(const LiveProcess& process, Date now) {
    return startSummary(process, now, date_text::currentTimeLocale());
}

std::string ProcessRowTexts::cpuText(const LiveProcess& process) {
    // Only a missing reading gives the dash; a measured zero is printed as a number. cpuLabel and
    // cpuTooltip make the same distinction.
    if (!process.cpu()) return std::string(noValue);
    return display::fixed(*process.cpu(), 1) + "%";
}

std::string ProcessRowTexts::cpuLabel(const LiveProcess& process) {
    if (!process.cpu()) return std::string(cpuNotMeasured);
    return "CPU " + display::fixed(*process.cpu(), 1) + " percent";
}

std::string_view ProcessRowTexts::cpuTooltip(const LiveProcess& process) {
    return process.cpu() ? cpuHelp : cpuNotMeasuredHelp;
}

std::string ProcessRowTexts::memoryText(const LiveProcess& process, std::string_view locale) {
    return display::byteCount(display::cappedByteCount(process.memory()), locale);
}

std::string ProcessRowTexts::memoryText(const LiveProcess& process) {
    return display::byteCount(display::cappedByteCount(process.memory()));
}

// Takes the finished cell text instead of the process, so the label repeats the same figure in the
// same locale.
std::string ProcessRowTexts::memoryLabel(const std::string& memoryText) {
    return std::string(residentPrefix) + memoryText;
}

ProcessRowTexts::PortsCell ProcessRowTexts::portsCell(const LiveProcess& process) {
    // Ports that were found are listed even when the socket list is incomplete. Incompleteness
    // shows only when there is nothing to list, and keeps "could not be read" apart from "has
    // none".
    if (!process.ports().empty()) {
        std::string label = ProcessSortKeys::portLabel(process);
        return {label, std::string(portsPrefix) + label, true};
    }
    if (process.portsIncomplete()) return {std::string(unknown), std::string(portsUnavailable), false};
    return {std::string(noValue), std::string(noObservedPorts), false};
}

std::string ProcessRowTexts::endpointLines(const LiveProcess& process) {
    std::string out;
    for (const ListeningPort& port : process.ports()) {
        // The line feed goes before each line but the first, so the copied text does not end in an
        // empty line.
        if (!out.empty()) out += '\n';
        out += port.transport + " " + port.endpoint();
    }
    return out;
}

// Ports whose digits contain the search come first, then the rest, both in ascending order. With
// 80, 443, 3000, 8080, 8443, 9000, 9090 and 9443, searching "44" gives "443, 8443, 9443, 80, 3000,
// 8080" and "+2 more".
ProcessRowTexts::ProminentPorts ProcessRowTexts::prominentPorts(const LiveProcess& process, std::string_view search) {
    const std::vector<int> distinct = distinctPorts(process);
    const std::string_view q = text::trimmed(search);
    std::vector<int> ordered;
    ordered.reserve(distinct.size());
    // An empty search would match every number and give the same order, so the check only saves
    // work.
    if (!q.empty())
        for (const int port : distinct)
            if (std::to_string(port).find(q) != std::string::npos) ordered.push_back(port);
    // Adds the ports that did not match; the lookup keeps the matches from being listed twice.
    for (const int port : distinct)
        if (std::find(ordered.begin(), ordered.end(), port) == ordered.end()) ordered.push_back(port);

    ProminentPorts out;
    out.ports = joined(ordered, prominentPortLimit);
    // Counts distinct ports, not sockets, so a port bound on both IPv4 and IPv6 does not raise the
    // number.
    if (distinct.size() > prominentPortLimit)
        out.more = "+" + std::to_string(distinct.size() - prominentPortLimit) + std::string(moreSuffix);
    const bool anyLoopback = std::any_of(process.ports().begin(), process.ports().end(),
                                         [](const ListeningPort& p) { return p.loopback; });
    const bool allLoopback = std::all_of(process.ports().begin(), process.ports().end(),
                                         [](const ListeningPort& p) { return p.loopback; });
    // Any mixture of loopback and other binds falls through to the mixed text, even if a single
    // socket differs.
    out.scope = std::string(allLoopback ? observedLocalhost : !anyLoopback ? observedNonLoopback : observedMixed);
    out.partial = process.portsIncomplete();
    // Works on the sockets and not on the distinct ports, so the tooltip also lists those that the
    // cell merged or left out.
    for (const ListeningPort& port : process.ports())
        out.tooltip += port.transport + " " + port.endpoint() + " \u00b7 " + std::string(port.scope()) + "\n";
    out.tooltip += bindScopeNote;
    return out;
}

bool ProcessRowTexts::stopEnabled(const LiveProcess& process, bool performingAction) {
    return !process.stopRestriction() && !performingAction;
}

std::string ProcessRowTexts::stopLabel(const LiveProcess& process) {
    // Isolating the name keeps its characters from changing how the PID after it is displayed.
    return std::string(reviewStopPrefix) + text::isolated(displayName(process)) + ", PID " +
           std::to_string(process.id().pid);
}

std::string ProcessRowTexts::groupTitle(std::string_view title, std::size_t count) {
    return text::isolated(title) + " \u00b7 " + std::to_string(count);
}

std::string ProcessRowTexts::stopTooltip(const LiveProcess& process, LivePage page) {
    // The reason for a restriction takes precedence over the page's help. A button disabled only
    // by a running action keeps the normal help.
    if (const auto restriction = process.stopRestriction()) return std::string(*restriction);
    return std::string(page == LivePage::agents ? agentStopHelp : portStopHelp);
}

std::string ProcessRowTexts::monogram(const LiveProcess& process) {
    return monogram(displayName(process));
}

std::string ProcessRowTexts::monogram(std::string_view name) {
    // Punctuation tells nothing about a name: "X-" would stand for x-auto as well as for x-anything.
    const auto lettered = [](std::string_view grapheme) {
        std::size_t at = 0;
        UChar32 c = 0;
        // Reads the first code point and moves at past it. Looking at that one is enough for an
        // accented letter written as a base letter plus a combining mark.
        U8_NEXT(reinterpret_cast<const uint8_t*>(grapheme.data()), at, grapheme.size(), c);
        // U8_NEXT yields a negative value for malformed UTF-8, so the sign is tested before the
        // character class.
        return c >= 0 && u_isalnum(c);
    };
    std::string letters;
    std::size_t taken = 0;
    if (text::isAscii(name)) {
        // Every ASCII letter and digit is a character of its own; most names need no break iterator.
        for (const char c : name)
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                letters += c;
                if (++taken == 2) break;
            }
        // The fallback applies only when no letter or digit was found: "7-zip" gives 7Z, "X-"
        // gives just X, and "--" stays as it is. An empty name gives an empty monogram.
        return text::uppercased(taken > 0 ? std::string_view(letters) : name.substr(0, 2));
    }
    for (const std::string_view grapheme : text::graphemes(name)) {
        if (!lettered(grapheme)) continue;
        // The whole grapheme is added, not just its first code point, so combining marks stay with
        // their letter.
        letters += grapheme;
        if (++taken == 2) break;
    }
    return text::uppercased(taken > 0 ? std::string_view(letters) : text::prefixGraphemes(name, 2));
}

std::vector<ProcessRowTexts::MenuItem> ProcessRowTexts::menu(const LiveProcess& process,
                                                           const std::vector<const LiveProcess*>& family) {
    std::vector<MenuItem> items;
    items.push_back({Action::copyPid, copyPidTitle, copyPidLabel});
    // Both folder actions need a directory, so they appear or disappear together.
    if (!process.directory().empty()) {
        items.push_back({Action::copyProjectPath, copyPathTitle, copyPathLabel});
        items.push_back({Action::openProjectFolder, openFolderTitle, openFolderLabel});
    }
    if (!process.executable().empty()) items.push_back({Action::revealExecutable, revealTitle, revealLabel});
    if (!process.ports().empty()) items.push_back({Action::copyEndpoints, copyEndpointsTitle, copyEndpointsLabel});
    // The stop items are present for every process and are disabled instead of left out. The last
    // argument puts the divider above this one, setting the stop actions apart.
    items.push_back({Action::stopProcess, stopProcessTitle, stopProcessLabel, !process.stopRestriction(), true});
    // One member that may be stopped is enough, so the family item can be enabled while the
    // process itself is restricted. Null members are skipped, and an empty family leaves the item
    // disabled.
    const bool familyStoppable = std::any_of(family.begin(), family.end(), [](const LiveProcess* member) {
        return member != nullptr && !member->stopRestriction();
    });
    items.push_back({Action::stopFamily, stopFamilyTitle, stopFamilyLabel, familyStoppable});
    return items;
}

std::string ProcessRowTexts::clipboardText(Action action, const LiveProcess& process) {
    switch (action) {
    case Action::copyPid: return std::to_string(process.id().pid);
    case Action::copyProjectPath: return process.directory();
    case Action::copyEndpoints: return endpointLines(process);
    // These actions copy nothing and share the empty result. They are listed without a default, so
    // compilers that check enum switches can report an action added later.
    case Action::openProjectFolder:
    case Action::revealExecutable:
    case Action::stopProcess:
    case Action::stopFamily: break;
    }
    return {};
}

} // namespace pv
