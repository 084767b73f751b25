#include "alerts/workload_list_model.hpp"

#include <algorithm>

namespace pv {
namespace {

using Entry = WorkloadListModel::Entry;

bool sameKeys(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Entry& x, const Entry& y) { return x.key == y.key; });
}

// Where `longer` is `shorter` with one entry added: that entry's place; else -1.
int oneAdded(const std::vector<Entry>& shorter, const std::vector<Entry>& longer) {
    if (longer.size() != shorter.size() + 1) return -1;
    const auto [s, l] = std::mismatch(shorter.begin(), shorter.end(), longer.begin());
    const auto at = static_cast<int>(l - longer.begin());
    return std::equal(s, shorter.end(), l + 1, longer.end()) ? at : -1;
}

} // namespace

int WorkloadListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant WorkloadListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(entries_[static_cast<std::size_t>(index.row())].name);
}

void WorkloadListModel::setEntries(std::vector<Entry> entries) {
    if (sameKeys(entries_, entries)) {
        entries_ = std::move(entries);
        // What a row shows besides its name (a limit's values) may have changed too: every row is told, which
        // costs only the rows that have widgets.
        if (!entries_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    if (const int at = oneAdded(entries_, entries); at >= 0) {
        beginInsertRows({}, at, at);
        entries_ = std::move(entries);
        endInsertRows();
        if (!entries_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    if (const int at = oneAdded(entries, entries_); at >= 0) {
        beginRemoveRows({}, at, at);
        entries_ = std::move(entries);
        endRemoveRows();
        if (!entries_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

} // namespace pv
