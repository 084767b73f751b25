#pragma once

// The item model behind a live page's process table. It follows the live model's rows of one page and
// updates itself in place by process identity: a pass removes the rows that went, inserts the ones that came
// and moves the rest through a layout change, so the view's scroll position, selection and current row
// survive a pass that reorders everything. Under a grouping the groups are top-level items with their rows
// as children; a group keeps its item for as long as its title shows.

#include "live/model/live_view_model.hpp"
#include "live/table/process_row_positions.hpp"

#include <QAbstractItemModel>

#ifndef Q_MOC_RUN
#include "live/live_page.hpp"
#include "live/process_sort.hpp"
#include "process/live_process.hpp"
#endif

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pv {

class ProcessTableModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Column { leadingPorts, icon, process, running, cpu, memory, ports, stop };

    enum Role {
        // The column's sort value as the live model compares it: text for the name, numbers for the rest.
        rawValueRole = Qt::UserRole + 1,
        // The process id of a row (none for a group).
        pidRole,
        // Whether the item is a group's title row.
        groupRole,
        // The process column's lines under the name: the subtitle always, the context and the start line on
        // the Ports and Agent sessions pages (empty elsewhere).
        subtitleRole,
        contextRole,
        startRole,
        // The Ports page's leading cell below its ports: "+N more …" (or empty), the bind scope, and the
        // partial-coverage note (empty for a complete socket list).
        morePortsRole,
        bindScopeRole,
        partialPortsRole,
        // Whether the ports cell lists ports (rather than "Unknown" or "—").
        listingPortsRole,
        // Whether the row's stop button can be pressed.
        stopEnabledRole,
    };

    ProcessTableModel(LiveViewModel& live, LivePage page, QObject* parent = nullptr);

    LivePage page() const { return page_; }
    // The page's columns from the leading edge.
    const std::vector<Column>& columns() const { return columns_; }
    static std::vector<Column> columnsFor(LivePage page);
    // Whether the page's table has a ports column (while it shows, passes keep the sockets scanned).
    static bool showsPorts(LivePage page);
    // The column's sort key, none for the icon and stop spacers.
    static std::optional<ProcessSortKey> sortKey(Column column);
    // The order a first click on the column applies.
    static bool ascendingFirst(Column column);
    // The header text, none for the spacers.
    static QString title(Column column);

    // Whether the page shows sections under the live model's current grouping.
    bool groupsRows() const;
    // The column the live model sorts by, when it is one of this table's.
    std::optional<int> activeColumn() const;
    bool sortAscending() const;
    // A header click: an active column reverses, another applies its first-click order.
    void clickHeader(int column);

    // Reads the page's rows again and applies the difference.
    void refresh();
    // Tells the view that every row's values may have changed.
    void announceValues();

    // The row behind an index, or null for a group or an invalid index.
    const LiveProcess* process(const QModelIndex& index) const;
    // The index of a process in column `column`, or an invalid index when it is not shown.
    QModelIndex indexOf(const ProcessIdentity& id, int column = 0) const;
    // Every process in display order (the groups' rows in turn when grouped).
    std::vector<const LiveProcess*> displayedRows() const;
    // The clock of the rows' running times: the date of the pass they come from, or now before the first.
    Date rowClock() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Around each refresh(): the view notes what its rows show before and redraws only what changed after.
    void refreshStarting();
    void refreshFinished();

private:
    // A section's rows point into the list that `keep` holds, so a pass hands its rows over without copying
    // a process and the rows of the previous pass stay readable until the new ones have replaced them.
    struct Section {
        // Stable for the section's life: the children's indexes carry it, not the section's position.
        quintptr id = 0;
        std::string title;
        std::shared_ptr<const void> keep;
        std::vector<const LiveProcess*> rows;
    };
    struct Target {
        std::string title;
        std::shared_ptr<const void> keep;
        std::vector<const LiveProcess*> rows;
    };

    // The body of refresh().
    void apply();
    std::vector<Target> readTargets();
    void rebuild(std::vector<Target> targets, bool grouped);
    // Removes the rows of section `at` that are not in target `target`, in runs from the end, marking in
    // `claimed` the target rows that stay; then appends the target's unclaimed rows, in the target's order.
    void removeGone(int at, int target, std::size_t targetSize, std::vector<char>& claimed);
    void appendNew(int at, const Target& target, const std::vector<char>& claimed);
    const Section* sectionById(quintptr id) const;
    int sectionRow(quintptr id) const;
    QVariant rawValue(const LiveProcess& process, Column column) const;

    // The texts of one row, worked out the first time the row is drawn after a pass.
    struct RowTexts {
        QString name, subtitle, context, start, executableTooltip;
        QString running, runningLabel;
        QString cpu, cpuLabel, cpuTooltip;
        QString memory, memoryLabel;
        QString ports, portsLabel, portsTooltip;
        bool listingPorts = false;
        QString prominent, morePorts, bindScope, partialPorts, prominentTooltip, prominentLabel;
        QString stopLabel, stopTooltip;
        bool stopEnabled = false;
    };
    const RowTexts& textsOf(const LiveProcess& process) const;
    QVariant cellData(const LiveProcess& process, Column column, int role) const;

    LiveViewModel& live_;
    const LivePage page_;
    const std::vector<Column> columns_;
    bool grouped_ = false;
    // Flat: one section with id 0 whose rows are the top-level items.
    std::vector<Section> sections_;
    quintptr nextId_ = 1;
    // Where each process of the pass being applied stands among the targets.
    ProcessRowPositions targetAt_;
    mutable std::unordered_map<ProcessIdentity, RowTexts> texts_;
    // Byte texts by count: most processes keep their size from pass to pass, and each text costs a number
    // formatter.
    mutable std::unordered_map<std::uint64_t, QString> memoryTexts_;
};

} // namespace pv
