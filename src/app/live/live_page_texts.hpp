/*
 * Keeps the wording in one place as inline constants, one object for the whole program, with small
 * functions where a text depends on the page, a count or a mode. Some constants are joined from
 * others, so a part has to stand above the text that uses it. Several texts state limits,
 * intervals or effects of code elsewhere and do not follow when that code changes.
 */
#pragma once

// Every text of the live process pages: the page headings and toolbar, table headers, sections, empty
// states, the search and actions row and the stop review.

#include "live/live_page.hpp"

#include <QString>

namespace pv::live_texts {

// Page headings: title (the page's raw text) and the lede below it.
inline QString pageLede(LivePage page) {
    // Has no default label, so a compiler that checks enum switches can point out a page added
    // later. The memory page leaves the switch and takes the final return, which also gives any
    // other value a defined text.
    switch (page) {
    case LivePage::workloads:
        return QStringLiteral("See what is running. Follow its children, inspect its memory, or stop it.");
    case LivePage::ports: return QStringLiteral("Find a local listener and the process keeping its port occupied.");
    case LivePage::agents: return QStringLiteral("Local coding-agent families, their projects and resource use.");
    case LivePage::memory: break;
    }
    return QStringLiteral("Watch memory pressure, RAM headroom and the largest resident processes.");
}

// The work area before the first sampling pass has published anything.
inline const QString readingProcesses = QStringLiteral("Reading local processes and listeners\u2026");

// Toolbar: accessibility labels and hover help.
inline const QString agentWallFace = QStringLiteral("insight agent sessions");
// Where a text has both a face and a label, the two hold the same words, the face in lower case.
// Change them together, or what is drawn and what is read out drift apart.
inline const QString agentWallLabel = QStringLiteral("Insight Agent Sessions");
inline const QString agentWallHelp = QStringLiteral("Open the focused agent activity wall");
inline const QString hookSetupFace = QStringLiteral("set up statuses\u2026");
inline const QString hookSetupLabel = QStringLiteral("Set up statuses\u2026");
inline const QString hookSetupHelp = QStringLiteral("Copy local lifecycle hooks for Codex, Claude or Devin");
inline const QString helpLabel = QStringLiteral("Help with processes and measurements");
inline const QString helpHelp = QStringLiteral("Explain columns, memory measurements and safe process actions");
inline const QString stopHistoryLabel = QStringLiteral("Stop history");
inline const QString stopHistoryHelp = QStringLiteral("Review stops and later matching process observations");
inline const QString exportLabel = QStringLiteral("Export redacted snapshot");
// This is a promise to the user: a field added to the snapshot must still fit the list of what is
// left out.
inline const QString exportHelp =
    QStringLiteral("Save a local JSON snapshot without names, paths, raw PIDs or bind addresses");
inline const QString pauseFace = QStringLiteral("pause");
inline const QString pauseLabel = QStringLiteral("Pause");
inline const QString pauseHelp = QStringLiteral("Pause live updates to inspect a stable snapshot");
// The resume texts mirror the three pause texts. A control that switches between the two has to
// swap face, label and help together, or it would announce one action and perform the other.
inline const QString resumeFace = QStringLiteral("resume");
inline const QString resumeLabel = QStringLiteral("Resume");
inline const QString resumeHelp = QStringLiteral("Resume live process updates");
inline const QString refreshLabel = QStringLiteral("Refresh processes");
// The interval is written out in words, so it must be edited by hand if the spacing of the socket
// scans changes.
inline const QString refreshHelp =
    QStringLiteral("Refresh processes now. Socket scans are spaced at least thirty seconds apart.");

// Column headers (shown lower-cased).
inline const QString portsHeader = QStringLiteral("PORTS");
inline const QString processHeader = QStringLiteral("PROCESS");
inline const QString runningHeader = QStringLiteral("RUNNING");
inline const QString cpuHeader = QStringLiteral("CPU");
inline const QString memoryHeader = QStringLiteral("RAM");
// Ends in a space because a column name is meant to follow: with cpuHeader it reads "Sort by CPU".
inline const QString sortByPrefix = QStringLiteral("Sort by ");
inline const QString reverseSortHelp = QStringLiteral("Click to reverse sort order");
inline const QString ascending = QStringLiteral("Ascending");
inline const QString descending = QStringLiteral("Descending");
inline const QString notSorted = QStringLiteral("Not sorted");

// A reading that is not there yet.
inline const QString noValue = QStringLiteral("\u2014");

// Empty states. Without a search, nothing was matched: the page simply has nothing of its kind to show.
inline QString nothingObserved(LivePage page) {
    // Workloads and memory share the general sentence after the switch, as both list processes of
    // any kind.
    switch (page) {
    case LivePage::ports: return QStringLiteral("No listening processes observed");
    case LivePage::agents: return QStringLiteral("No agent sessions observed");
    case LivePage::workloads:
    case LivePage::memory: break;
    }
    return QStringLiteral("No processes observed");
}
inline const QString noMatches = QStringLiteral("No matches");
inline const QString agentsEmpty = QStringLiteral(
    "Known local agent sessions appear here, including idle ones. Nested agent tools stay in the owning "
    "workload and process list.");
// Stands before emptyWithSystem, which is joined from it when the program starts; in the opposite
// order it would be read before it is initialised.
inline const QString permissionsLimit = QStringLiteral("Inspection can be limited by Linux permissions.");
inline const QString emptyWithSystem = QStringLiteral("Try another name, app, role or port. ") + permissionsLimit;
// Suggests including system processes, which only helps while they are left out. With them
// included, emptyWithSystem names the Linux permissions as the remaining limit instead.
inline const QString emptyWithoutSystem =
    QStringLiteral("Try another name, app, role or port, or include system processes.");
// Offers no other search words, because this is the case where nothing was typed.
inline const QString unsearchedWithoutSystem = QStringLiteral("System processes are not included.");
inline const QString clearSearch = QStringLiteral("clear search");
inline const QString clearSearchLabel = QStringLiteral("Clear search");

// Search and actions row.
inline const QString searchPlaceholder = QStringLiteral("Search name, PID, project or port");
inline const QString searchLabel = QStringLiteral("Search processes, projects and ports");
// The shortcut is part of the sentence, so binding the search to another key means changing it
// here too.
inline const QString searchHelp =
    QStringLiteral("Search by process name, PID, role, app, project or port. Ctrl+F focuses search.");
inline const QString includeSystem = QStringLiteral("include system");
inline const QString includeSystemLabel = QStringLiteral("Include system");
inline const QString includeSystemHelp =
    QStringLiteral("Include system and other-user processes when Linux allows inspection");
inline const QString oldestFirst = QStringLiteral("Oldest first");
inline const QString oldestFirstHelp =
    QStringLiteral("Sort by process start time to review older processes. Age does not establish staleness.");
// The middle dot and the trailing space belong to the prefix; the name of the grouping is appended
// directly.
inline const QString groupPrefix = QStringLiteral("group \u00b7 ");
inline const QString groupLabel = QStringLiteral("Group list rows");
inline const QString groupHelp = QStringLiteral(
    "Group rows by kind, owning app or service category. App and agent groups are evidence hints, not "
    "verified ownership.");
inline const QString stopMenu = QStringLiteral("stop\u2026");
inline const QString stopMenuLabel = QStringLiteral("Stop\u2026");
inline const QString stopMenuHelp = QStringLiteral(
    "Review exact targets before stopping anything. Force stop is a separate explicit choice.");
inline QString stopSelected(qsizetype count) {
    return QStringLiteral("Selected processes (") + QString::number(count) + QStringLiteral(")\u2026");
}
inline QString stopAllMatching(bool listeners, qsizetype count) {
    return QStringLiteral("All matching ") + (listeners ? QStringLiteral("listeners") : QStringLiteral("processes")) +
           QStringLiteral(" (") + QString::number(count) + QStringLiteral(")\u2026");
}
inline const QString stopFamilies = QStringLiteral("all shown agent families\u2026");
inline const QString stopFamiliesLabel = QStringLiteral("All shown agent families\u2026");

// The stop review.
inline QString stopReviewTitle(qsizetype count) {
    // Only exactly 1 takes the singular: 1 gives "Stop 1 process?", while 0 and 2 give "Stop 0
    // processes?" and "Stop 2 processes?".
    return QStringLiteral("Stop ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" process?") : QStringLiteral(" processes?"));
}
inline const QString stopReviewWarning = QStringLiteral(
    "Review the exact targets below. Stopping a process can interrupt builds, disconnect clients or lose unsaved "
    "work.");
inline const QString forceStopToggle = QStringLiteral("Force stop (SIGKILL)");
// A process cannot catch SIGKILL, so none of its own cleanup code runs.
inline const QString forceStopEffect = QStringLiteral("Force stop does not allow cleanup or saving.");
// Says "requests" because a process may handle or ignore SIGTERM, which is also why the text
// speaks of processes that remain.
inline const QString stopEffect = QStringLiteral(
    "Requests termination with SIGTERM. Processes that remain running are reported after the action.");
inline const QString cancel = QStringLiteral("Cancel");
inline QString stopReviewButton(bool force, qsizetype count) {
    // The brackets around the choice are needed: + binds tighter than ?:, so without them the
    // forced form would lose its number. With 2 targets the results are "Force stop 2" and "Stop
    // 2".
    return (force ? QStringLiteral("Force stop ") : QStringLiteral("Stop ")) + QString::number(count);
}

} // namespace pv::live_texts

// The Memory page's chart.
namespace pv::live_texts {

// The five minutes are fixed wording and must match the time span that the chart draws.
inline const QString memoryChartTitle = QStringLiteral("RAM over the last five minutes");
inline const QString memoryChartLabel = QStringLiteral("Estimated RAM usage history, percentage of physical memory");
// Explains why the sums differ: two processes sharing 100 MB each count it as resident, which adds
// 200 MB to the total for 100 MB of real memory.
inline const QString memoryChartNote = QStringLiteral(
    "RAM estimate excludes free and reclaimable pages. Resident process totals include shared memory; they do not "
    "add up to system RAM.");

} // namespace pv::live_texts
