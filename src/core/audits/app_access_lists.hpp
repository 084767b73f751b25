#pragma once

#include "audits/app_access_audit.hpp"
#include "audits/app_access_review_store.hpp"
#include "audits/installed_app_code_evidence.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pv {

// The user's notes, looked up by application. A note belongs to an application when its path and its bundle
// identifier both equal the application's (two absent identifiers are equal, an absent and a present one
// are not). Holds pointers into the list it was built from, which must outlive it.
class AppAccessNoteIndex {
public:
    explicit AppAccessNoteIndex(const std::vector<AppAccessReviewNote>& notes);

    // The first note of the list for the application and area, or null.
    const AppAccessReviewNote* note(const AppAccessAuditItem& app, std::string_view area) const;
    // Whether the list holds any note of the application, whatever its area and status.
    bool hasNote(const AppAccessAuditItem& app) const;

private:
    std::unordered_map<std::string_view, std::vector<const AppAccessReviewNote*>> byPath_;
};

// What the App access page lists and how: search, review rank, order, cues, counts and the texts of its
// detail panes. Pure; any thread.
struct AppAccessLists {
    // The text a search looks in: the fields joined with single spaces.
    static std::string searchText(const AppAccessAuditItem& app);
    static std::string searchText(const StartupAuditItem& item);
    // An empty search matches everything; otherwise the text must contain it, case ignored.
    static bool matches(std::string_view searchText, std::string_view search);

    // 0 to 4 (primary areas: AppAccessArea's): 4 a primary area marked allowed with startup evidence (a launch file, or Login Items marked
    // allowed), 3 a primary area marked allowed alone, 2 startup evidence alone, 1 any saved note, 0 none.
    static int reviewPriority(const AppAccessNoteIndex& notes, const AppAccessAuditItem& app);
    static std::string_view listCue(int rank, const AppAccessAuditItem& app);

    // The audit's applications that match the search, highest rank first, then by name as a file manager
    // orders names; equal names keep the audit's order.
    static std::vector<const AppAccessAuditItem*> apps(const AppAccessAudit& audit, const AppAccessNoteIndex& notes,
                                                       std::string_view search);
    // Every launch file: each application's in the audit's order, then the others.
    static std::vector<const StartupAuditItem*> allStartupItems(const AppAccessAudit& audit);
    // The launch files that match the search, by label as a file manager orders names (stable).
    static std::vector<const StartupAuditItem*> startupItems(const AppAccessAudit& audit, std::string_view search);

    struct StartupCounts {
        int userAgents = 0;
        int allUserAgents = 0;
        int systemDaemons = 0;
        friend bool operator==(const StartupCounts&, const StartupCounts&) = default;
    };
    static StartupCounts startupCounts(const AppAccessAudit& audit);

    // "N top-level apps · N launch files checked · N unavailable entries[ · scan limit reached][ · <folder>
    // not listed whole: over the 2,048-entry budget]... · <time>".
    static std::string summaryLine(const AppAccessAudit& audit, std::string_view timeText);
    // "N in your folders · N in all-user folders · N system services · Startup Applications are your autostart
    // entries".
    static std::string startupSummaryLine(const AppAccessAudit& audit);

    // A review row's label for its note (none: "Not checked"); a Login Items row says "Shown enabled".
    static std::string_view statusLabel(const AppAccessReviewNote* note, bool loginItemsRow);
    // The label of a menu item that records `status` in a row.
    static std::string_view statusItem(AppAccessReviewStatus status, bool loginItemsRow);

    // The running state of an application, and of a launch file, for the audit they come from.
    static std::string runningLine(const AppAccessAudit* audit, const AppAccessAuditItem& app);
    static std::string_view launchRunningLine(const AppAccessAudit* audit, const StartupAuditItem& item);
    static std::string declarationsLine(const AppAccessAuditItem& app);
    // "Desktop permission store: " and the stored values of the area in words (AppAccessArea::decisionWords).
    static std::string storedDecisionLine(std::string_view area, const std::vector<std::string>& values);

    // The lines of a code reading, without its "Checked" line: for an unavailable reading its line and the
    // reason when one is known; for a valid one the record line (package or Flatpak), the package line with
    // its version or commit when there is a package, the sandbox line and the entitlements line.
    struct CodeLine {
        std::string text;
        bool secondary = false;  // drawn in the secondary colour
        bool selectable = false; // the package, which a person may copy
    };
    static std::vector<CodeLine> codeLines(const InstalledAppCodeEvidence& evidence);
};

} // namespace pv
