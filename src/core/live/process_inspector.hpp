#pragma once

// What the process inspector shows about one process, decided without any widget: which items a page has,
// every text, the resource history with its growth hint, the sockets with their scopes, the first members of
// the process family and what the stop area offers. Rebuilt on every sampling pass from the inspected copy,
// the current snapshot, its process tree and the memory history.

#include "common/date.hpp"
#include "knowledge/process_memory_history.hpp"
#include "live/live_page.hpp"
#include "process/live_process.hpp"
#include "process/process_identity.hpp"
#include "process/workload_index.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct ProcessInspectorContent {
    struct Port {
        std::string id;           // "TCP:127.0.0.1:8080", the port's identity in the list
        std::string endpointLine; // "TCP 127.0.0.1:8080"
        std::string endpoint;     // what the copy button copies: "[::1]:8080"
        std::string scope;        // "Localhost" or "Non-loopback bind"
        std::string copyLabel;    // "Copy TCP endpoint [::1]:8080"
        std::string copyHelp;     // "Copy [::1]:8080"
        friend bool operator==(const Port&, const Port&) = default;
    };
    struct Member {
        ProcessIdentity id;
        std::string name; // "↳ " before every member but the inspected process
        std::string pid;
        friend bool operator==(const Member&, const Member&) = default;
    };
    // The resource history: rows are present or absent as the process's readings allow.
    struct History {
        bool rootOnlyNote = false;     // agent sessions: the counters are the root process's alone
        bool observed = false;         // the process is in the newest snapshot; else "Process no longer observed."
        bool warmingUp = false;        // observed without a trend of two or more points
        std::string trend;             // "Resident RAM +412.5 MiB over 287s"
        std::string peak;              // "Peak 1 GiB · 12 observations"
        bool growthHint = false;       // a large net increase over the window
        std::vector<std::string> counters; // footprint, disk read, disk written
        friend bool operator==(const History&, const History&) = default;
    };

    std::string title; // the agent label, else the process name
    std::string identityLine;
    std::string startLine;
    // Ports and agent sessions: the staleness note and the review button.
    bool stopReview = false;
    std::string stopReviewTitle;
    bool stopReviewEnabled = false;
    std::string stopReviewHelp;
    // Agent sessions: the two notes on what the agent rows add up and which agents are recognised.
    bool agentNotes = false;
    std::string recognizes;

    std::string parentLine;
    std::string runningLine;
    std::string memoryLine;
    std::string directory; // empty: no directory line and no folder button
    std::string executable;
    History history;

    std::string portsTitle;
    std::vector<Port> ports;
    std::string portsEmpty; // only without ports
    bool nonLoopbackNote = false;

    std::string familyTitle;
    std::size_t familySize = 0;
    std::vector<Member> family; // the first 40 members
    std::string familyMore;     // "3 more descendants", or empty

    // The stop area: the restriction's text and no buttons, or the buttons.
    std::string stopRestriction;
    bool stopFamily = false;

    friend bool operator==(const ProcessInspectorContent&, const ProcessInspectorContent&) = default;
};

struct ProcessInspector {
    static constexpr std::size_t familyRows = 40;

    static constexpr std::string_view closeLabel = "Close inspector";
    static constexpr std::string_view measuringCPU = "Measuring CPU";
    static constexpr std::string_view stalenessNote =
        "Age and low CPU do not prove a process is stale. Stop it when you know its work is no longer needed.";
    static constexpr std::string_view reviewAgentStop = "Review agent stop\u2026";
    static constexpr std::string_view reviewProcessStop = "Review process stop\u2026";
    static constexpr std::string_view reviewHelp = "Review exact targets; normal termination is the default.";
    static constexpr std::string_view agentRowsNote =
        "CPU, RAM and ports include this agent's observed children. Same-provider wrappers are grouped here; "
        "separate launches stay separate. Nested providers and shared resident pages can overlap, so do not sum "
        "agent rows.";
    static constexpr std::string_view whatIsThis = "What is this?";
    static constexpr std::string_view context = "Context";
    static constexpr std::string_view resourceHistory = "Resource history";
    static constexpr std::string_view openProjectFolder = "open project folder";
    static constexpr std::string_view openProjectFolderLabel = "Open project folder";
    static constexpr std::string_view executableUnavailable = "Executable unavailable";
    static constexpr std::string_view rootOnlyNote = "Root process only \u00b7 not the combined agent family";
    static constexpr std::string_view noLongerObserved = "Process no longer observed.";
    static constexpr std::string_view warmingUp = "History warming up or outside the 512 largest resident processes.";
    static constexpr std::string_view growthHint =
        "Large net increase during this window; this does not establish a memory leak.";
    static constexpr std::string_view countersNote =
        // A child that lives between two passes is never read twice, so its bytes are its parent's; a
        // longer-lived child keeps what it wrote while it was read (see the process table).
        "Disk totals are kernel-accounted bytes since this process started, including those of short-lived "
        "child processes it ran, not current throughput or file contents. Private memory and resident RAM "
        "are different measures; do not add them.";
    static constexpr std::string_view continuityNote =
        "Up to five minutes in memory only. Missing observations, pause and long sampling gaps reset continuity.";
    static constexpr std::string_view unavailable = "Unavailable";
    static constexpr std::string_view socketsUnavailable = "Socket details unavailable";
    static constexpr std::string_view noSockets = "No TCP listeners or bound UDP ports observed";
    static constexpr std::string_view nonLoopbackNote =
        "A non-loopback bind can accept traffic on a network interface. Firewall and routing determine "
        "reachability.";
    static constexpr std::string_view stopProcess = "stop process\u2026";
    static constexpr std::string_view stopProcessLabel = "Stop process\u2026";
    static constexpr std::string_view stopFamily = "stop family\u2026";
    static constexpr std::string_view stopFamilyLabel = "Stop family\u2026";
    static constexpr std::string_view closingNote =
        "100% CPU represents one logical core. Session rows identify running agent processes, not conversation "
        "contents or whether an agent is waiting for input.";

    // Everything the inspector reads besides the inspected copy. `now` is the clock of running times: the
    // snapshot's date, or the current time without a snapshot.
    struct Inputs {
        LivePage page = LivePage::workloads;
        const LiveSnapshot* snapshot = nullptr;
        const WorkloadIndex* index = nullptr;
        const ProcessMemoryHistory* history = nullptr;
        bool performingAction = false;
        Date now{};
    };

    static ProcessInspectorContent content(const LiveProcess& process, const Inputs& inputs);

    // "PID 42 · Measuring CPU" until the process's second reading, then "PID 42 · 12.3% CPU".
    static std::string identityLine(const LiveProcess& process);
    // "launchd (1)": the first process of the snapshot with the parent's pid (the start time is not
    // compared); "Unavailable (1)" without a snapshot or such a process.
    static std::string parentName(const LiveProcess& process, const LiveSnapshot* snapshot);
    // "Resident RAM −1 GiB over 120s": the signed change from the first to the latest point.
    static std::string trendLine(const ProcessMemoryTrend& trend);
    // The process itself, then its descendants breadth first; empty when the index does not hold it.
    static std::vector<const LiveProcess*> family(const LiveProcess& process, const WorkloadIndex& index);
};

} // namespace pv
