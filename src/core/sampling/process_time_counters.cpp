#include "sampling/process_time_counters.hpp"

#include <algorithm>

namespace pv {
namespace {

bool before(const ProcessIdentity& a, const ProcessIdentity& b) {
    return a.pid != b.pid ? a.pid < b.pid : a.started < b.started;
}

} // namespace

const ProcessTimeCounters::Reading* ProcessTimeCounters::previous(const ProcessIdentity& id) const {
    const auto it = std::lower_bound(
        current_.begin(), current_.end(), id,
        [](const Item& item, const ProcessIdentity& key) { return before(item.first, key); });
    return it != current_.end() && it->first == id ? &it->second : nullptr;
}

void ProcessTimeCounters::commit() {
    // A full pass lists ids in ascending order, so the list is usually sorted already; a stable sort keeps
    // repeated identities in reading order so that the last reading wins.
    if (!std::is_sorted(next_.begin(), next_.end(),
                        [](const Item& a, const Item& b) { return before(a.first, b.first); }))
        std::stable_sort(next_.begin(), next_.end(),
                         [](const Item& a, const Item& b) { return before(a.first, b.first); });
    current_.clear();
    for (const Item& item : next_) {
        if (!current_.empty() && current_.back().first == item.first)
            current_.back() = item;
        else
            current_.push_back(item);
    }
    next_.clear();
}

void ProcessTimeCounters::clear() {
    current_.clear();
    next_.clear();
}

} // namespace pv
