/*
 * Turns the live view model's rows for one page into a Qt item model, either a flat list or groups
 * with their processes one level below. A change in the live model runs refresh, which compares
 * the new targets with sections_ and announces removals, additions, one reorder and then the
 * values, so views can keep their selection and place. Only a switch between flat and grouped
 * resets the model. Child indexes carry their group's id as internal id and top-level ones carry
 * 0, which parent, process and apply depend on. Texts are made on demand, kept per process and
 * dropped when their inputs change.
 */
#include "live/table/process_table_model.hpp"

#include "live/live_page_texts.hpp"

#include "live/process_row_texts.hpp"
#include "live/process_texts.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace pv {

ProcessTableModel::ProcessTableModel(LiveViewModel& live, LivePage page, QObject* parent)
    : QAbstractItemModel(parent), live_(live), page_(page), columns_(columnsFor(page)) {
    // Flat mode reads sections_[0] without a check, so one section has to exist before anything
    // asks for rows.
    sections_.push_back(Section{});
    for (auto changed : {&LiveViewModel::snapshotChanged, &LiveViewModel::searchChanged,
                         &LiveViewModel::sortOrderChanged, &LiveViewModel::includeSystemChanged,
                         &LiveViewModel::groupingChanged})
        connect(&live_, changed, this, &ProcessTableModel::refresh);
    // Agent reports change which sessions the agents page lists, and no other page's rows.
    if (page_ == LivePage::agents)
        for (auto changed : {&LiveViewModel::agentSignalsChanged, &LiveViewModel::sharedCodexSignalsChanged,
                             &LiveViewModel::codexSessionLinksChanged, &LiveViewModel::absentAgentProcessesChanged})
            connect(&live_, changed, this, &ProcessTableModel::refresh);
    // The stop buttons follow a running stop.
    connect(&live_, &LiveViewModel::performingActionChanged, this, [this] {
        // The cached texts hold the enabled state of the stop button, so they must go before the
        // views read again; the rows themselves stay as they are and need no refresh.
        texts_.clear();
        announceValues();
    });
    // Only the active column's look changes with the order; the rows follow through refresh().
    connect(&live_, &LiveViewModel::sortOrderChanged, this,
            [this] { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); });
    refresh();
}

std::vector<ProcessTableModel::Column> ProcessTableModel::columnsFor(LivePage page) {
    switch (page) {
    case LivePage::ports:
        return {Column::leadingPorts, Column::icon, Column::process, Column::memory, Column::stop};
    case LivePage::agents:
        return {Column::icon, Column::process, Column::cpu, Column::memory, Column::ports, Column::stop};
    case LivePage::workloads:
    case LivePage::memory:
        break;
    }
    return {Column::icon, Column::process, Column::running, Column::cpu, Column::memory, Column::ports};
}

bool ProcessTableModel::showsPorts(LivePage page) {
    const auto columns = columnsFor(page);
    return std::any_of(columns.begin(), columns.end(),
                       [](Column c) { return c == Column::leadingPorts || c == Column::ports; });
}

// No key means no sort button in the header and a click that does nothing. Both ports columns
// share one key, which works because no page shows both.
std::optional<ProcessSortKey> ProcessTableModel::sortKey(Column column) {
    switch (column) {
    case Column::leadingPorts:
    case Column::ports: return ProcessSortKey::port;
    case Column::process: return ProcessSortKey::name;
    case Column::running: return ProcessSortKey::running;
    case Column::cpu: return ProcessSortKey::cpu;
    case Column::memory: return ProcessSortKey::memory;
    case Column::icon:
    case Column::stop: break;
    }
    return std::nullopt;
}

// Names and ports start ascending; the figures start descending, so the first click brings the
// largest to the top.
bool ProcessTableModel::ascendingFirst(Column column) {
    return column == Column::leadingPorts || column == Column::ports || column == Column::process;
}

QString ProcessTableModel::title(Column column) {
    switch (column) {
    case Column::leadingPorts:
    case Column::ports: return live_texts::portsHeader;
    case Column::process: return live_texts::processHeader;
    case Column::running: return live_texts::runningHeader;
    case Column::cpu: return live_texts::cpuHeader;
    case Column::memory: return live_texts::memoryHeader;
    case Column::icon:
    case Column::stop: break;
    }
    return {};
}

bool ProcessTableModel::groupsRows() const {
    return (page_ == LivePage::workloads || page_ == LivePage::memory) &&
           live_.state().grouping != ProcessGrouping::none;
}

std::optional<int> ProcessTableModel::activeColumn() const {
    const ProcessSortOrder& order = live_.state().sortOrder;
    if (order.empty()) return std::nullopt;
    // The ports page shows the port key once, at its leading edge; the other pages at their trailing end.
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
        if (sortKey(columns_[i]) == order.front().key) return i;
    return std::nullopt;
}

bool ProcessTableModel::sortAscending() const {
    const ProcessSortOrder& order = live_.state().sortOrder;
    return !order.empty() && order.front().ascending;
}

void ProcessTableModel::clickHeader(int column) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    const auto key = sortKey(columns_[column]);
    if (!key) return;
    // Memory, for example, sorts descending on the first click, ascending on the second and
    // descending again on the third. Nothing in the table changes here: the order goes to the live
    // model, and the table follows that model's sortOrderChanged.
    const bool ascending = activeColumn() == column ? !sortAscending() : ascendingFirst(columns_[column]);
    live_.setSortOrder({{*key, ascending}});
}

std::vector<ProcessTableModel::Target> ProcessTableModel::readTargets() {
    // The live model's rows already point into the pass's list and hold it: the table shares them.
    std::vector<Target> out;
    if (groupsRows()) {
        for (ProcessGroup& group : live_.groupedRows(page_))
            out.push_back(Target{std::move(group.title), group.rows.list(), group.rows.pointers()});
    } else {
        const ProcessRows& rows = live_.rows(page_);
        // A flat table always gets exactly one target, even without rows, which apply relies on
        // when it reads targets[0].
        out.push_back(Target{{}, rows.list(), rows.pointers()});
    }
    return out;
}

// Changing between flat and grouped alters the rows' parents, which cannot be told as a few
// removed or added rows, so the model resets and views lose their persistent indexes. grouped_
// changes inside the reset because index, parent and rowCount all read it.
void ProcessTableModel::rebuild(std::vector<Target> targets, bool grouped) {
    beginResetModel();
    grouped_ = grouped;
    sections_.clear();
    for (Target& target : targets)
        sections_.push_back(
            Section{grouped ? nextId_++ : 0, std::move(target.title), std::move(target.keep), std::move(target.rows)});
    endResetModel();
}

// Leaves in section `at` only the rows that target number `target` also has, and marks in
// `claimed` which target rows they stand for, which appendNew needs next. With A B C D shown and D
// A wanted, B and C go as one removal of rows 1 to 2 and both target rows end up claimed.
void ProcessTableModel::removeGone(int at, int target, std::size_t targetSize, std::vector<char>& claimed) {
    std::vector<const LiveProcess*>& rows = sections_[static_cast<std::size_t>(at)].rows;
    const QModelIndex parent = grouped_ ? index(at, 0) : QModelIndex();
    // A row stays when its process is in the same target section and no earlier row already stands for it.
    claimed.assign(targetSize, 0);
    std::vector<char> kept(rows.size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ProcessRowPositions::Position* found = targetAt_.find(rows[r]->id());
        // A process that moved to another group counts as gone here and is added as new there.
        if (!found || found->section != target) continue;
        char& taken = claimed[static_cast<std::size_t>(found->row)];
        if (taken) continue;
        taken = 1;
        kept[r] = 1;
    }
    int end = static_cast<int>(rows.size());
    // Working from the end keeps the row numbers still to be visited valid after each removal.
    while (end > 0) {
        if (kept[static_cast<std::size_t>(end - 1)]) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && !kept[static_cast<std::size_t>(first - 1)]) --first;
        beginRemoveRows(parent, first, end - 1);
        rows.erase(rows.begin() + first, rows.begin() + end);
        endRemoveRows();
        end = first;
    }
}

// Adds the unclaimed target rows at the end, in target order; their proper place comes with the
// layout change in apply. Afterwards the section has as many rows as the target: with D A E wanted
// and A D left, only E is unclaimed and goes in as row 2.
void ProcessTableModel::appendNew(int at, const Target& target, const std::vector<char>& claimed) {
    std::vector<const LiveProcess*>& rows = sections_[static_cast<std::size_t>(at)].rows;
    // What is left after the removals lies in the target: equal counts mean nothing came.
    if (rows.size() == target.rows.size()) return;
    std::vector<const LiveProcess*> added;
    for (std::size_t r = 0; r < target.rows.size(); ++r)
        if (!claimed[r]) added.push_back(target.rows[r]);
    if (added.empty()) return;
    const int first = static_cast<int>(rows.size());
    beginInsertRows(grouped_ ? index(at, 0) : QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
    // These pointers lead into the new pass's list, which the target holds and the section does
    // not yet, so that list must stay alive until apply replaces the section.
    rows.insert(rows.end(), added.begin(), added.end());
    endInsertRows();
}

// The two signals enclose every change, the early return after a rebuild included, so a listener
// can save its state before and restore it after.
void ProcessTableModel::refresh() {
    emit refreshStarting();
    apply();
    emit refreshFinished();
}

// The steps depend on each other: removals and additions first bring both sides to the same rows,
// so that the layout change only has to reorder them. targetAt_ describes the new state
// throughout, while sections_ stays the state last announced to the views until it is replaced
// near the end.
void ProcessTableModel::apply() {
    // Every pass, search or action may change what a row says.
    texts_.clear();
    const bool grouped = groupsRows();
    std::vector<Target> targets = readTargets();
    if (grouped != grouped_) {
        rebuild(std::move(targets), grouped);
        return;
    }
    // The count over all groups sizes the lookup table before it is filled; its probing needs free
    // slots to end on.
    std::size_t total = 0;
    for (const Target& target : targets) total += target.rows.size();
    targetAt_.clear(total);
    for (int t = 0; t < static_cast<int>(targets.size()); ++t) {
        const auto& rows = targets[static_cast<std::size_t>(t)].rows;
        // Backwards, so a process listed twice stands at its first place.
        for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
            targetAt_.set(rows[static_cast<std::size_t>(r)]->id(), {t, r});
    }

    // 1. What went, 2. what came: each announced as such, so the view keeps everything else.
    std::vector<char> claimed;
    if (grouped) {
        // Groups are recognised by title from pass to pass, so titles must be distinct within one
        // pass.
        std::unordered_map<std::string, int> wanted;
        for (int i = 0; i < static_cast<int>(targets.size()); ++i) wanted.emplace(targets[i].title, i);
        for (int i = static_cast<int>(sections_.size()) - 1; i >= 0; --i) {
            if (wanted.contains(sections_[i].title)) continue;
            beginRemoveRows({}, i, i);
            sections_.erase(sections_.begin() + i);
            endRemoveRows();
        }
        std::unordered_set<std::string> present;
        for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
            const int target = wanted.at(sections_[i].title);
            const Target& wantedTarget = targets[static_cast<std::size_t>(target)];
            removeGone(i, target, wantedTarget.rows.size(), claimed);
            appendNew(i, wantedTarget, claimed);
            present.insert(sections_[i].title);
        }
        // New groups go in at the end with their rows already filled, so one insertion announces
        // both. With X Y shown and Z Y wanted, X goes, Z is appended, and the layout change turns
        // Y Z into Z Y.
        std::vector<Section> added;
        for (const Target& target : targets)
            if (!present.contains(target.title)) added.push_back(Section{nextId_++, target.title, target.keep, target.rows});
        if (!added.empty()) {
            const int first = static_cast<int>(sections_.size());
            beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
            for (Section& s : added) sections_.push_back(std::move(s));
            endInsertRows();
        }
    } else {
        removeGone(0, 0, targets[0].rows.size(), claimed);
        appendNew(0, targets[0], claimed);
    }

    // 3. The order: one layout change that carries every persistent index (selection, current row, scroll
    // anchor) to where its process or group now stands. Only the indexes that exist are looked up.
    std::vector<Section> next;
    next.reserve(targets.size());
    std::unordered_map<quintptr, int> sectionAt;
    {
        std::unordered_map<std::string, quintptr> ids;
        for (const Section& s : sections_) ids.emplace(s.title, s.id);
        for (Target& target : targets) {
            // A known group keeps its id, so child indexes that carry it still find their group
            // after the move.
            const quintptr id = grouped ? ids.at(target.title) : 0;
            sectionAt.emplace(id, static_cast<int>(next.size()));
            next.push_back(Section{id, std::move(target.title), std::move(target.keep), std::move(target.rows)});
        }
    }
    bool reordered = next.size() != sections_.size();
    for (std::size_t s = 0; !reordered && s < next.size(); ++s) {
        reordered = next[s].id != sections_[s].id || next[s].rows.size() != sections_[s].rows.size();
        for (std::size_t r = 0; !reordered && r < next[s].rows.size(); ++r)
            reordered = next[s].rows[r]->id() != sections_[s].rows[r]->id();
    }
    if (reordered) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Read only after the signal, because listeners may create persistent indexes in answer to
        // it. sections_ must still hold the old order in this loop, as the old row numbers are
        // looked up in it.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& old : before) {
            QModelIndex moved;
            // A top-level row in grouped mode is a group: its old row gives the id, and the id its
            // new row.
            if (grouped && !old.parent().isValid()) {
                const quintptr id = sections_[old.row()].id;
                moved = createIndex(sectionAt.at(id), old.column(), quintptr(0));
            } else {
                // The group stays the same and only the row changes, since a process that changed
                // groups was removed and added above.
                const quintptr id = grouped ? old.internalId() : 0;
                const Section* section = sectionById(id);
                if (section && old.row() < static_cast<int>(section->rows.size())) {
                    if (const auto* found = targetAt_.find(section->rows[old.row()]->id()))
                        moved = createIndex(found->row, old.column(), id);
                }
            }
            // An index whose process is not found is passed on as invalid, which tells Qt to drop
            // it, and keeps both lists the same length.
            after.push_back(moved);
        }
        sections_ = std::move(next);
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        // No signal is needed: the order is the same, and indexes hold rows and ids, not the
        // process pointers exchanged here.
        sections_ = std::move(next);
    }

    // 4. The values: every row's readings are new after a pass.
    announceValues();
}

// A dataChanged range must lie under one parent, so each group's rows are announced on their own.
// The group rows are included because their titles are made with the row count. Empty lists are
// skipped, since they have no first or last index.
void ProcessTableModel::announceValues() {
    const bool grouped = grouped_;
    const int last = columnCount() - 1;
    if (grouped) {
        if (!sections_.empty()) emit dataChanged(index(0, 0), index(static_cast<int>(sections_.size()) - 1, last));
        for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
            const QModelIndex parent = index(s, 0);
            if (!sections_[s].rows.empty())
                emit dataChanged(index(0, 0, parent), index(static_cast<int>(sections_[s].rows.size()) - 1, last, parent));
        }
    } else if (!sections_[0].rows.empty()) {
        emit dataChanged(index(0, 0), index(static_cast<int>(sections_[0].rows.size()) - 1, last));
    }
}

const ProcessTableModel::Section* ProcessTableModel::sectionById(quintptr id) const {
    const int at = sectionRow(id);
    return at < 0 ? nullptr : &sections_[at];
}

int ProcessTableModel::sectionRow(quintptr id) const {
    for (int i = 0; i < static_cast<int>(sections_.size()); ++i)
        if (sections_[i].id == id) return i;
    return -1;
}

// Null for group rows, for indexes of other models and for rows that are past the end. Flat rows
// all belong to the section with id 0, which rebuild and apply give it.
const LiveProcess* ProcessTableModel::process(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    if (grouped_ && !index.parent().isValid()) return nullptr;
    const Section* section = sectionById(grouped_ ? index.internalId() : 0);
    if (!section || index.row() >= static_cast<int>(section->rows.size())) return nullptr;
    return section->rows[index.row()];
}

QModelIndex ProcessTableModel::indexOf(const ProcessIdentity& id, int column) const {
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        const auto& rows = sections_[s].rows;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            if (rows[r]->id() == id) return grouped_ ? createIndex(r, column, sections_[s].id) : createIndex(r, column, quintptr(0));
    }
    return {};
}

// The pointers last only as long as sections_ keeps the lists behind them, so callers should not
// hold them over a refresh.
std::vector<const LiveProcess*> ProcessTableModel::displayedRows() const {
    std::vector<const LiveProcess*> out;
    for (const Section& s : sections_)
        out.insert(out.end(), s.rows.begin(), s.rows.end());
    return out;
}

// Times are taken as of the snapshot, so a running time fits the readings beside it and does not
// depend on when the cell is drawn.
Date ProcessTableModel::rowClock() const {
    return live_.state().snapshot ? live_.state().snapshot->date() : live_.now();
}

// Makes the texts of a row on its first request and keeps them by identity until texts_ is
// cleared; the reference must not be held beyond that. Anything that changes an input, such as the
// search, the snapshot or a running action, therefore has to clear the cache.
const ProcessTableModel::RowTexts& ProcessTableModel::textsOf(const LiveProcess& p) const {
    if (const auto found = texts_.find(p.id()); found != texts_.end()) return found->second;
    using Texts = ProcessRowTexts;
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    const Date now = rowClock();
    const bool detailed = page_ == LivePage::ports || page_ == LivePage::agents;
    RowTexts t;
    t.name = q(Texts::displayName(p));
    if (!p.executable().empty()) t.executableTooltip = q(ProcessTexts::executableLine(p));
    t.subtitle = live_.processSubtitle(p);
    if (detailed) {
        t.context = live_.processContext(p);
        t.start = q(Texts::startSummary(p, now));
    }
    t.running = q(Texts::uptime(p, now));
    t.runningLabel = q(Texts::runningLabel(p, now));
    t.cpu = q(Texts::cpuText(p));
    t.cpuLabel = q(Texts::cpuLabel(p));
    t.cpuTooltip = q(std::string(Texts::cpuTooltip(p)));
    // Keyed by the memory figure alone and kept from pass to pass, so memoryText must not depend
    // on anything else. At 16384 entries the cache is emptied before the new one goes in, as
    // clearing afterwards would invalidate the iterator used below.
    auto cached = memoryTexts_.find(p.memory());
    if (cached == memoryTexts_.end()) {
        if (memoryTexts_.size() >= 16384) memoryTexts_.clear();
        cached = memoryTexts_.emplace(p.memory(), q(Texts::memoryText(p))).first;
    }
    t.memory = cached->second;
    t.memoryLabel = q(Texts::memoryLabel(cached->second.toStdString()));
    const Texts::PortsCell ports = Texts::portsCell(p);
    t.ports = q(ports.text);
    t.portsLabel = q(ports.label);
    t.portsTooltip = q(Texts::endpointLines(p));
    t.listingPorts = ports.listing;
    if (page_ == LivePage::ports) {
        const Texts::ProminentPorts prominent = Texts::prominentPorts(p, live_.search());
        t.prominent = q(prominent.ports);
        t.morePorts = q(prominent.more.value_or(std::string()));
        t.bindScope = q(prominent.scope);
        if (prominent.partial) t.partialPorts = q(std::string(Texts::partialCoverage));
        t.prominentTooltip = q(prominent.tooltip);
        // Optional parts are left out when empty, so the accessible label has no bare comma in
        // their place.
        QStringList parts{t.prominent};
        if (!t.morePorts.isEmpty()) parts << t.morePorts;
        parts << t.bindScope;
        if (!t.partialPorts.isEmpty()) parts << t.partialPorts;
        t.prominentLabel = parts.join(QStringLiteral(", "));
    }
    t.stopLabel = q(Texts::stopLabel(p));
    t.stopTooltip = q(Texts::stopTooltip(p, page_));
    t.stopEnabled = Texts::stopEnabled(p, live_.state().performingAction);
    return texts_.emplace(p.id(), std::move(t)).first->second;
}

QVariant ProcessTableModel::cellData(const LiveProcess& p, Column column, int role) const {
    const RowTexts& t = textsOf(p);
    switch (column) {
    case Column::leadingPorts:
        switch (role) {
        case Qt::DisplayRole: return t.prominent;
        case Qt::ToolTipRole: return t.prominentTooltip;
        case Qt::AccessibleTextRole: return t.prominentLabel;
        case morePortsRole: return t.morePorts;
        case bindScopeRole: return t.bindScope;
        case partialPortsRole: return t.partialPorts;
        default: return {};
        }
    case Column::icon: return {};
    case Column::process:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return t.name;
        case Qt::ToolTipRole: return t.executableTooltip.isEmpty() ? QVariant() : QVariant(t.executableTooltip);
        case subtitleRole: return t.subtitle;
        case contextRole: return t.context;
        case startRole: return t.start;
        default: return {};
        }
    case Column::running:
        switch (role) {
        case Qt::DisplayRole: return t.running;
        case Qt::AccessibleTextRole: return t.runningLabel;
        default: return {};
        }
    case Column::cpu:
        switch (role) {
        case Qt::DisplayRole: return t.cpu;
        case Qt::AccessibleTextRole: return t.cpuLabel;
        case Qt::ToolTipRole: return t.cpuTooltip;
        default: return {};
        }
    case Column::memory:
        switch (role) {
        case Qt::DisplayRole: return t.memory;
        case Qt::AccessibleTextRole: return t.memoryLabel;
        default: return {};
        }
    case Column::ports:
        switch (role) {
        case Qt::DisplayRole: return t.ports;
        case Qt::AccessibleTextRole: return t.portsLabel;
        case Qt::ToolTipRole: return t.portsTooltip.isEmpty() ? QVariant() : QVariant(t.portsTooltip);
        case listingPortsRole: return t.listingPorts;
        default: return {};
        }
    case Column::stop:
        switch (role) {
        case Qt::DisplayRole: return QString::fromUtf8(ProcessRowTexts::stopTitle.data(),
                                                       static_cast<qsizetype>(ProcessRowTexts::stopTitle.size()));
        case Qt::AccessibleTextRole: return t.stopLabel;
        case Qt::ToolTipRole: return t.stopTooltip;
        case stopEnabledRole: return t.stopEnabled;
        default: return {};
        }
    }
    return {};
}

QModelIndex ProcessTableModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(grouped_ ? sections_.size() : sections_[0].rows.size())) return {};
        // Id 0 marks a top-level index, a group or a flat row, so no group may ever have the id 0;
        // parent would take its rows for top-level ones.
        return createIndex(row, column, quintptr(0));
    }
    // Rows nest one level deep: flat rows and processes have no children.
    if (!grouped_ || parent.parent().isValid() || parent.row() >= static_cast<int>(sections_.size())) return {};
    const Section& section = sections_[parent.row()];
    if (row >= static_cast<int>(section.rows.size())) return {};
    // The group's id, not its position, goes into the index, so it still names the right group
    // after others were added, removed or reordered.
    return createIndex(row, column, section.id);
}

QModelIndex ProcessTableModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !grouped_ || child.internalId() == 0) return {};
    const int at = sectionRow(child.internalId());
    return at < 0 ? QModelIndex() : createIndex(at, 0, quintptr(0));
}

int ProcessTableModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(grouped_ ? sections_.size() : sections_[0].rows.size());
    if (!grouped_ || parent.column() != 0 || parent.parent().isValid()) return 0;
    return parent.row() < static_cast<int>(sections_.size()) ? static_cast<int>(sections_[parent.row()].rows.size()) : 0;
}

int ProcessTableModel::columnCount(const QModelIndex&) const {
    return static_cast<int>(columns_.size());
}

QVariant ProcessTableModel::rawValue(const LiveProcess& process, Column column) const {
    switch (column) {
    case Column::process: return QString::fromStdString(ProcessSortKeys::sortName(process));
    case Column::running: return ProcessSortKeys::sortRunning(process, live_.now());
    // A missing reading becomes -1, which keeps it below a real 0.
    case Column::cpu: return process.cpu().value_or(-1.0);
    case Column::memory: return QVariant::fromValue<qulonglong>(process.memory());
    case Column::leadingPorts:
    case Column::ports: return ProcessSortKeys::sortPort(process);
    case Column::icon:
    case Column::stop: break;
    }
    return {};
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= columnCount()) return {};
    if (grouped_ && !index.parent().isValid()) {
        if (index.row() >= static_cast<int>(sections_.size())) return {};
        const Section& section = sections_[index.row()];
        // Answered in every column, because the delegate asks each cell whether it belongs to a
        // group row.
        if (role == groupRole) return true;
        if (role == Qt::DisplayRole && index.column() == 0)
            return QString::fromStdString(ProcessRowTexts::groupTitle(section.title, section.rows.size()));
        return {};
    }
    const LiveProcess* p = process(index);
    if (!p) return {};
    const Column column = columns_[index.column()];
    switch (role) {
    case rawValueRole: return rawValue(*p, column);
    case pidRole: return p->id().pid;
    case groupRole: return false;
    case Qt::TextAlignmentRole: {
        const bool leading = column == Column::process || column == Column::leadingPorts || column == Column::ports;
        return QVariant::fromValue<int>((leading ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    default: return cellData(*p, column, role);
    }
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return title(columns_[section]).toLower();
    if (role == Qt::TextAlignmentRole) {
        const Column c = columns_[section];
        const bool leading = c == Column::process || c == Column::leadingPorts || c == Column::ports;
        return QVariant::fromValue<int>((leading ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags ProcessTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Group rows cannot be selected, so a selection holds only processes.
    if (grouped_ && !index.parent().isValid()) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace pv
