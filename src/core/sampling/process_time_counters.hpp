#pragma once

// The previous processor-time reading of every process instance of the latest pass, from which the next
// pass computes rates. Kept in two flat lists that swap roles each pass, so a pass allocates nothing once
// the lists have grown to the machine's process count.

#include "process/process_identity.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pv {

class ProcessTimeCounters {
public:
    struct Reading {
        uint64_t nanos = 0; // cumulative processor time
        double uptime = 0;  // system uptime, seconds, at the start of the pass that read it
    };

    // The reading of the previous pass for this instance, or null.
    const Reading* previous(const ProcessIdentity& id) const;

    // Notes a reading of the current pass (a repeated identity keeps its last reading).
    void record(const ProcessIdentity& id, Reading reading) { next_.emplace_back(id, reading); }

    // Ends the pass: its readings replace the previous ones, so instances it did not read are forgotten.
    void commit();

    // Forgets everything, including readings noted in an unfinished pass.
    void clear();

    // Instances held from the last committed pass.
    std::size_t size() const { return current_.size(); }
    bool contains(const ProcessIdentity& id) const { return previous(id) != nullptr; }

private:
    using Item = std::pair<ProcessIdentity, Reading>;
    std::vector<Item> current_; // ordered by (pid, start time)
    std::vector<Item> next_;
};

} // namespace pv
