#pragma once

// The free-text search of the live pages. The searched text of a process is what a user may type to find
// it: its names, pid, working folder, applications, catalogue words and listening endpoints; never the
// executable path, which would make every search for a common folder word match half the machine.

#include "process/live_process.hpp"
#include "process/workload_index.hpp"

#include <string>
#include <string_view>

namespace pv {

class ProcessSearch {
public:
    // Prepares the needle once for many processes. The search is not trimmed: spaces are part of it.
    explicit ProcessSearch(std::string_view search);

    // Zero characters: every process matches, and no searched text is built.
    bool isEmpty() const { return empty_; }

    // Case is ignored, accents are not, and canonically equivalent spellings (a decomposed accent against
    // a composed one) match.
    bool matches(const LiveProcess& process, const WorkloadIndex& index) const;
    // The same test against a text that foldedText() made: a caller that searches the same processes for
    // one keystroke after another folds each text once.
    bool matchesFolded(std::string_view foldedText) const;

    // The nine parts joined by single spaces: label or name, name, pid, working directory, application
    // path, the nearest application ancestor's path, catalogue category, catalogue role, the endpoints.
    static std::string searchedText(const LiveProcess& process, const WorkloadIndex& index);
    // The searched text as a search compares it: composed and case-folded.
    static std::string foldedText(const LiveProcess& process, const WorkloadIndex& index);

private:
    bool empty_;
    std::string needle_;
};

} // namespace pv
