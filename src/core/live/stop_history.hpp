#pragma once

// What the "Stop history" popover lists: the lifecycle journal's events, the most recently appended first
// (not sorted by date: two events of one second keep the order they were noted in), each as a heading with
// the executable's file name and the time of day, the journal's sentence and the full path. Read-only.

#include "knowledge/process_lifecycle_journal.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct StopHistory {
    struct Entry {
        std::string id;
        // "<file name> · <time of day>", no date: the journal keeps one day.
        std::string heading;
        std::string text;
        std::string executable;
        bool operator==(const Entry&) const = default;
    };

    static constexpr std::string_view title = "Stop history";
    static constexpr std::string_view done = "Done";
    static constexpr std::string_view note =
        "Only stops requested through PulseVorix. Up to 500 events from the last 24 hours are stored locally; "
        "active exit watches are not resumed after relaunch. Sampling gaps can hide activity. A matching "
        "executable is not proof of a restart.";
    static constexpr std::string_view empty = "No retained stop events from the last 24 hours.";

    // The journal's events, newest appended first, at most the journal's own limit; times in `timeLocale`.
    static std::vector<Entry> entries(const std::vector<ProcessLifecycleJournal::Event>& events,
                                      std::string_view timeLocale);
    static std::vector<Entry> entries(const std::vector<ProcessLifecycleJournal::Event>& events);
};

} // namespace pv
