#pragma once

// The sort keys of the live tables and the row sort: the columns' comparators in turn, then the process id,
// so two rows are never left in an arbitrary order.

#include "common/date.hpp"
#include "process/live_process.hpp"

#include <string>
#include <vector>

namespace pv {

// `started`: the process start time (the identity's), which no column shows; "Oldest first" sorts by it.
enum class ProcessSortKey { cpu, name, running, port, memory, started };

struct ProcessSortComparator {
    ProcessSortKey key = ProcessSortKey::cpu;
    bool ascending = false;

    friend bool operator==(const ProcessSortComparator&, const ProcessSortComparator&) = default;
};

using ProcessSortOrder = std::vector<ProcessSortComparator>;

struct ProcessSortKeys {
    // One above the highest port: a process without ports sorts after every port in ascending order.
    static constexpr int noPort = 65536;

    // Busiest first; processes without a reading last.
    static ProcessSortOrder defaultOrder() { return {{ProcessSortKey::cpu, false}}; }

    // The agent label when there is one, else the name.
    static const std::string& sortName(const LiveProcess& process);
    // Grows with the running time at `now` (minus the start time); the lowest finite double when the running
    // time is not available, so those processes come last in a descending sort.
    static double sortRunning(const LiveProcess& process, Date now);
    // The lowest listening port, or noPort.
    static int sortPort(const LiveProcess& process);
    // The distinct port numbers ascending, joined by ", "; empty without ports.
    static std::string portLabel(const LiveProcess& process);

    // Sorts by the comparators in turn, then by process id ascending, then by list position. Texts compare
    // by the scalar values of their composed (NFC) forms: case-sensitive, capitals first, no locale.
    static void sort(std::vector<const LiveProcess*>& rows, const ProcessSortOrder& order, Date now);
    static void sort(std::vector<LiveProcess>& rows, const ProcessSortOrder& order, Date now);
};

} // namespace pv
