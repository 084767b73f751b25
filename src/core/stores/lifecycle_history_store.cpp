/*
 * Passes events through the journal's rule on both loading and saving, each time judged at the
 * moment the caller gives.
 */
#include "stores/lifecycle_history_store.hpp"

#include "stores/store_envelope.hpp"

namespace pv {

using Event = ProcessLifecycleJournal::Event;

LifecycleHistoryStore::LifecycleHistoryStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

std::vector<Event> LifecycleHistoryStore::load(Date at) const {
    const auto pass = gate_.enter();
    auto stored = StoreEnvelope::read<std::vector<Event>>(fileURL_, maximumBytes, contentKey);
    if (!stored) return {};
    // Filtered again because the loading time differs from the one used when saving.
    return ProcessLifecycleJournal::validPersistedEvents(std::move(*stored), at);
}

void LifecycleHistoryStore::save(const std::vector<Event>& events, Date at) const {
    // Taken before filtering and encoding, so overlapping saves replace the file in arrival order.
    const auto pass = gate_.enter();
    StoreEnvelope::write<std::vector<Event>>(
        json::encode(ProcessLifecycleJournal::validPersistedEvents(events, at)), contentKey, maximumBytes,
        fileURL_);
}

} // namespace pv
