// The live model's page rows, grouping and process texts: the memo lives in the model's state; the rules
// are the core's.

#include "live/model/live_view_model.hpp"

#include "common/date_text.hpp"
#include "live/process_texts.hpp"
#include "live/process_time_texts.hpp"

namespace pv {

// The clock is read afresh on each call, and a null snapshot pointer stands for a model that has
// not sampled yet.
PageRowContext LiveViewModel::rowContext() const {
    return PageRowContext{state_.snapshot ? &*state_.snapshot : nullptr,
                          state_.index,
                          state_.search,
                          state_.sortOrder,
                          state_.includeSystem,
                          state_.agents,
                          services_.clock->now()};
}

// Emits nothing: the caller gets the agents' change back and applies it after its own
// snapshotChanged, so no slot sees a half-written state.
AgentStateChange LiveViewModel::writeSnapshot(LiveSnapshot snapshot, std::optional<WorkloadIndex> index) {
    state_.snapshot = std::move(snapshot);
    // A given index must have been built from this same snapshot, as publishStep's worker does.
    // Without one it is built here, from the snapshot stored a line above, which is why that line
    // comes first.
    state_.index = index ? std::move(*index) : WorkloadIndex(state_.snapshot->sharedProcesses());
    // publishStep puts the worker's finished rows into the memo only after this call, since this
    // reset belongs to the snapshot change.
    state_.rowMemo.resetForSnapshot();
    return state_.agents.reconcile(&*state_.snapshot, services_.clock->now());
}

void LiveViewModel::publishSnapshot(LiveSnapshot snapshot) {
    const AgentStateChange change = writeSnapshot(std::move(snapshot));
    emit snapshotChanged();
    applyAgentChange(change);
    wakeAgentPresence();
}

// The result is a reference, not a copy: read it at once rather than keeping it across a new
// snapshot, search, order or owner filter.
const ProcessRows& LiveViewModel::rows(LivePage page) {
    return state_.rowMemo.rows(page, rowContext());
}

std::vector<ProcessGroup> LiveViewModel::groupedRows(LivePage page) {
    return state_.rowMemo.groups(page, state_.grouping, rowContext());
}

// The memo is dropped before the signal, so a slot that reads rows at once gets them under the new
// search. A refresh pass already running compares its search with this one when it publishes and
// leaves its own rows out if they differ.
void LiveViewModel::setSearch(std::string search) {
    state_.search = std::move(search);
    state_.rowMemo.dropAll();
    emit searchChanged();
}

void LiveViewModel::setIncludeSystem(bool include) {
    state_.includeSystem = include;
    state_.rowMemo.dropAll();
    emit includeSystemChanged();
}

void LiveViewModel::setSortOrder(ProcessSortOrder order) {
    state_.sortOrder = std::move(order);
    state_.rowMemo.dropAll();
    emit sortOrderChanged();
}

// No drop is needed here, because groupedRows hands the grouping to the memo on each read.
void LiveViewModel::setGrouping(ProcessGrouping grouping) {
    if (grouping == state_.grouping) return;
    state_.grouping = grouping;
    emit groupingChanged();
}

void LiveViewModel::dropRowCache() {
    state_.rowMemo.dropAll();
}

const LiveProcess* LiveViewModel::ancestorApp(const LiveProcess& process) const {
    return PageRows::ancestorApp(process, state_.index);
}

std::vector<LiveProcess> LiveViewModel::topContributors(ToolbarMetric metric, std::int64_t limit) const {
    return ProcessTexts::topContributors(state_.snapshot ? &*state_.snapshot : nullptr, metric, limit);
}

QString LiveViewModel::processContext(const LiveProcess& process) const {
    return QString::fromStdString(ProcessTexts::processContext(process, state_.index));
}

QString LiveViewModel::processSubtitle(const LiveProcess& process) const {
    return QString::fromStdString(ProcessTexts::processSubtitle(process));
}

// The start is told relative to the snapshot's date, so the line agrees with the sampled data on
// show; the clock serves only before the first snapshot.
QString LiveViewModel::reviewStartLine(const LiveProcess& process) const {
    const Date reference = state_.snapshot ? state_.snapshot->date() : services_.clock->now();
    return QString::fromStdString(
        ProcessTimeTexts::startLine(process.id(), reference, date_text::currentTimeLocale()));
}

QString LiveViewModel::observerSummary() const {
    return QString::fromStdString(
        ProcessTexts::observerSummary(state_.snapshot ? &*state_.snapshot : nullptr, services_.ownPID));
}

const LiveProcess* LiveViewModel::observedProcess(const LiveProcess& process) const {
    return ProcessTexts::observedProcess(state_.snapshot ? &*state_.snapshot : nullptr, process);
}

const LiveProcess* LiveViewModel::selected() const {
    return ProcessTexts::selected(state_.snapshot ? &*state_.snapshot : nullptr, state_.selection);
}

} // namespace pv
