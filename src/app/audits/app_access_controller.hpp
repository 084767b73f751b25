#pragma once

// The state of the App access page and its work: the latest audit of launch files and applications, the
// user's review notes, the decisions the desktop's permission store holds, the search, section and selection,
// code evidence on request, and the two reviewed actions with their sheets' candidates and outcome message. Every piece of work runs on a worker of its
// own (the scan, the notes, the code reading, the reset, the move), one at a time each; results arrive on the
// GUI thread. Workers hold what they use, never the controller, which may go while they run.

#ifndef Q_MOC_RUN
#include "audits/app_access_lists.hpp"
#include "audits/reviewed_access_actions.hpp"
#endif

#include <QObject>
#include <QString>
#include <QThreadPool>

#include "common/expected.hpp"
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace pv {

class LiveViewModel;

class AppAccessController : public QObject {
    Q_OBJECT
public:
    enum class Section { apps, startup };

    struct Services {
        std::string home;                 // the scan's home folder
        AppAccessAuditReader::Locations locations; // where the scan looks (config and data homes, /etc, PATH)
        std::filesystem::path notesFile;  // the review notes file
        std::shared_ptr<Trash> trash;     // where a reviewed launch file goes
        std::shared_ptr<PermissionStore> permissionStore; // the desktop's record of apps' decisions
        std::shared_ptr<InstalledAppCodeEvidenceReader> codeReader;
        // How long one reading of the permission store may take, all its lookups together.
        std::chrono::milliseconds storeDeadline = PermissionDecisionResetter::readingDeadline;
        // Runs one scan; the reader over `locations` when empty (tests hold a scan with it).
        std::function<AppAccessAudit(const std::string& home, std::span<const LiveProcess> processes,
                                     bool liveSampleAvailable, std::stop_token stop)>
            scanner;

        // The product's: this user's folders, notes file and Trash, the session bus's permission store and
        // this system's package records.
        static Services system(std::string home);
    };

    AppAccessController(LiveViewModel& live, Services services, QObject* parent = nullptr);
    ~AppAccessController() override;

    const Services& services() const { return services_; }

    // Page state.
    const std::shared_ptr<const AppAccessAudit>& audit() const { return audit_; }
    bool scanning() const { return scanning_; }
    const QString& search() const { return search_; }
    const std::optional<std::string>& selectedPath() const { return selectedPath_; }
    Section section() const { return section_; }
    const std::vector<AppAccessReviewNote>& reviewNotes() const { return notes_; }
    bool reviewSaveFailed() const { return reviewSaveFailed_; }
    bool showOtherAreas() const { return showOtherAreas_; }
    const std::optional<InstalledAppCodeEvidence>& codeEvidence() const { return codeEvidence_; }
    bool checkingCode() const { return checkingCode_; }
    const std::optional<LaunchFileTrashCandidate>& fileReview() const { return fileReview_; }
    const std::optional<PermissionResetCandidate>& permissionReview() const { return permissionReview_; }
    const std::optional<QString>& actionMessage() const { return actionMessage_; }
    // The decisions the desktop's permission store held when last read, or why it could not be read; empty
    // before the first reading.
    const std::optional<Expected<PermissionDecisionResetter::Decisions, std::string>>& storedDecisions() const {
        return decisions_;
    }
    // A reading of the permission store runs.
    bool readingDecisions() const { return readingDecisions_; }
    // The app's stored values in the area, or null.
    const std::vector<std::string>* storedDecision(const AppAccessAuditItem& app, std::string_view area) const;
    // Whether the store holds a decision of any app in the area.
    bool storeHolds(std::string_view area) const;
    // The areas the app's review lists (AppAccessArea::listed), primary or the others.
    std::vector<std::string_view> reviewAreas(const AppAccessAuditItem& app, bool primary) const;
    // The reset the review row of the area offers: only where the store holds a decision of the app.
    std::optional<PermissionResetCandidate> resetCandidate(const AppAccessAuditItem& app, std::string_view area) const;
    bool acting() const { return acting_; }

    // Derived for the lists and panes, from the state at the moment of asking.
    std::vector<const AppAccessAuditItem*> apps() const;
    std::vector<const StartupAuditItem*> startupItems() const;
    const AppAccessAuditItem* selectedApp() const;
    const StartupAuditItem* selectedStartup() const;
    const AppAccessReviewNote* note(const AppAccessAuditItem& app, std::string_view area) const;
    int reviewPriority(const AppAccessAuditItem& app) const;
    std::string_view listCue(const AppAccessAuditItem& app) const;

    void setSearch(const QString& search);
    void setSection(Section section);
    void setSelectedPath(std::optional<std::string> path);
    void setShowOtherAreas(bool shown);

    // The page came on screen: loads the notes, then scans while there is no audit; the scan it starts stops
    // when the page leaves the screen.
    void appeared();
    void disappeared();
    // Runs one scan unless one runs.
    void refresh();

    // Saves or clears a note of an application and area; a failure sets the save-failure flag.
    void record(AppAccessReviewStatus status, const AppAccessAuditItem& app, const std::string& area);
    void removeNote(const AppAccessAuditItem& app, const std::string& area);
    // Reads the selected application's code evidence; a reading for an earlier selection is dropped.
    void inspectCode(const AppAccessAuditItem& app);

    // The reviewed move: forms the candidate (a refusal is the message, no sheet), then moves it on
    // confirmation; a move rescans.
    void prepareTrash(const StartupAuditItem& item);
    void moveToTrash();
    void cancelTrash();
    // The reviewed reset: the review row offers the candidate, confirmation resets it and clears its note.
    void reviewPermission(PermissionResetCandidate candidate);
    void resetPermission();
    void cancelPermission();

signals:
    // After every change of the state above.
    void changed();
    // A scan ended and its audit is the current one.
    void scanFinished();
    // The selection changed, so the detail column starts again at the top.
    void selectionChanged();

private:
    void startScan(std::stop_token stop);
    void notesSaved(std::vector<AppAccessReviewNote> notes);
    void notesFailed();
    void readDecisions();
    std::string configHome() const;
    template <class T, class Work, class Done>
    void run(QThreadPool& pool, Work work, Done done);

    LiveViewModel& live_;
    Services services_;
    std::shared_ptr<AppAccessAuditReader> reader_;
    std::shared_ptr<AppAccessReviewStore> store_;
    std::shared_ptr<PermissionDecisionResetter> resetter_;
    QThreadPool scanPool_, notesPool_, codePool_, actionPool_;

    std::shared_ptr<const AppAccessAudit> audit_;
    bool scanning_ = false;
    std::optional<std::stop_source> appearanceScan_;
    QString search_;
    std::optional<std::string> selectedPath_;
    Section section_ = Section::apps;
    std::vector<AppAccessReviewNote> notes_;
    bool reviewSaveFailed_ = false;
    bool showOtherAreas_ = false;
    std::optional<InstalledAppCodeEvidence> codeEvidence_;
    bool checkingCode_ = false;
    std::optional<LaunchFileTrashCandidate> fileReview_;
    std::optional<PermissionResetCandidate> permissionReview_;
    std::optional<QString> actionMessage_;
    bool acting_ = false;
    std::optional<Expected<PermissionDecisionResetter::Decisions, std::string>> decisions_;
    bool readingDecisions_ = false;
};

} // namespace pv
