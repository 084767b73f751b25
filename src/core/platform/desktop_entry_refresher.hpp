#pragma once

#include "platform/desktop_entry_index.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace pv {

// Keeps an index of the applications folders current from a thread of its own, so that whoever looks
// applications up (the GUI thread, for the window in front) never reads a folder. The index is built as soon
// as the refresher starts; after that, request() asks for a refresh, run at most once per minimumInterval
// and never while the asker waits. Destroying the refresher stops a refresh in progress before its next folder
// or entry, so that quitting never waits for a walk.
class DesktopEntryRefresher {
public:
    static constexpr std::chrono::seconds minimumInterval{2};

    explicit DesktopEntryRefresher(std::shared_ptr<DesktopEntryIndex> index);
    ~DesktopEntryRefresher();
    DesktopEntryRefresher(const DesktopEntryRefresher&) = delete;
    DesktopEntryRefresher& operator=(const DesktopEntryRefresher&) = delete;

    // Asks for a refresh; returns at once.
    void request();

    const std::shared_ptr<DesktopEntryIndex>& index() const { return index_; }

private:
    void run(std::stop_token stop);

    std::shared_ptr<DesktopEntryIndex> index_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool requested_ = true; // the first build
    std::jthread thread_;   // last: started once everything above exists
};

} // namespace pv
