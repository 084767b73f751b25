/*
 * Picks processes out of a snapshot and composes the short lines shown about them. Each function
 * works only from its arguments and keeps no state between calls. A null snapshot gives an empty
 * list, a null pointer or the measuring text, depending on the function. The pointers returned by
 * the look-ups lead into the snapshot's processes, so they must not outlive them.
 */
#include "live/process_texts.hpp"

#include "common/display_format.hpp"
#include "common/path_name.hpp"
#include "common/text.hpp"
#include "live/page_rows.hpp"
#include "process/process_understanding.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pv {
namespace {

// The locale is the user's unless a caller names one.
std::string summary(const LiveSnapshot* snapshot, std::int32_t ownPid, const std::string_view* locale) {
    if (snapshot == nullptr) return std::string(ProcessTexts::monitorMeasuring);
    const auto& processes = snapshot->processes();
    const auto own = std::find_if(processes.begin(), processes.end(),
                                  [&](const LiveProcess& p) { return p.id().pid == ownPid; });
    // Without the monitor's own process there is no cost to report, so the line reads the same as
    // with no snapshot.
    if (own == processes.end()) return std::string(ProcessTexts::monitorMeasuring);

    // A missing CPU reading replaces only this part; memory and scan time are still shown.
    const std::string cpu =
        own->cpu() ? display::fixed(*own->cpu(), 1) + "% CPU" : std::string(ProcessTexts::cpuMeasuring);
    const double ms = snapshot->scanSeconds() * 1000;
    // Casting a double that int64 cannot hold is undefined, so NaN, infinities, negatives and
    // values from 2^63 up read as unavailable. The cast drops the fraction: 0.0357 s is 35.7 ms
    // and shows as 35 ms.
    const std::string scan = std::isfinite(ms) && ms >= 0 && ms < 9223372036854775808.0
                                 ? fmt::format("{} ms", static_cast<std::int64_t>(ms))
                                 : std::string(ProcessTexts::scanUnavailable);
    const std::int64_t bytes = display::cappedByteCount(own->memory());
    const std::string memory = locale ? display::byteCount(bytes, *locale) : display::byteCount(bytes);
    return fmt::format("Monitor {}{}{}{}scan {}", cpu, ProcessTexts::separator, memory, ProcessTexts::separator,
                       scan);
}

} // namespace

std::vector<LiveProcess> ProcessTexts::topContributors(const LiveSnapshot* snapshot, ToolbarMetric metric,
                                                       std::int64_t limit) {
    std::vector<LiveProcess> out;
    // Zero and negative limits must leave here: cast to size_t further down, -1 would become the
    // largest count and select every process.
    if (snapshot == nullptr || limit <= 0) return out;
    // Ranked by address, and only the first `limit` copied: the list is a handful of rows out of
    // thousands of processes, and it is ranked again on every pass while its popover is open.
    std::vector<const LiveProcess*> ranked;
    ranked.reserve(snapshot->processes().size());
    const bool sockets = metric == ToolbarMetric::sockets;
    for (const LiveProcess& p : snapshot->processes())
        if (!sockets || !p.ports().empty()) ranked.push_back(&p);
    // Pressure and swap have no per-process figure Linux attributes; resident memory ranks them all. Equal
    // figures go by ascending pid, then by listing order, so the order is the same on every call.
    const auto before = [sockets](const LiveProcess* a, const LiveProcess* b) {
        const std::uint64_t x = sockets ? a->ports().size() : a->memory();
        const std::uint64_t y = sockets ? b->ports().size() : b->memory();
        if (x != y) return x > y;
        if (a->id().pid != b->id().pid) return a->id().pid < b->id().pid;
        return a < b;
    };
    // The count is capped at the candidates so that the middle iterator stays inside the vector: a
    // limit of 5 with 3 listening processes gives 3. partial_sort orders only those first rows and
    // leaves the rest in no particular order, so nothing past count may be read.
    const auto count = std::min(ranked.size(), static_cast<std::size_t>(limit));
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end(), before);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(*ranked[i]);
    return out;
}

// The first description that applies wins, from agent label down to executable name, so an agent
// that also has a catalogue entry reads as an agent. Suspension is mentioned only for agents.
std::string ProcessTexts::processContext(const LiveProcess& p, const WorkloadIndex& index) {
    std::string out;
    if (p.agent()) {
        out = *p.agent() + std::string(codingAgentSuffix);
        if (p.isSuspended()) out += suspendedSuffix;
    } else if (p.catalog()) {
        out = std::string(p.catalog()->role);
    } else if (p.appPath()) {
        out = std::string(insidePrefix) + p.appDisplayName();
    } else if (!p.executable().empty()) {
        out = std::string(executablePrefix) + text::shownText(lastPathComponent(p.executable()));
    } else {
        out = std::string(executableUnavailable);
    }
    // The ancestor is added whichever branch ran above, agents included, as in "Executable: make ·
    // Terminal ancestor". A process with its own application path skips the search.
    if (!p.appPath())
        if (const LiveProcess* app = PageRows::ancestorApp(p, index))
            out += std::string(separator) + app->appDisplayName() +
                   std::string(ancestorSuffix);
    return out;
}

std::string ProcessTexts::processSubtitle(const LiveProcess& p) {
    const std::string pid = std::to_string(p.id().pid);
    std::string base;
    if (p.catalog()) {
        base = std::string(p.catalog()->category);
    } else if (p.appPath()) {
        base = p.appDisplayName();
    } else {
        // The root folder or an unknown one says nothing useful, so the pid stands alone with its
        // prefix: "PID 42" rather than a folder name followed by 42.
        if (p.directory().empty() || p.directory() == "/") return std::string(pidPrefix) + pid;
        base = std::string(lastPathComponent(p.directory()));
    }
    // The folder or app name is the process's own choice: set apart, it cannot move the pid beside it.
    return text::isolated(base) + std::string(separator) + pid;
}

std::string ProcessTexts::executableLine(const LiveProcess& p) {
    return p.executable().empty() ? std::string(executableUnavailable) : text::shownText(p.executable());
}

std::string ProcessTexts::directoryLine(const LiveProcess& p) {
    return text::shownText(p.directory());
}

std::string ProcessTexts::observerSummary(const LiveSnapshot* snapshot, std::int32_t ownPid) {
    return summary(snapshot, ownPid, nullptr);
}

std::string ProcessTexts::observerSummary(const LiveSnapshot* snapshot, std::int32_t ownPid,
                                          std::string_view locale) {
    // The address of the parameter is enough, since summary() uses it only during this call.
    return summary(snapshot, ownPid, &locale);
}

const LiveProcess* ProcessTexts::observedProcess(const LiveSnapshot* snapshot, const LiveProcess& process) {
    if (snapshot == nullptr) return nullptr;
    // The whole identity is compared, which holds the start time besides the pid, so a pid match
    // alone is not what is asked for.
    for (const LiveProcess& p : snapshot->processes())
        if (p.id() == process.id()) return &p;
    return nullptr;
}

const LiveProcess* ProcessTexts::selected(const LiveSnapshot* snapshot,
                                          const std::unordered_set<ProcessIdentity>& selection) {
    if (snapshot == nullptr || selection.empty()) return nullptr;
    // Walks the snapshot rather than the selection, because an unordered set has no dependable
    // order. Selected identities that are no longer in the snapshot are passed over.
    for (const LiveProcess& p : snapshot->processes())
        if (selection.contains(p.id())) return &p;
    return nullptr;
}

} // namespace pv
