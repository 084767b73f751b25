#pragma once

// The rows of a live table: processes in display order, held by pointer into a list that the rows keep
// alive. A pass lists thousands of processes; the page rows, their groups and the table all point into the
// snapshot's one list instead of copying every process at each step.

#include "process/live_process.hpp"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace pv {

class ProcessRows {
public:
    using List = std::shared_ptr<const std::vector<LiveProcess>>;

    // Walks the rows as processes.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = LiveProcess;
        using difference_type = std::ptrdiff_t;
        using pointer = const LiveProcess*;
        using reference = const LiveProcess&;

        const_iterator() = default;
        explicit const_iterator(const LiveProcess* const* at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return *at_; }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
        friend bool operator==(const_iterator a, const_iterator b) = default;
        friend auto operator<=>(const_iterator a, const_iterator b) = default;

    private:
        const LiveProcess* const* at_ = nullptr;
    };

    ProcessRows() = default;
    // Every process of `list`, in its order; the rows own the list.
    ProcessRows(std::vector<LiveProcess> list);
    // `rows` point into `list`, which they keep alive.
    ProcessRows(List list, std::vector<const LiveProcess*> rows) : list_(std::move(list)), rows_(std::move(rows)) {}

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const LiveProcess& operator[](std::size_t i) const { return *rows_[i]; }
    const LiveProcess& front() const { return *rows_.front(); }
    const_iterator begin() const { return const_iterator(rows_.data()); }
    const_iterator end() const { return const_iterator(rows_.data() + rows_.size()); }

    // The rows' addresses, valid while this object or a copy of `list()` lives.
    const std::vector<const LiveProcess*>& pointers() const { return rows_; }
    // What keeps the rows alive.
    const List& list() const { return list_; }
    // The rows copied out, for the few callers that keep processes as values.
    std::vector<LiveProcess> values() const;

    // The same processes in the same order, wherever they are held.
    friend bool operator==(const ProcessRows& a, const ProcessRows& b);

private:
    List list_;
    std::vector<const LiveProcess*> rows_;
};

} // namespace pv
