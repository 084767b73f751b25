/*
 * Runs index refreshes on a worker thread: request() sets a flag under the mutex and wakes the
 * worker, which clears the flag before refreshing, so a request made during a refresh leads to
 * another one.
 */
#include "platform/desktop_entry_refresher.hpp"

namespace pv {

DesktopEntryRefresher::DesktopEntryRefresher(std::shared_ptr<DesktopEntryIndex> index)
    : index_(std::move(index)), thread_([this](std::stop_token stop) { run(stop); }) {}

DesktopEntryRefresher::~DesktopEntryRefresher() {
    thread_.request_stop();
    wake_.notify_all();
}

void DesktopEntryRefresher::request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_all();
}

void DesktopEntryRefresher::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return requested_; })) return;
            requested_ = false;
        }
        index_->refresh(stop);
        // Requests that come meanwhile are served together after the interval.
        std::unique_lock lock(mutex_);
        // The predicate is constantly false, so a notify cannot shorten the pause; the timeout or
        // a stop request ends it.
        wake_.wait_for(lock, stop, minimumInterval, [] { return false; });
    }
}

} // namespace pv
