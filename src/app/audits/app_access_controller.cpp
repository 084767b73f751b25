/*
 * Carries the App access page's slow work through run(): a closure goes to a thread pool, and a
 * second closure takes its result back on the GUI thread, stores it in the members and emits
 * changed(). A page visit loads the notes first, then scans if there is no audit yet; a finished
 * scan replaces the audit, clears the selection, emits scanFinished() and starts a reading of the
 * permission store. Lists, selected items and notes are worked out on request from audit_, search_
 * and notes_, so the pointers handed out last only until those members are replaced. The file move
 * and the permission reset share acting_, which lets one of them run at a time, and a successful
 * move stays "acting" until a scan has landed.
 */
#include "audits/app_access_controller.hpp"

#include "audits/audits_texts.hpp"
#include "desktop/desktop_trash.hpp"
#include "desktop/portal_permission_store.hpp"
#include "live/model/live_view_model.hpp"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace pv {

namespace texts = audits_texts;
using Note = AppAccessReviewNote;

namespace {

// What a worker hands back: a value, or the text of why there is none.
template <class T> struct Outcome {
    std::optional<T> value;
    // Stays empty when what was thrown is not a std::exception, so an absent value is the sign of
    // failure, not this text.
    QString failure;
};

// Turns anything thrown by the work into an Outcome inside the worker. A QFuture would otherwise
// keep the exception and throw it again from result(), in the middle of the GUI thread's finished
// handler.
template <class T, class F> Outcome<T> attempt(F&& work) {
    try {
        return {std::forward<F>(work)(), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    } catch (...) {
        return {std::nullopt, QString()};
    }
}

} // namespace

// Leaves scanner empty and storeDeadline at its default; the constructor then supplies a scanner
// over the locations set here.
AppAccessController::Services AppAccessController::Services::system(std::string home) {
    Services services;
    services.home = std::move(home);
    services.locations = AppAccessAuditReader::Locations::forCurrentUser();
    services.notesFile = AppAccessReviewStore::defaultLocation();
    services.trash = std::make_shared<DesktopTrash>();
    services.permissionStore = std::make_shared<PortalPermissionStore>();
    services.codeReader = std::make_shared<InstalledAppCodeEvidenceReader>();
    return services;
}

// The helpers are built from services_, not from the parameter, which has been moved from by then.
// This relies on services_ being declared before reader_, store_ and resetter_ in the class, since
// members are initialised in declaration order.
AppAccessController::AppAccessController(LiveViewModel& live, Services services, QObject* parent)
    : QObject(parent), live_(live), services_(std::move(services)),
      reader_(std::make_shared<AppAccessAuditReader>(services_.locations)),
      store_(std::make_shared<AppAccessReviewStore>(services_.notesFile)),
      resetter_(std::make_shared<PermissionDecisionResetter>(
          services_.permissionStore ? services_.permissionStore : std::make_shared<PortalPermissionStore>())) {
    if (!services_.codeReader) services_.codeReader = std::make_shared<InstalledAppCodeEvidenceReader>();
    // The default scanner shares ownership of the reader instead of capturing the controller, so a
    // scan on a worker thread touches no member.
    if (!services_.scanner)
        services_.scanner = [reader = reader_](const std::string& home, std::span<const LiveProcess> processes,
                                               bool live, std::stop_token stop) {
            return reader->scan(home, processes, live, std::move(stop));
        };
    // One thread per pool makes jobs of the same pool run one after another, in the order they
    // were queued. Store readings, moves and resets all use actionPool_ and therefore wait for
    // each other, while a long scan holds up none of them.
    for (QThreadPool* pool : {&scanPool_, &notesPool_, &codePool_, &actionPool_})
        pool->setMaxThreadCount(1);
}

AppAccessController::~AppAccessController() {
    // The pools wait for their work as they go; a scan the page started stops at its next folder.
    if (appearanceScan_) appearanceScan_->request_stop();
}

// Runs work on the pool and hands its result to done on the controller's thread. The watcher is a
// child of the controller and the controller is also the connection's context, so done is not
// called once the controller is gone. Work must capture copies or shared pointers; done may
// capture this.
template <class T, class Work, class Done>
void AppAccessController::run(QThreadPool& pool, Work work, Done done) {
    auto* watcher = new QFutureWatcher<T>(this);
    // Connected before setFuture(), so that work which ends at once still finds its handler in
    // place.
    connect(watcher, &QFutureWatcher<T>::finished, this, [watcher, done = std::move(done)]() mutable {
        done(watcher->result());
        // The watcher is still emitting finished here, so its deletion waits for the event loop.
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&pool, std::move(work)));
}

// Filters anew on each call and returns pointers to the audit's items. They must not be kept past
// a scan, which replaces audit_. Before the first scan the list is empty.
std::vector<const AppAccessAuditItem*> AppAccessController::apps() const {
    if (!audit_) return {};
    return AppAccessLists::apps(*audit_, AppAccessNoteIndex(notes_), search_.toStdString());
}

std::vector<const StartupAuditItem*> AppAccessController::startupItems() const {
    if (!audit_) return {};
    return AppAccessLists::startupItems(*audit_, search_.toStdString());
}

// Looks in the filtered list, not in the whole audit: an application the search leaves out gives
// null, though selectedPath_ still names it. Widening the search again brings the selection back.
const AppAccessAuditItem* AppAccessController::selectedApp() const {
    if (!selectedPath_) return nullptr;
    for (const AppAccessAuditItem* app : apps())
        if (app->path == *selectedPath_) return app;
    return nullptr;
}

// In the startup section selectedPath_ holds the item's id rather than an application path.
const StartupAuditItem* AppAccessController::selectedStartup() const {
    if (!selectedPath_) return nullptr;
    for (const StartupAuditItem* item : startupItems())
        if (item->id == *selectedPath_) return item;
    return nullptr;
}

// The index is a temporary over notes_, so treat the pointer as good only until the notes are next
// replaced by a load, a save or a reset.
const Note* AppAccessController::note(const AppAccessAuditItem& app, std::string_view area) const {
    return AppAccessNoteIndex(notes_).note(app, area);
}

int AppAccessController::reviewPriority(const AppAccessAuditItem& app) const {
    return AppAccessLists::reviewPriority(AppAccessNoteIndex(notes_), app);
}

std::string_view AppAccessController::listCue(const AppAccessAuditItem& app) const {
    return AppAccessLists::listCue(reviewPriority(app), app);
}

void AppAccessController::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    emit changed();
}

void AppAccessController::setSection(Section section) {
    if (section == section_) return;
    section_ = section;
    // section_ is already the new one here, because this call may emit changed() itself and
    // listeners read the section. With nothing selected it returns without a signal, which is why
    // changed() is emitted again below.
    setSelectedPath(std::nullopt);
    emit changed();
}

// Drops what belonged to the earlier selection: its code evidence, the opened group of other areas
// and the save-failure flag. Selecting the same path again returns early and keeps all three.
void AppAccessController::setSelectedPath(std::optional<std::string> path) {
    if (path == selectedPath_) return;
    selectedPath_ = std::move(path);
    codeEvidence_.reset();
    showOtherAreas_ = false;
    reviewSaveFailed_ = false;
    // Sent before changed(), so a listener knows that the selection moved by the time it is told
    // to redraw.
    emit selectionChanged();
    emit changed();
}

void AppAccessController::setShowOtherAreas(bool shown) {
    if (shown == showOtherAreas_) return;
    showOtherAreas_ = shown;
    emit changed();
}

// The notes are read on each visit, but a scan follows only while there is no audit and none is
// running. It starts from the notes' handler, so the notes are in place before the audit arrives.
void AppAccessController::appeared() {
    run<std::vector<Note>>(notesPool_, [store = store_] { return store->load(); },
                           [this](std::vector<Note> notes) {
                               notes_ = std::move(notes);
                               emit changed();
                               if (!audit_ && !scanning_) {
                                   // A fresh source for each such scan: a stop request cannot be
                                   // taken back, so a token from a used source could stop the new
                                   // scan at once.
                                   appearanceScan_.emplace();
                                   startScan(appearanceScan_->get_token());
                               }
                           });
}

void AppAccessController::disappeared() {
    // Reaches only a scan started by appeared(). The source is dropped when a scan lands, and a
    // scan started by refresh() has none.
    if (appearanceScan_) appearanceScan_->request_stop();
}

void AppAccessController::refresh() {
    if (scanning_) return;
    // An empty token has no source behind it and never reports a stop, so a requested scan runs on
    // when the page is left.
    startScan({});
}

void AppAccessController::startScan(std::stop_token stop) {
    scanning_ = true;
    emit changed();
    // The snapshot of this moment; no sampling pass is asked for.
    const auto& snapshot = live_.state().snapshot;
    // The shared pointer keeps this process list alive for the worker while the live model moves
    // on. Without a snapshot the scanner gets an empty list and live = false, which tells "no
    // sample" apart from "nothing runs".
    auto processes = snapshot ? snapshot->sharedProcesses() : std::make_shared<const std::vector<LiveProcess>>();
    run<AppAccessAudit>(
        scanPool_,
        [scanner = services_.scanner, home = services_.home, processes, live = snapshot.has_value(), stop] {
            return scanner(home, *processes, live, stop);
        },
        [this](AppAccessAudit audit) {
            audit_ = std::make_shared<const AppAccessAudit>(std::move(audit));
            appearanceScan_.reset();
            // The new audit is already in place, so a listener called from here sees it, with
            // scanning_ still true.
            setSelectedPath(std::nullopt);
            scanning_ = false;
            emit changed();
            // scanning_ is false by now. This signal also ends a file move that waits for its
            // rescan.
            emit scanFinished();
            readDecisions();
        });
}

// Earlier decisions stay in decisions_ while the new reading runs. A failed reading comes back as
// the error inside the Expected and replaces them.
void AppAccessController::readDecisions() {
    readingDecisions_ = true;
    emit changed();
    run<Expected<PermissionDecisionResetter::Decisions, std::string>>(
        actionPool_, [resetter = resetter_, deadline = services_.storeDeadline] { return resetter->storedDecisions(deadline); },
        [this](Expected<PermissionDecisionResetter::Decisions, std::string> decisions) {
            decisions_ = std::move(decisions);
            readingDecisions_ = false;
            emit changed();
        });
}

bool AppAccessController::storeHolds(std::string_view area) const {
    // The first test asks whether a reading has ended at all, the second whether it succeeded;
    // either one failing counts as holding nothing.
    if (!decisions_ || !*decisions_) return false;
    for (const auto& [app, areas] : **decisions_)
        if (areas.contains(area)) return true;
    return false;
}

std::vector<std::string_view> AppAccessController::reviewAreas(const AppAccessAuditItem& app, bool primary) const {
    return AppAccessArea::listed(app, primary, [this](std::string_view area) { return storeHolds(area); });
}

// Looks up the bundle ID first and the area second, so an application without a bundle ID has no
// stored decision. The pointer leads into decisions_ and lasts until the next reading lands.
const std::vector<std::string>* AppAccessController::storedDecision(const AppAccessAuditItem& app,
                                                                    std::string_view area) const {
    if (!decisions_ || !*decisions_ || !app.bundleID) return nullptr;
    const auto byApp = (*decisions_)->find(*app.bundleID);
    if (byApp == (*decisions_)->end()) return nullptr;
    const auto byArea = byApp->second.find(area);
    return byArea == byApp->second.end() ? nullptr : &byArea->second;
}

std::optional<PermissionResetCandidate> AppAccessController::resetCandidate(const AppAccessAuditItem& app,
                                                                            std::string_view area) const {
    if (storedDecision(app, area) == nullptr) return std::nullopt;
    return PermissionResetCandidate::make(app, area);
}

// With no configured folder, a home of /home/user gives /home/user/.config.
std::string AppAccessController::configHome() const {
    return services_.locations.configHome.empty() ? services_.home + "/.config" : services_.locations.configHome;
}

// The store returns the whole list after a change, so it replaces notes_ instead of being merged.
// A success also takes back an earlier failure flag.
void AppAccessController::notesSaved(std::vector<Note> notes) {
    notes_ = std::move(notes);
    reviewSaveFailed_ = false;
    emit changed();
}

// notes_ is left alone, so the page keeps showing the last list it received.
void AppAccessController::notesFailed() {
    reviewSaveFailed_ = true;
    emit changed();
}

void AppAccessController::record(AppAccessReviewStatus status, const AppAccessAuditItem& app, const std::string& area) {
    // Taken when the user chooses, not when the worker gets to it, so waiting behind other note
    // work does not shift the time.
    const Date at = Date::now();
    run<Outcome<std::vector<Note>>>(
        notesPool_,
        [store = store_, path = app.path, bundleID = app.bundleID, area, status, at] {
            return attempt<std::vector<Note>>([&] { return store->record(path, bundleID, area, status, at); });
        },
        [this](Outcome<std::vector<Note>> outcome) {
            if (outcome.value)
                notesSaved(std::move(*outcome.value));
            else
                notesFailed();
        });
}

void AppAccessController::removeNote(const AppAccessAuditItem& app, const std::string& area) {
    run<Outcome<std::vector<Note>>>(
        notesPool_,
        [store = store_, path = app.path, area] {
            return attempt<std::vector<Note>>([&] { return store->remove(path, area); });
        },
        [this](Outcome<std::vector<Note>> outcome) {
            if (outcome.value)
                notesSaved(std::move(*outcome.value));
            else
                notesFailed();
        });
}

void AppAccessController::inspectCode(const AppAccessAuditItem& app) {
    checkingCode_ = true;
    emit changed();
    run<InstalledAppCodeEvidence>(codePool_, [reader = services_.codeReader, path = app.path] { return reader->inspect(path); },
                                  [this, path = app.path](InstalledAppCodeEvidence evidence) {
                                      // A reading for an application no longer selected is dropped.
                                      if (selectedPath_ == path) codeEvidence_ = std::move(evidence);
                                      // Cleared even when the reading was dropped; otherwise the
                                      // inspect button would stay disabled for the next selection.
                                      checkingCode_ = false;
                                      emit changed();
                                  });
}

void AppAccessController::prepareTrash(const StartupAuditItem& item) {
    try {
        // The candidate's constructor may refuse by throwing. An optional whose emplace() throws
        // is left empty, so a refusal opens no sheet and only sets the message below.
        fileReview_.emplace(item, configHome());
        actionMessage_.reset();
    } catch (const ReviewedAccessActionError& e) {
        actionMessage_ = QString::fromUtf8(e.what());
    }
    emit changed();
}

void AppAccessController::cancelTrash() {
    if (!fileReview_) return;
    fileReview_.reset();
    emit changed();
}

void AppAccessController::moveToTrash() {
    // acting_ is shared with resetPermission(), so a second click or the other action does nothing
    // while one runs.
    if (acting_ || !fileReview_) return;
    acting_ = true;
    emit changed();
    // The worker gets its own copy of the candidate and the handler its own copy of the label,
    // because cancelTrash() can empty fileReview_ while the move runs.
    run<Outcome<std::string>>(
        actionPool_,
        [candidate = *fileReview_, trash = services_.trash] {
            return attempt<std::string>([&] { return candidate.moveToTrash(*trash); });
        },
        [this, label = QString::fromStdString(fileReview_->item.label)](Outcome<std::string> outcome) {
            fileReview_.reset();
            if (!outcome.value) {
                actionMessage_ = outcome.failure;
                // A failed move needs no rescan, so the action ends here at once.
                acting_ = false;
                emit changed();
                return;
            }
            actionMessage_ = texts::moved(label);
            // The move is done once the page shows the rescan.
            if (!scanning_) refresh();
            // The handler must disconnect itself after one scan, but its connection exists only
            // once connect() has returned; the shared pointer is filled in afterwards. The scan
            // started above cannot finish before this, since its result arrives through the event
            // loop.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(this, &AppAccessController::scanFinished, this, [this, connection] {
                disconnect(*connection);
                acting_ = false;
                emit changed();
            });
            emit changed();
        });
}

void AppAccessController::reviewPermission(PermissionResetCandidate candidate) {
    permissionReview_ = std::move(candidate);
    emit changed();
}

void AppAccessController::cancelPermission() {
    if (!permissionReview_) return;
    permissionReview_.reset();
    emit changed();
}

void AppAccessController::resetPermission() {
    if (acting_ || !permissionReview_) return;
    acting_ = true;
    emit changed();
    // Tells three endings apart: the reset failed; it worked and the note was cleared; it worked
    // but the note could not be removed.
    struct Result {
        QString failure;                            // the reset failed, with this text
        bool reset = false;
        std::optional<std::vector<Note>> notes;     // the list after the note was cleared
    };
    run<Result>(
        actionPool_,
        [candidate = *permissionReview_, resetter = resetter_, store = store_] {
            Result result;
            // reset() gives nothing back, so true stands in as the value whose presence means
            // success.
            const auto reset = attempt<bool>([&] {
                resetter->reset(candidate);
                return true;
            });
            if (!reset.value) {
                result.failure = reset.failure;
                return result;
            }
            result.reset = true;
            // Runs only after a successful reset, so a failure above leaves the user's note as it
            // was. The error text is dropped here; an empty optional is enough to choose the
            // message.
            result.notes = attempt<std::vector<Note>>([&] { return store->remove(candidate.appPath, candidate.area); }).value;
            return result;
        },
        [this, candidate = *permissionReview_](Result result) {
            permissionReview_.reset();
            if (!result.reset) {
                actionMessage_ = result.failure;
            } else if (result.notes) {
                // Set directly and not through notesSaved(), so reviewSaveFailed_ keeps its value
                // and changed() goes out once, below.
                notes_ = std::move(*result.notes);
                actionMessage_ = texts::resetDone(texts::areaName(candidate.area), QString::fromStdString(candidate.appName));
            } else {
                actionMessage_ = texts::resetNoteKept;
            }
            acting_ = false;
            emit changed();
            // What the store holds now, so the row no longer offers what was forgotten.
            if (result.reset) readDecisions();
        });
}

} // namespace pv
