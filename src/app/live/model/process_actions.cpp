/*
 * Takes a stop from the user's request to its reported result: targets wait in a review, a
 * confirmation sends them to a worker, and the results come back to be journalled and shown. A
 * quit from a load alert skips the review and may ask the application through the desktop session
 * instead of signalling it. Both ways raise the busy flag in the shared model state, which also
 * holds back the sampling loop, then wait a settle time and run a refresh pass. Only the stop call
 * itself runs off this object's thread; saving and refreshing go through the hooks.
 */
#include "live/model/process_actions.hpp"

#include "actions/load_alert_quit.hpp"
#include "actions/stop_review.hpp"
#include "process/process_control.hpp"
#include "pv_proc_reader.hpp"
#include "sampling/app_membership.hpp"
#include "widgets/text_line.hpp"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace pv {
namespace {

// Lets a refusal return the same future type as a real run, with its answer already readable.
template <class T> QFuture<T> finished(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

QFuture<void> finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

// Both stop functions hold their own shared pointer to the clock, so a worker can still use it
// after the services are gone.
ProcessActions::Services ProcessActions::Services::system(std::shared_ptr<DesktopSession> desktop,
                                                          std::shared_ptr<const Clock> clock) {
    Services services;
    services.stop = [clock](const std::vector<LiveProcess>& processes, bool force) {
        return ProcessControl::stop(processes, force, *clock);
    };
    // Differs from the plain stop by a membership check handed along for each process, asked of
    // the system's process reader rather than of the snapshot.
    services.stopApplication = [clock](const std::vector<LiveProcess>& processes, bool force) {
        return ProcessControl::stop(processes, force, *clock, [](const LiveProcess& process) {
            return AppMembership::holds(native::ProcReader::system(), process);
        });
    };
    services.desktop = std::move(desktop);
    // Moved last: the two lambdas above must have copied the pointer first, or they would hold a
    // null clock.
    services.clock = std::move(clock);
    return services;
}

ProcessActions::ProcessActions(LiveModelState& state, ProcessLifecycleJournal& lifecycle, Hooks hooks,
                               Services services, QObject* parent)
    : QObject(parent), state_(state), lifecycle_(lifecycle), hooks_(std::move(hooks)),
      services_(std::move(services)) {}

// When nothing in the list can be stopped, a review already open stays as it is. Otherwise the new
// review replaces it under a fresh number.
void ProcessActions::prepare(const std::vector<LiveProcess>& processes) {
    auto targets = StopReview::stoppable(processes);
    if (targets.empty()) return;
    state_.review = LiveReview{nextReviewID_++, std::move(targets)};
    emit reviewChanged();
}

void ProcessActions::prepareSelected() {
    if (!state_.snapshot) return;
    prepare(StopReview::selected(state_.snapshot->processes(), state_.selection));
}

void ProcessActions::prepareRowStop(const LiveProcess& row, LivePage page) {
    if (state_.performingAction) return;
    prepare(StopReview::rowTargets(row, page == LivePage::agents, state_.index));
}

void ProcessActions::prepareFamilies(const std::vector<LiveProcess>& processes) {
    prepare(StopReview::families(processes, state_.index));
}

void ProcessActions::dismissReview() {
    if (!state_.review) return;
    state_.review.reset();
    emit reviewChanged();
}

// A refused confirmation returns a finished future and changes nothing. An accepted one finishes
// its future only after the settle time and the refresh that follows.
QFuture<void> ProcessActions::confirmStop(bool force) {
    if (!StopReview::mayConfirm(state_.review.has_value(), state_.performingAction)) return finished();
    // Raised before the review is cleared, so a slot woken by reviewChanged already finds the
    // action running.
    setPerformingAction(true);
    std::vector<LiveProcess> targets = std::move(state_.review->targets);
    state_.review.reset();
    emit reviewChanged();
    // Copied before any signal goes out, so the journal gets the processes as they stood before
    // the stop, even if the snapshot is replaced meanwhile.
    auto observed = this->observed();

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    stopOffThread(services_.stop, StopReview::signalOrder(std::move(targets)), force,
                  [this, force, observed = std::move(observed), promise](std::vector<StopResult> results) {
                      // The journal reads the results before setOutcomes moves them away, and the
                      // save comes after both so that it includes the new entries.
                      StopReview::journal(lifecycle_, results, force, observed);
                      setOutcomes(std::move(results));
                      persistLifecycle();
                      afterSettle([this, promise] {
                          afterRefresh(false, [this, promise] {
                              // The flag falls before the promise finishes, so whoever waits on
                              // the future can start another action at once.
                              setPerformingAction(false);
                              promise->finish();
                          });
                      });
                  });
    return promise->future();
}

QFuture<QString> ProcessActions::quitFromLoadAlert(const LoadContributor& contributor) {
    // These may refer into the caller's contributor, so they are used only until this function
    // returns; the worker's callback keeps a detached copy instead.
    const LiveProcess& owner = contributor.owner();
    const std::string& name = contributor.name();
    if (auto refusal =
            LoadAlertQuit::refusal(state_.performingAction, state_.review.has_value(), name, owner))
        return finished(qText(*refusal));
    setPerformingAction(true);
    auto observed = this->observed();

    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    // The note is written once the pass after the stop is in, so it can say what still runs.
    auto close = [this, promise](std::function<std::string()> text) {
        // Saves at once, so each caller must have written its journal entries before calling
        // close.
        persistLifecycle();
        afterSettle([this, promise, text = std::move(text)] {
            // Unlike confirmStop, this way lowers the flag before the pass rather than after it.
            // The pass runs in background mode when no window is visible.
            setPerformingAction(false);
            afterRefresh(state_.visibleSurfaces.empty(), [promise, text] {
                promise->addResult(qText(text()));
                promise->finish();
            });
        });
    };

    const bool applicationWorkload = contributor.kind() == LoadContributor::Kind::app;
    // Without a desktop session (no display) there is nobody to ask.
    if (services_.desktop &&
        LoadAlertQuit::asksApplication(applicationWorkload, owner, *services_.desktop, services_.inspect)) {
        const Date date = services_.clock->now();
        // This only asks: accepted tells whether the request was taken, not whether the
        // application has quit. The journal records it as unforced, and the outcomes of an earlier
        // stop stay in place.
        const bool accepted = services_.desktop->terminate(owner.id().pid);
        lifecycle_.record(owner, date, false, accepted, observed, LoadAlertQuit::journalRequest);
        close([text = LoadAlertQuit::requestText(name, accepted)] { return text; });
        return promise->future();
    }

    // An application the desktop runs is stopped as it runs now, every process of it included, and none
    // that has left it since the pass.
    auto targets = state_.snapshot ? contributor.targetsIn(state_.index) : contributor.targets();
    // Both conditions must hold for the membership check to apply. A contributor of the app kind
    // whose owner is not in a desktop application goes through the plain stop.
    const bool desktopApplication = applicationWorkload && owner.inDesktopApp();
    stopOffThread(desktopApplication && services_.stopApplication ? services_.stopApplication : services_.stop,
                  StopReview::signalOrder(std::move(targets)), false,
                  [this, contributor = contributor.detached(), observed = std::move(observed),
                   close](std::vector<StopResult> results) {
                      StopReview::journal(lifecycle_, results, false, observed);
                      // The lambda copies the results because setOutcomes moves them away below,
                      // while this text is made only after the refresh. It then counts what still
                      // runs against the index current at that time, or 0 without a snapshot.
                      close([this, contributor, results] {
                          const std::size_t running =
                              state_.snapshot
                                  ? contributor.stillRunning(state_.index, LoadAlertQuit::leftApplication(results))
                                  : 0;
                          return LoadAlertQuit::stopText(contributor.name(), results, running);
                      });
                      setOutcomes(std::move(results));
                  });
    return promise->future();
}

// The wording draws on the confirmed exits and the current processes, so the same result can read
// differently after a later pass. Without a snapshot the process list is empty.
QString ProcessActions::outcomeText(const StopResult& result) const {
    const std::vector<LiveProcess> none;
    const auto& current = state_.snapshot ? state_.snapshot->processes() : none;
    return qText(StopReview::outcomeText(result, state_.confirmedExits, current));
}

void ProcessActions::setPerformingAction(bool value) {
    if (state_.performingAction == value) return;
    state_.performingAction = value;
    emit performingActionChanged();
}

// The results replace the earlier ones whole. The next published pass forgets confirmed exits that
// belong neither to these outcomes nor to the journal's pending checks.
void ProcessActions::setOutcomes(std::vector<StopResult> results) {
    state_.outcomes = std::move(results);
    emit outcomesChanged();
}

std::vector<LiveProcess> ProcessActions::observed() const {
    return state_.snapshot ? state_.snapshot->processes() : std::vector<LiveProcess>{};
}

// Runs stop on a worker and hands its results to done on this object's thread. The watcher is this
// object's child, so if the object goes first, done is never called.
void ProcessActions::stopOffThread(Services::Stop stop, std::vector<LiveProcess> targets, bool force,
                                   std::function<void(std::vector<StopResult>)> done) {
    // The worker gets its own copies of what it needs, never this object: the model may go first.
    auto* watcher = new QFutureWatcher<std::vector<StopResult>>(this);
    // Connected before setFuture, so a run that ends at once is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
        // Deferred, because the watcher is still emitting the signal that runs this lambda.
        watcher->deleteLater();
        std::vector<StopResult> results;
        // A worker that failed (it can only run out of memory) reports nothing rather than holding the
        // busy flag for ever.
        try {
            watcher->waitForFinished(); // rethrows what the worker threw
            if (watcher->future().resultCount() > 0) results = watcher->result();
        } catch (...) {
        }
        // Reached after a failure too, with an empty list, so the steps that lower the busy flag
        // still follow.
        done(std::move(results));
    });
    watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [stop = std::move(stop), targets = std::move(targets),
                                                          force] { return stop(targets, force); }));
}

// With this object as the timer's context, the callback is dropped if the object goes before the
// time is up.
void ProcessActions::afterSettle(std::function<void()> done) {
    QTimer::singleShot(services_.settle, this, std::move(done));
}

void ProcessActions::persistLifecycle() {
    if (hooks_.persistLifecycle) hooks_.persistLifecycle();
}

// done may run inside this call: without a refresh hook, or when the returned future is already
// finished. The model's refresh gives such a future when another pass is under way, so done then
// does not wait for that pass.
void ProcessActions::afterRefresh(bool background, std::function<void()> done) {
    QFuture<void> pass = hooks_.refresh ? hooks_.refresh(background) : QFuture<void>();
    if (!hooks_.refresh || pass.isFinished()) {
        done();
        return;
    }
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done();
    });
    watcher->setFuture(pass);
}

} // namespace pv
