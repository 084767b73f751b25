#pragma once

#include "common/date.hpp"
#include "knowledge/process_lifecycle_journal.hpp"
#include "stores/history_store_error.hpp"
#include "stores/store_file.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pv {

// The events of the process lifecycle journal in "process-lifecycle-v1.json":
// {"events": [...], "version": 1}. Reads leniently, writes strictly; thread-safe, calls in arrival order.
class LifecycleHistoryStore {
public:
    static constexpr std::string_view fileName = "process-lifecycle-v1.json";
    static constexpr std::string_view contentKey = "events";
    static constexpr std::uint64_t maximumBytes = 2'097'152;

    explicit LifecycleHistoryStore(std::filesystem::path fileURL);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The stored events that pass the journal's persisted-event rule at `at`; empty on any problem.
    std::vector<ProcessLifecycleJournal::Event> load(Date at) const;

    // Writes the events that pass the persisted-event rule at `at`. Throws HistoryStoreError::tooLarge,
    // JsonEncodeError or std::system_error.
    void save(const std::vector<ProcessLifecycleJournal::Event>& events, Date at) const;

private:
    std::filesystem::path fileURL_;
    mutable SerialGate gate_;
};

} // namespace pv
