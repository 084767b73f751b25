/*
 * Builds rows over a whole list, copies them out and compares them. Rows are addresses into the
 * shared list, whose vector is const so that they stay valid.
 */
#include "live/process_rows.hpp"

namespace pv {

ProcessRows::ProcessRows(std::vector<LiveProcess> list)
    : list_(std::make_shared<const std::vector<LiveProcess>>(std::move(list))) {
    rows_.reserve(list_->size());
    for (const LiveProcess& p : *list_) rows_.push_back(&p);
}

std::vector<LiveProcess> ProcessRows::values() const {
    std::vector<LiveProcess> out;
    out.reserve(rows_.size());
    for (const LiveProcess* p : rows_) out.push_back(*p);
    return out;
}

bool operator==(const ProcessRows& a, const ProcessRows& b) {
    if (a.rows_.size() != b.rows_.size()) return false;
    // Equal addresses settle a row at once; processes are compared by value only when the
    // addresses differ.
    for (std::size_t i = 0; i < a.rows_.size(); ++i)
        if (a.rows_[i] != b.rows_[i] && !(*a.rows_[i] == *b.rows_[i])) return false;
    return true;
}

} // namespace pv
