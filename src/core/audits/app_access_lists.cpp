/*
 * Turns one finished scan and the user's saved notes into what a page shows: filtered and ordered
 * rows, and ready-made strings. An index groups the notes by application path; the ranking queries
 * it for each application, and both the row order and the cue text follow from the rank. The row
 * lists hold pointers into the audit, so the audit must outlive them and its vectors must not
 * change while they are used. Startup rows and startup totals are built from one flattened list of
 * launch items, so they cover the same files.
 */
#include "audits/app_access_lists.hpp"

#include "audits/app_access_areas.hpp"
#include "audits/app_access_texts.hpp"
#include "common/display_format.hpp"
#include "common/text.hpp"
#include "common/text_order.hpp"

#include <algorithm>

namespace pv {

namespace texts = app_access_texts;
using Note = AppAccessReviewNote;

// The map's keys are views of the notes' own path strings, and its values point at the notes.
// Growing the source vector or editing a path therefore invalidates the index, and it has to be
// built again after each change. Notes of one path stay in list order, which is what makes the
// first match in a lookup the first of the list.
AppAccessNoteIndex::AppAccessNoteIndex(const std::vector<Note>& notes) {
    for (const auto& note : notes)
        byPath_[note.appPath].push_back(&note);
}

// The path narrows the search to a few notes, then area and identifier are compared one by one. A
// note saved without an identifier is not found once the application at that path has one, so the
// application then counts as having no note for that area.
const Note* AppAccessNoteIndex::note(const AppAccessAuditItem& app, std::string_view area) const {
    const auto it = byPath_.find(app.path);
    if (it == byPath_.end()) return nullptr;
    for (const Note* note : it->second)
        if (note->area == area && note->bundleID == app.bundleID) return note;
    return nullptr;
}

bool AppAccessNoteIndex::hasNote(const AppAccessAuditItem& app) const {
    const auto it = byPath_.find(app.path);
    if (it == byPath_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Note* note) { return note->bundleID == app.bundleID; });
}

// Areas go in under their shown names, so a search finds the words a reader sees and not the raw
// metadata names. An absent identifier leaves two spaces in a row.
std::string AppAccessLists::searchText(const AppAccessAuditItem& app) {
    std::string out = app.name + " " + app.path + " " + app.bundleID.value_or("") + " ";
    for (std::size_t i = 0; i < app.declaredRequests.size(); ++i)
        out += (i ? " " : "") + std::string(AppAccessArea::shownName(app.declaredRequests[i]));
    return out;
}

std::string AppAccessLists::searchText(const StartupAuditItem& item) {
    return item.label + " " + item.context + " " + item.source + " " + item.executable.value_or("");
}

// The empty search is settled first, so an unfiltered list does not depend on how the text search
// treats an empty needle.
bool AppAccessLists::matches(std::string_view searchText, std::string_view search) {
    return search.empty() || text::containsIgnoringCase(searchText, search);
}

// Only notes marked allowed raise the rank above 1. An application with no launch file and a
// single note marked off gets 1; the same application with a primary area marked allowed gets 3,
// and 4 once a launch file is found too.
int AppAccessLists::reviewPriority(const AppAccessNoteIndex& notes, const AppAccessAuditItem& app) {
    const auto allowed = [&](std::string_view area) {
        const Note* note = notes.note(app, area);
        return note != nullptr && note->status == AppAccessReviewStatus::shownAllowed;
    };
    const auto& areas = AppAccessArea::all();
    const bool primary =
        std::any_of(areas.begin(), areas.end(), [&](const AppAccessArea& a) { return a.primary && allowed(a.raw); });
    // A launch file found by the scan is enough by itself, whatever the Login Items note says.
    const bool startup = !app.startupItems.empty() || allowed(AppAccessReviewStore::loginItemsArea);
    if (primary) return startup ? 4 : 3;
    if (startup) return 2;
    return notes.hasNote(app) ? 1 : 0;
}

// Expects the rank that reviewPriority gave for this same application. Rank 2 has two possible
// causes, so the application is looked at again; a launch file takes precedence over a Login Items
// note.
std::string_view AppAccessLists::listCue(int rank, const AppAccessAuditItem& app) {
    switch (rank) {
    case 4: return texts::listCueBoth;
    case 3: return texts::listCueSensitive;
    case 2: return app.startupItems.empty() ? texts::listCueLoginItem : texts::listCueLaunchFile;
    case 1: return texts::listCueNotes;
    default: return texts::listCueNone;
    }
}

std::vector<const AppAccessAuditItem*> AppAccessLists::apps(const AppAccessAudit& audit,
                                                           const AppAccessNoteIndex& notes, std::string_view search) {
    struct Ranked {
        const AppAccessAuditItem* app;
        int rank;
    };
    // Each rank is worked out once here, so the sort compares plain numbers and does not repeat
    // the note lookups for every comparison.
    std::vector<Ranked> ranked;
    ranked.reserve(audit.apps.size());
    for (const auto& app : audit.apps)
        if (matches(searchText(app), search)) ranked.push_back({&app, reviewPriority(notes, app)});
    // Read once so that all comparisons of the sort use the same locale. A change halfway would
    // give the sort contradictory answers about the order.
    const std::string locale = currentCollationLocale();
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) return a.rank > b.rank;
        return localizedStandardLess(a.app->name, b.app->name, locale);
    });
    std::vector<const AppAccessAuditItem*> out;
    out.reserve(ranked.size());
    for (const auto& r : ranked)
        out.push_back(r.app);
    return out;
}

// Duplicates are not removed: an item held by two applications is returned twice and counted twice
// in the totals.
std::vector<const StartupAuditItem*> AppAccessLists::allStartupItems(const AppAccessAudit& audit) {
    std::vector<const StartupAuditItem*> out;
    for (const auto& app : audit.apps)
        for (const auto& item : app.startupItems)
            out.push_back(&item);
    for (const auto& item : audit.otherStartupItems)
        out.push_back(&item);
    return out;
}

std::vector<const StartupAuditItem*> AppAccessLists::startupItems(const AppAccessAudit& audit, std::string_view search) {
    std::vector<const StartupAuditItem*> out;
    for (const StartupAuditItem* item : allStartupItems(audit))
        if (matches(searchText(*item), search)) out.push_back(item);
    const std::string locale = currentCollationLocale();
    std::stable_sort(out.begin(), out.end(), [&](const StartupAuditItem* a, const StartupAuditItem* b) {
        return localizedStandardLess(a->label, b->label, locale);
    });
    return out;
}

// Counts the whole audit and takes no search text, so filtering the rows does not change these
// totals.
AppAccessLists::StartupCounts AppAccessLists::startupCounts(const AppAccessAudit& audit) {
    StartupCounts counts;
    for (const StartupAuditItem* item : allStartupItems(audit)) {
        switch (item->scope) {
        case StartupAuditItem::Scope::user: ++counts.userAgents; break;
        case StartupAuditItem::Scope::allUsers: ++counts.allUserAgents; break;
        case StartupAuditItem::Scope::system: ++counts.systemDaemons; break;
        }
    }
    return counts;
}

std::string AppAccessLists::summaryLine(const AppAccessAudit& audit, std::string_view timeText) {
    // Negative counts become 0 before the conversion to unsigned; without that, -1 would show as
    // 18446744073709551615.
    const auto count = [](auto n) { return static_cast<std::uint64_t>(std::max<decltype(n)>(n, 0)); };
    std::string line = display::counted(audit.apps.size(), texts::summaryApp, texts::summaryApps) +
                       std::string(texts::summarySeparator) +
                       display::counted(count(audit.checkedStartupFiles), texts::summaryLaunchFile,
                                        texts::summaryLaunchFiles) +
                       std::string(texts::summarySeparator) +
                       display::counted(count(audit.unavailable), texts::summaryUnavailableEntry,
                                        texts::summaryUnavailable);
    if (audit.limited) line += texts::summaryLimited;
    // Each folder adds its own segment, so two oversized folders lengthen the line by two.
    for (const auto& folder : audit.oversizedFolders)
        line += " · " + folder + std::string(texts::summaryOverBudget);
    return line + " · " + std::string(timeText);
}

std::string AppAccessLists::startupSummaryLine(const AppAccessAudit& audit) {
    const StartupCounts counts = startupCounts(audit);
    const std::string separator(texts::summarySeparator);
    const auto count = [](int n) { return static_cast<std::uint64_t>(std::max(n, 0)); };
    return display::counted(count(counts.userAgents), texts::summaryUserAgent, texts::summaryUserAgents) +
           separator +
           display::counted(count(counts.allUserAgents), texts::summaryAllUserAgent, texts::summaryAllUserAgents) +
           separator +
           display::counted(count(counts.systemDaemons), texts::summarySystemDaemon, texts::summarySystemDaemons) +
           std::string(texts::summaryStartupNote);
}

// A missing note and a note with the status notListed are different answers: the first means
// nothing was recorded, the second is something the user recorded.
std::string_view AppAccessLists::statusLabel(const Note* note, bool loginItemsRow) {
    if (note == nullptr) return texts::statusNotChecked;
    return statusItem(note->status, loginItemsRow);
}

std::string_view AppAccessLists::statusItem(AppAccessReviewStatus status, bool loginItemsRow) {
    switch (status) {
    case AppAccessReviewStatus::shownAllowed: return loginItemsRow ? texts::statusShownEnabled : texts::statusShownAllowed;
    case AppAccessReviewStatus::shownOff: return texts::statusShownOff;
    case AppAccessReviewStatus::notListed: return texts::statusNotListed;
    }
    // Reached only for a value that is none of the enumerators above. A new status without a case
    // of its own would show as not checked.
    return texts::statusNotChecked;
}

// The missing sample is tested before the count, because a count of 0 proves nothing when no
// processes were sampled. Without an audit the application's own count is used.
std::string AppAccessLists::runningLine(const AppAccessAudit* audit, const AppAccessAuditItem& app) {
    if (audit != nullptr && !audit->liveSampleAvailable) return std::string(texts::runningUnknown);
    if (app.observedProcesses <= 0) return std::string(texts::runningNone);
    return display::counted(static_cast<std::uint64_t>(app.observedProcesses), texts::runningProcess,
                            texts::runningProcesses) +
           std::string(texts::runningCountSuffix);
}

// Follows the same order as runningLine: observedRunning is also false when there was no sample,
// so it is read only after that case is ruled out.
std::string_view AppAccessLists::launchRunningLine(const AppAccessAudit* audit, const StartupAuditItem& item) {
    if (audit != nullptr && !audit->liveSampleAvailable) return texts::launchRunningUnknown;
    return item.observedRunning ? texts::launchRunning : texts::launchNotRunning;
}

namespace {

// The separator goes before every part but the first, so "A" and "B" give "A, B", one part stands
// alone and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? ", " : "") + parts[i];
    return out;
}

} // namespace

// An empty list gets its own sentence, so the prefix and suffix never enclose nothing.
std::string AppAccessLists::declarationsLine(const AppAccessAuditItem& app) {
    if (app.declaredRequests.empty()) return std::string(texts::declaresNone);
    std::vector<std::string> shown;
    for (const auto& area : app.declaredRequests)
        shown.emplace_back(AppAccessArea::shownName(area));
    return std::string(texts::declaresPrefix) + joined(shown) + std::string(texts::declaresSuffix);
}

std::string AppAccessLists::storedDecisionLine(std::string_view area, const std::vector<std::string>& values) {
    return std::string(texts::storedPrefix) + AppAccessArea::decisionWords(area, values);
}

// The two flags of each line are set by position: secondary first, then selectable.
std::vector<AppAccessLists::CodeLine> AppAccessLists::codeLines(const InstalledAppCodeEvidence& evidence) {
    using Source = InstalledAppCodeEvidence::Source;
    // Returns early, so an unavailable reading says nothing about the sandbox or entitlements,
    // which would otherwise be read as findings.
    if (evidence.status == InstalledAppCodeEvidence::Status::unavailable) {
        std::vector<CodeLine> lines{{std::string(texts::codeUnavailable), true, false}};
        if (evidence.reason) lines.push_back({*evidence.reason, true, false});
        return lines;
    }
    std::vector<CodeLine> lines{
        {std::string(evidence.source == Source::flatpak ? texts::codeValidFlatpak : texts::codeValid), false, false}};
    // The identifier is shown only as an addition to the team, so an identifier without a team
    // adds no line. For a Flatpak source the commit prefix stands between the two; for other
    // sources the identifier follows the team after one space.
    if (evidence.team) {
        std::string line = std::string(texts::codeTeamPrefix) + *evidence.team;
        if (evidence.identifier)
            line += " " + (evidence.source == Source::flatpak ? std::string(texts::codeCommitPrefix) : std::string()) +
                    *evidence.identifier;
        lines.push_back({std::move(line), false, true});
    }
    lines.push_back({std::string(evidence.sandboxed == true ? texts::codeSandboxed : texts::codeNotSandboxed), false, false});
    lines.push_back({evidence.declaredCapabilities.empty()
                         ? std::string(texts::codeNoEntitlements)
                         : std::string(texts::codeEntitlementsPrefix) + joined(evidence.declaredCapabilities) +
                               std::string(texts::codeEntitlementsSuffix),
                     true, false});
    return lines;
}

} // namespace pv
