#pragma once

// The entries of one list of the Workload limits tab (custom limits or muted workloads): each a workload's
// ignore key and the name it is listed by, in the order the tab shows them. A new list is taken in place: the
// same keys in the same order only announce their data again (names, and the limits the rows show), one entry
// more or less is one row inserted or removed, and only any other change resets the list, so rows in sight
// keep their place and widgets.

#include <QAbstractListModel>

#include <string>
#include <utility>
#include <vector>

namespace pv {

class WorkloadListModel : public QAbstractListModel {
public:
    struct Entry {
        std::string key;
        std::string name;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The name as display text.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const std::vector<Entry>& entries() const { return entries_; }
    const Entry& entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    void setEntries(std::vector<Entry> entries);

private:
    std::vector<Entry> entries_;
};

} // namespace pv
