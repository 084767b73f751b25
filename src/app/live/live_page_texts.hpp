#pragma once

// Every text of the live process pages: table headers, sections, empty states, the search and actions row
// and the stop review.

#include <QString>

namespace pv::live_texts {

// Column headers (shown lower-cased).
inline const QString portsHeader = QStringLiteral("PORTS");
inline const QString processHeader = QStringLiteral("PROCESS");
inline const QString runningHeader = QStringLiteral("RUNNING");
inline const QString cpuHeader = QStringLiteral("CPU");
inline const QString memoryHeader = QStringLiteral("RAM");
inline const QString sortByPrefix = QStringLiteral("Sort by ");
inline const QString reverseSortHelp = QStringLiteral("Click to reverse sort order");
inline const QString ascending = QStringLiteral("Ascending");
inline const QString descending = QStringLiteral("Descending");
inline const QString notSorted = QStringLiteral("Not sorted");

// A reading that is not there yet.
inline const QString noValue = QStringLiteral("\u2014");

// A group's title row: the title and the number of its rows.
inline QString sectionTitle(const QString& title, int count) {
    return title + QStringLiteral(" \u00b7 ") + QString::number(count);
}

// Empty states.
inline const QString nothingObserved = QStringLiteral("No matching processes observed");
inline const QString noMatches = QStringLiteral("No matches");
inline const QString agentsEmpty = QStringLiteral(
    "Known local agent sessions appear here, including idle ones. Nested agent tools stay in the owning "
    "workload and process list.");
inline const QString emptyWithSystem =
    QStringLiteral("Try another name, app, role or port. Inspection can be limited by Linux permissions.");
inline const QString emptyWithoutSystem =
    QStringLiteral("Try another name, app, role or port, or include system processes.");
inline const QString clearSearch = QStringLiteral("clear search");
inline const QString clearSearchLabel = QStringLiteral("Clear search");

} // namespace pv::live_texts
