#pragma once

// moc of Qt 6.4 cannot parse every construct of the core headers, and needs none of them.
#ifndef Q_MOC_RUN
#include "alerts/load_contributor.hpp"
#include "common/clock.hpp"
#include "knowledge/process_lifecycle_journal.hpp"
#include "knowledge/process_presence.hpp"
#include "live/live_model_state.hpp"
#include "live/live_page.hpp"
#include "platform/desktop_session.hpp"
#include "process/live_process.hpp"
#include "process/stop_result.hpp"
#endif

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace pv {

// The two actions the live model takes on processes, both after an explicit request of the user: the
// reviewed stop (open a review, confirm it) and the quit offered by a load alert. It reads and writes the
// model's review, outcomes and busy flag, notes sent signals in the lifecycle journal, and asks the model for
// the journal save and the refresh pass that follow. Signals are sent on a worker thread; everything else
// runs on the GUI thread, and at most one action runs at a time.
class ProcessActions : public QObject {
    Q_OBJECT
public:
    // What the model does after an action. An empty hook is skipped: without a save the journal stays in
    // memory, and without a refresh pass the action ends after its settle pause.
    struct Hooks {
        // Saves the journal; not awaited.
        std::function<void()> persistLifecycle;
        // One refresh pass; `background` when no window is visible.
        std::function<QFuture<void>(bool background)> refresh;
    };
    // What the actions use of the system; tests replace them.
    struct Services {
        using Stop = std::function<std::vector<StopResult>(const std::vector<LiveProcess>&, bool force)>;
        Stop stop;
        // The stop of an application the desktop runs, quit from a load alert: a process is signalled only
        // while its groups, read again at that moment, still place it in the application.
        Stop stopApplication;
        // The desktop that may be asked to quit an application.
        std::shared_ptr<DesktopSession> desktop;
        ProcessPresence (*inspect)(const ProcessIdentity&) = &ProcessPresence::inspect;
        // The pause between the signals and the refresh pass, so processes have a moment to exit.
        std::chrono::milliseconds settle{1000};
        // Dates a quit request in the journal, as the stop road dates its signals.
        std::shared_ptr<const Clock> clock = Clock::system();

        // The real signal road and this desktop, dated by `clock`.
        static Services system(std::shared_ptr<DesktopSession> desktop,
                               std::shared_ptr<const Clock> clock = Clock::system());
    };

    ProcessActions(LiveModelState& state, ProcessLifecycleJournal& lifecycle, Hooks hooks, Services services,
                   QObject* parent = nullptr);

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Opens a review of those given processes that may be stopped, replacing an open one; with none left,
    // nothing opens and an open review stays as it was.
    void prepare(const std::vector<LiveProcess>& processes);
    // A review of the selected processes of the current snapshot, in snapshot order.
    void prepareSelected();
    // A review of one row: the whole session tree on the agent sessions page, else the row alone. Does
    // nothing while a stop or quit runs.
    void prepareRowStop(const LiveProcess& row, LivePage page);
    // A review of these processes with all their descendants, each once.
    void prepareFamilies(const std::vector<LiveProcess>& processes);
    // Closes the open review without stopping anything (the confirmation sheet was dismissed).
    void dismissReview();

    // Stops the targets of the open review (SIGKILL when `force`), descendants first, off the GUI thread;
    // then notes the journal, saves it, waits a moment and runs a foreground refresh pass. The busy flag
    // holds from the confirmation to the end of that pass. The future finishes when all is done; at once
    // when no review is open, or when a quit runs (the review then stays open).
    QFuture<void> confirmStop(bool force);

    // Quits the workload of a load alert and finishes with the note to show: asks its application to quit
    // when the desktop can, else signals its processes (never forcefully). Refused while another action runs
    // or a review is open, and for a protected owner. The busy flag is cleared before the closing refresh
    // pass, which is a background pass when no window is visible.
    QFuture<QString> quitFromLoadAlert(const LoadContributor& contributor);

    // The text of one outcome of the last stop.
    QString outcomeText(const StopResult& result) const;

signals:
    void reviewChanged();
    void outcomesChanged();
    void performingActionChanged();

private:
    void setPerformingAction(bool value);
    void setOutcomes(std::vector<StopResult> results);
    std::vector<LiveProcess> observed() const;
    // Runs `stop` on the worker pool and hands the results to `done` on the GUI thread.
    void stopOffThread(Services::Stop stop, std::vector<LiveProcess> targets, bool force,
                       std::function<void(std::vector<StopResult>)> done);
    // Calls `done` on the GUI thread after the settle pause.
    void afterSettle(std::function<void()> done);
    void persistLifecycle();
    // Calls `done` on the GUI thread once the refresh pass has finished.
    void afterRefresh(bool background, std::function<void()> done);

    LiveModelState& state_;
    ProcessLifecycleJournal& lifecycle_;
    Hooks hooks_;
    Services services_;
    std::uint64_t nextReviewID_ = 1;
};

} // namespace pv
