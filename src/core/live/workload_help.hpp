#pragma once

// The short reference the help button of every live page opens: how to search and sort, what the running
// time, processor, memory and port figures mean, how stopping works, and what pause, stop history and
// export do. The same seven entries on every page.

#include <array>
#include <string_view>

namespace pv {

struct WorkloadHelp {
    struct Entry {
        std::string_view heading;
        std::string_view body;
    };

    static constexpr std::string_view title = "Reading your computer";
    static constexpr std::string_view done = "Done";

    static constexpr std::array<Entry, 7> entries{{
        {"Find and sort", "Search by name, PID, app, role, project or port. Press Ctrl+F to search. Click any "
                          "column heading to sort; click again to reverse."},
        {"Running", "Time since this exact process started, not time spent actively using CPU. A replacement "
                    "process has its own start time."},
        {"CPU", "100% represents one logical core. A process can exceed 100%. Two readable samples are needed "
                "before a value appears."},
        {"RAM and pressure",
         "Process RAM is resident memory and can include shared pages. Do not add process rows to estimate "
         "physical RAM. Memory pressure is a separate Linux signal; allocated swap alone does not mean active "
         "paging."},
        {"Ports", "TCP listeners and bound UDP sockets on this computer, not a remote port scan. Missing "
                  "permissions or a process exit can leave partial coverage."},
        {"Stop safely", "Select a process to inspect it first. Stop opens an exact-target review. Normal stop "
                        "requests termination; force stop can lose unsaved work. System processes are protected. "
                        "A successful signal is not a confirmed exit."},
        {"Pause and inspect", "Pause freezes live measurements while you read. The clock button opens stop "
                              "history. The share button exports a redacted local snapshot."},
    }};
};

} // namespace pv
