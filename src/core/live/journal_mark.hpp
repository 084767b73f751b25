#pragma once

#include "knowledge/process_lifecycle_journal.hpp"

#include <cstddef>
#include <string>

namespace pv {

// Enough of the lifecycle journal to tell whether its stored content changed. Events are only appended at
// the end and pruned (by age or by the cap) from anywhere, so any change moves the count or the first or
// last event; a change that keeps the count (one appended while the cap drops the oldest, or one pruned
// while another is appended) still moves an end. The journal is saved whenever its mark moves.
struct JournalMark {
    std::size_t count = 0;
    std::string first{};
    std::string last{};

    static JournalMark of(const ProcessLifecycleJournal& journal) {
        const auto& events = journal.events();
        if (events.empty()) return {};
        return JournalMark{events.size(), events.front().id, events.back().id};
    }

    friend bool operator==(const JournalMark&, const JournalMark&) = default;
};

} // namespace pv
