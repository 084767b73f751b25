/*
 * Picks the fixed texts and formats the row values for one metric. Sockets have their own heading,
 * empty text and value, while the memory metrics share theirs and differ only in the note.
 */
#include "live/top_contributors.hpp"

#include "common/display_format.hpp"

namespace pv {

std::string_view TopContributors::heading(ToolbarMetric metric) {
    return metric == ToolbarMetric::sockets ? socketsHeading : residentHeading;
}

std::string_view TopContributors::emptyText(ToolbarMetric metric) {
    return metric == ToolbarMetric::sockets ? socketsEmpty : residentEmpty;
}

std::string_view TopContributors::note(ToolbarMetric metric) {
    switch (metric) {
    case ToolbarMetric::ram: return ramNote;
    case ToolbarMetric::pressure: return pressureNote;
    case ToolbarMetric::swap: return swapNote;
    case ToolbarMetric::sockets: return socketsNote;
    }
    // Reached only when metric holds none of the four values above, since each of those returns.
    return ramNote;
}

const std::string& TopContributors::name(const LiveProcess& process) {
    return process.agent() ? *process.agent() : process.name();
}

std::string TopContributors::value(ToolbarMetric metric, const LiveProcess& process) {
    if (metric == ToolbarMetric::sockets) return std::to_string(process.ports().size());
    return display::byteCount(display::cappedByteCount(process.memory()));
}

// Built on name(), so a process with an agent label is called by that label here too.
std::string TopContributors::selectHint(const LiveProcess& process) {
    return std::string(selectPrefix) + name(process) + std::string(selectSuffix);
}

} // namespace pv
