/*
 * Joins a process's searchable words into one text and looks for the search in it as a plain
 * substring. The search is folded once in the constructor and the text by foldedText(); both must
 * go through the same folding, or equal words would stop matching.
 */
#include "live/process_search.hpp"

#include "common/text.hpp"
#include "live/page_rows.hpp"

#include <fmt/format.h>

namespace pv {

// needle_ reads empty_ here, so empty_ must stay declared before it in the class.
ProcessSearch::ProcessSearch(std::string_view search)
    : empty_(search.empty()), needle_(empty_ ? std::string() : text::searchFolded(search)) {}

std::string ProcessSearch::searchedText(const LiveProcess& process, const WorkloadIndex& index) {
    std::string out;
    out.reserve(96 + process.directory().size());
    out += process.agent() ? *process.agent() : process.name();
    out += ' ';
    out += process.name();
    out += ' ';
    out += fmt::format_int(process.id().pid).str();
    out += ' ';
    out += process.directory();
    out += ' ';
    // A missing part still leaves its separator, so two spaces then stand side by side in the
    // text.
    if (process.appPath()) out += *process.appPath();
    out += ' ';
    if (const LiveProcess* app = PageRows::ancestorApp(process, index)) out += *app->appPath();
    out += ' ';
    if (process.catalog()) out += process.catalog()->category;
    out += ' ';
    if (process.catalog()) out += process.catalog()->role;
    out += ' ';
    bool first = true;
    for (const ListeningPort& port : process.ports()) {
        if (!first) out += ' ';
        out += port.endpoint();
        first = false;
    }
    return out;
}

std::string ProcessSearch::foldedText(const LiveProcess& process, const WorkloadIndex& index) {
    return text::searchFolded(searchedText(process, index));
}

bool ProcessSearch::matches(const LiveProcess& process, const WorkloadIndex& index) const {
    return empty_ || matchesFolded(foldedText(process, index));
}

bool ProcessSearch::matchesFolded(std::string_view foldedText) const {
    return empty_ || foldedText.find(needle_) != std::string_view::npos;
}

} // namespace pv
