/*
 * Assembles the inspector's content for one process as plain texts and flags. Identity, directory,
 * ports and stop state come from the inspected copy, while the resource history looks the process
 * up again in the newest snapshot. The snapshot, index and memory history are optional inputs, and
 * each missing one leads to a fallback text or an empty section. The helpers format single lines,
 * and content() calls them and decides which items the page offers.
 */
#include "live/process_inspector.hpp"

#include "common/display_format.hpp"
#include "common/text.hpp"
#include "live/process_texts.hpp"
#include "live/process_time_texts.hpp"
#include "agents/agent_hook_command.hpp"
#include "process/agent_identity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pv {
namespace {

constexpr std::string_view separator = " \u00b7 ";
constexpr std::string_view familyPrefix = "\u21b3 ";
constexpr std::string_view minusSign = "\u2212";

// Caps the count to the signed range first, since the formatter works on signed counts.
std::string bytes(std::uint64_t count) {
    return display::byteCount(display::cappedByteCount(count));
}

std::string optionalBytes(const std::optional<std::uint64_t>& count) {
    return count ? bytes(*count) : std::string(ProcessInspector::unavailable);
}

// Follows "Hooks are served for " and the served agents' names in the agent note.
constexpr std::string_view servedHooksNote =
    ": an agent without a terminal is listed here once its hook reports, and a session leaves this list when "
    "its hook reports the end. Other agents are listed from their terminal processes only.";

// "A, B, C and D".
template <std::size_t N> std::string listed(const std::array<std::string_view, N>& names, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        // The special joint goes only before the final name: three names with " and " read "A, B
        // and C". Passing ", " gives a plain comma list.
        if (i > 0) text += i + 1 == N ? last : std::string_view(", ");
        text += names[i];
    }
    return text;
}

// Two separate lists are named here: the agents that can be recognized and those whose hooks are
// served.
std::string recognizes() {
    return "Recognizes " + listed(AgentIdentity::supportedNames, ", ") + ". Hooks are served for " +
           listed(AgentHookCommand::servedAgents, " and ") + std::string(servedHooksNote);
}

ProcessInspectorContent::History history(const LiveProcess& process, const ProcessInspector::Inputs& in) {
    ProcessInspectorContent::History out;
    out.rootOnlyNote = in.page == LivePage::agents;
    // The counters come from the newest pass, not from the copy the page was drawn with.
    const LiveProcess* observed = ProcessTexts::observedProcess(in.snapshot, process);
    // A process that has left the snapshot keeps observed false and gets no trend or counters, so
    // old readings are not shown as current.
    if (!observed) return out;
    out.observed = true;
    // A missing history and a history without a trend for this process both end in warmingUp; the
    // counters below are filled either way.
    const auto trend = in.history ? in.history->trend(observed->id()) : std::nullopt;
    if (trend) {
        out.trend = ProcessInspector::trendLine(*trend);
        // The sample count is signed, so it is raised to at least 0 before the conversion; -1
        // would otherwise turn into 2^64-1 observations.
        out.peak = fmt::format("Peak {}{}{}", bytes(trend->peak), separator,
                               display::counted(static_cast<std::uint64_t>(std::max<std::int64_t>(trend->samples, 0)),
                                                "observation", "observations"));
        out.growthHint = trend->growing();
    } else {
        out.warmingUp = true;
    }
    // Linux has no physical footprint; the reading is the process's private (anonymous) memory in RAM
    // and in swap, and is named so.
    out.counters = {"Private memory (RAM + swap): " + optionalBytes(observed->footprint()),
                    "Disk read: " + optionalBytes(observed->diskReadBytes()),
                    "Disk written: " + optionalBytes(observed->diskWrittenBytes())};
    return out;
}

} // namespace

std::string ProcessInspector::identityLine(const LiveProcess& process) {
    // An absent reading means not measured yet, which is different from a measured 0.
    const std::string cpu =
        process.cpu() ? display::fixed(*process.cpu(), 1) + "% CPU" : std::string(measuringCPU);
    return fmt::format("PID {}{}{}", process.id().pid, separator, cpu);
}

std::string ProcessInspector::parentName(const LiveProcess& process, const LiveSnapshot* snapshot) {
    std::string name(unavailable);
    if (snapshot) {
        const auto& all = snapshot->processes();
        const auto parent = std::find_if(all.begin(), all.end(),
                                         [&](const LiveProcess& p) { return p.id().pid == process.parent(); });
        // The name is isolated so that its characters cannot disturb the pid printed beside it.
        if (parent != all.end()) name = text::isolated(parent->name());
    }
    return fmt::format("{} ({})", name, process.parent());
}

std::string ProcessInspector::trendLine(const ProcessMemoryTrend& trend) {
    const std::int64_t first = display::cappedByteCount(trend.first);
    const std::int64_t latest = display::cappedByteCount(trend.latest);
    // Both lie in 0...2^63-1, so the distance fits without overflow.
    const std::int64_t change = latest >= first ? latest - first : first - latest;
    // The sign is kept apart from the distance, which is never negative: from 3 GiB to 2 GiB gives
    // the minus sign and 1 GiB. No change reads as "+".
    const std::string sign = latest < first ? std::string(minusSign) : "+";
    // Converting a double outside the 64-bit range to an integer is undefined, so the value is
    // clamped to 9.0e18, just below 2^63, before the cast. Infinity and NaN become 0, and 287.9 is
    // cut to 287.
    const double seconds = std::isfinite(trend.seconds) ? std::trunc(std::clamp(trend.seconds, -9.0e18, 9.0e18)) : 0;
    return fmt::format("Resident RAM {}{} over {}s", sign, display::byteCount(change),
                       static_cast<std::int64_t>(seconds));
}

std::vector<const LiveProcess*> ProcessInspector::family(const LiveProcess& process, const WorkloadIndex& index) {
    return index.descendants(process);
}

ProcessInspectorContent ProcessInspector::content(const LiveProcess& process, const Inputs& in) {
    ProcessInspectorContent c;
    c.title = process.agent() ? *process.agent() : process.name();
    c.identityLine = identityLine(process);
    // Computed once and used in both the start line and the running line, so the two agree.
    const std::string running = ProcessTimeTexts::uptime(process.id(), in.now);
    // A std::string cannot be joined to a string_view with +, hence data(). That needs a
    // terminating null, which separator has because it views a whole literal.
    c.startLine = "Started " + ProcessTimeTexts::startTime(process.id(), in.now) + separator.data() +
                  "running for " + running;

    // Holds the reason why the process may not be stopped, or nothing. It disables the review
    // button, replaces its help text and withholds the family stop.
    const auto restriction = process.stopRestriction();
    c.stopReview = in.page == LivePage::ports || in.page == LivePage::agents;
    if (c.stopReview) {
        c.stopReviewTitle = in.page == LivePage::agents ? reviewAgentStop : reviewProcessStop;
        // A running action also disables the button, but the help text changes only for a
        // restriction.
        c.stopReviewEnabled = !restriction && !in.performingAction;
        c.stopReviewHelp = restriction ? *restriction : reviewHelp;
    }
    c.agentNotes = in.page == LivePage::agents;
    if (c.agentNotes) c.recognizes = recognizes();

    c.parentLine = "Parent: " + parentName(process, in.snapshot);
    c.runningLine = "Running for: " + running;
    c.memoryLine = "RAM: " + bytes(process.memory());
    c.directory = ProcessTexts::directoryLine(process);
    c.executable = ProcessTexts::executableLine(process);
    c.history = history(process, in);

    c.portsTitle = fmt::format("Ports{}{}", separator, process.ports().size());
    for (const ListeningPort& port : process.ports()) {
        const std::string endpoint = port.endpoint();
        c.ports.push_back({.id = port.id(),
                           .endpointLine = port.transport + " " + endpoint,
                           .endpoint = endpoint,
                           .scope = std::string(port.scope()),
                           .copyLabel = "Copy " + port.transport + " endpoint " + endpoint,
                           .copyHelp = "Copy " + endpoint});
        // Once one port is bound beyond loopback the note stays on, whatever the later ports are.
        c.nonLoopbackNote |= !port.loopback;
    }
    // An empty list has two meanings: the sockets could not all be read, or none were found.
    if (process.ports().empty()) c.portsEmpty = process.portsIncomplete() ? socketsUnavailable : noSockets;

    // Without an index the family is empty and the title counts 0, although the process itself
    // exists.
    const auto members = in.index ? family(process, *in.index) : std::vector<const LiveProcess*>{};
    c.familySize = members.size();
    c.familyTitle = fmt::format("Process family{}{}", separator, members.size());
    // Only the first familyRows members become rows, while familySize and the title count them
    // all: 43 members give 40 rows and "3 more descendants".
    for (std::size_t i = 0; i < members.size() && i < familyRows; ++i) {
        const LiveProcess& m = *members[i];
        // Compared by identity and not by address, because the inspected copy and the index's
        // entry can be different objects.
        const bool self = m.id() == process.id();
        c.family.push_back({m.id(), self ? m.name() : std::string(familyPrefix) + m.name(),
                            std::to_string(m.id().pid)});
    }
    if (members.size() > familyRows)
        c.familyMore = display::counted(members.size() - familyRows, "more descendant", "more descendants");

    if (restriction) c.stopRestriction = *restriction;
    // The family includes the process itself, so two members are the least that make a family stop
    // differ from a plain stop.
    c.stopFamily = !restriction && members.size() >= 2;
    return c;
}

} // namespace pv
