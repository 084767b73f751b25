#pragma once

// Where each process of a table's new rows stands: its section and its row there, by process identity. A
// pass looks thousands of processes up several times; this table keeps its storage from pass to pass and
// stores its entries inline, so filling it allocates nothing once it has grown, and a lookup hashes two
// integers and probes a few neighbouring slots.

#include "process/live_process.hpp"

#include <cstdint>
#include <vector>

namespace pv {

class ProcessRowPositions {
public:
    struct Position {
        int section = 0;
        int row = 0;
    };

    // Forgets every entry and makes room for `count` of them.
    void clear(std::size_t count);
    // Records `id` at `position`; a later entry for the same identity replaces an earlier one.
    void set(const ProcessIdentity& id, Position position);
    // The position of `id`, or null when it has none.
    const Position* find(const ProcessIdentity& id) const;

private:
    struct Slot {
        ProcessIdentity id;
        Position position;
        bool used = false;
    };
    std::size_t slotOf(const ProcessIdentity& id) const;

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

} // namespace pv
